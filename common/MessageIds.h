#pragma once
// Numbers of the interface messages the program shows or traces (LanguageTable::message()),
// named after their Spanish built-in text. 0-112 are the numbered messages, in the language
// files' line order; from OwnTextFirst up are the texts of our own (see LanguageTable.h).

namespace phv::msg {

constexpr int NameHeader = 0;               // "Nombre" (the column headers, in column order)
constexpr int CategoryHeader = 1;           // "Categoría"
constexpr int RatingHeader = 2;             // "Rating"
constexpr int ReviewCountHeader = 3;        // "Nº Reviews"
constexpr int ReviewsHeader = 4;            // "ReviewsText"
constexpr int HoursHeader = 5;              // "Horario"
constexpr int AddressHeader = 6;            // "Direccion"
constexpr int ProvinceHeader = 7;           // "Provincia"
constexpr int WebsiteHeader = 8;            // "Website"
constexpr int PhoneHeader = 9;              // "Teléfono"
constexpr int EmailHeader = 10;             // "email  "
constexpr int LatitudeHeader = 11;          // "Latitud"
constexpr int LongitudeHeader = 12;         // "Longitud"
constexpr int IframeHeader = 13;            // "Iframe"
constexpr int IdHeader = 14;                // "id"
constexpr int TraceCreationDate = 15;       // "FECHA DE CREACION:"
constexpr int WriteError = 16;              // "Error de grabación"
constexpr int SettingsNotSaved = 17;        // "No se ha podido grabar el archivo de configuración"
constexpr int Cancelling = 18;              // "Cancelando..."
constexpr int HandlingPlace = 22;           // "Tratando Negocio:"
constexpr int CreateFileError = 24;         // "ERROR AL CREAR ARCHIVO"
constexpr int ContinueFileError = 25;       // "ERROR AL ABRIR PARA CONTINUAR ARCHIVO"
constexpr int EmptyList = 26;               // "-ListaVacia-"
constexpr int TreatKeyword = 27;            // "TRATAR KEYWORD:"
constexpr int HandlingKeyword = 28;         // "Tratando kw:"
constexpr int PageCaps = 29;                // "PAGINA:"
constexpr int ExtractingPlace = 30;         // "EXTRAYENDO FICHA:"
constexpr int Page = 31;                    // "Página"
constexpr int Place = 32;                   // "Ficha"
constexpr int Read = 33;                    // "Leídas"
constexpr int Name = 34;                    // "Nombre"
constexpr int ReadingReviews = 35;          // "Obteniendo opiniones de:"
constexpr int SavingPlace = 36;             // "Grabando en CSV datos de:"
constexpr int NoMoreKeywords = 37;          // "NO HAY MÁS KEYWORDS"
constexpr int EndingEmailThreads = 38;      // "FINALIZANDO THREADS DE EMAILS PENDIENTES"
constexpr int EndingEmailStatus = 39;       // "Finalizando threads de emails"
constexpr int Remaining = 40;               // "Restantes:"
constexpr int ProcessEnd = 41;              // "Fin de Proceso"
constexpr int ExportNow = 42;               // "Ahora puedes exportar los datos a CSV o guardar el proyecto"
constexpr int Waiting = 43;                 // "A la espera"
constexpr int AllChoices = 44;              // "- TODAS -"
constexpr int DoNotUse = 45;                // "- NO USAR -"
constexpr int SaveCsvTitle = 50;            // "Grabar contenido a archivo CSV"
constexpr int AllFiles = 51;                // "Todos"
constexpr int SaveProjectAs = 52;           // "Grabar proyecto actual como"
constexpr int ExportFailed = 53;            // "No se ha podido exportar datos a archivo."
constexpr int RetryQuestion = 54;           // "¿Reintentar?"
constexpr int OperationCancelled = 55;      // "Operación cancelada."
constexpr int ProjectNotSaved = 57;         // "Proyecto NO GRABADO en disco."
constexpr int Information = 58;             // "Información"
constexpr int SampleKeyword = 60;           // "Academias"
constexpr int In = 61;                      // "en"
constexpr int CsvCreated = 62;              // "Archivo CSV creado correctamente"
constexpr int CsvNotCreated = 63;           // "No se pudo crear archivo CSV"
constexpr int FileNotRead = 64;             // "No se pudo leer archivo:"
constexpr int NoDataToExport = 65;          // "No hay datos a tratar"
constexpr int MapSiteLanguage = 66;         // "Idioma de Google Maps"
constexpr int ImageUrlHeader = 67;          // "Imagen Url"
constexpr int Notice = 68;                  // "Aviso"
constexpr int AlreadyOpen = 69;             // "ya está abierto; Se cerrará esta sesión"
constexpr int NotUsed = 70;                 // "NO USADO"
constexpr int Attention = 71;               // "ATENCIÓN"
constexpr int AllReviewsSlow = 72;          // "Extraer todas las opiniones puede hacer el proceso ... muy lento"
constexpr int LocalityHeader = 75;          // "Localidad"
constexpr int Error = 76;                   // "ERROR"
constexpr int UrlUnreachable = 77;          // "No se ha podido acceder a la URL"
constexpr int Of = 78;                      // "de"
constexpr int Pending = 79;                 // "pendiente"
constexpr int Searching = 80;               // "buscando"
constexpr int MapsUrlHeader = 81;           // "Url en Maps"
constexpr int PlusCodeHeader = 82;          // "Código Plus"
constexpr int RestoreAttention = 89;        // "ATENCIÓN" (the interrupted run question)
constexpr int InterruptedRun = 90;          // "HAY UNA EXTRACCIÓN INTERRUMPIDA ANORMALMENTE"
constexpr int RestoreQuestion = 91;         // "¿Quieres restaurarla?"
constexpr int LostForever = 92;             // "Si respondes que NO, se perderá para siempre"
constexpr int SaveExcelTitle = 93;          // "Grabar contenido a archivo Excel"
constexpr int ExcelNotCreated = 94;         // "No se pudo crear archivo Excel"
constexpr int ExcelCreated = 95;            // "Archivo Excel creado correctamente"
constexpr int ExcelNotRead = 96;            // "No se pudo leer archivo Excel"
constexpr int ClaimHeader = 98;             // "Reclamar"
constexpr int Yes = 99;                     // "Sí"
constexpr int No = 100;                     // "No"
constexpr int DescriptionHeader = 101;      // "Descripción"
constexpr int OverwriteAttention = 102;     // "Atención"
constexpr int ProjectFolderExists = 103;    // "Carpeta de proyecto ya existe. Si continuas se borrarán los datos ..."
constexpr int OverwriteQuestion = 104;      // "¿Sobreescribir con los nuevos datos?"
constexpr int CurrentZone = 109;            // "Zona Actual"
constexpr int PlacesPerLocalityLimit = 111; // "Límite de Fichas por Localidad"

// Our own texts, named after their English built-in text.
constexpr int OwnTextFirst = 1000;
constexpr int JsonLinesCreated = 1000;    // "JSON Lines file created successfully"
constexpr int JsonLinesNotCreated = 1001; // "JSON Lines file could not be created"
constexpr int GeoJsonCreated = 1002;      // "GeoJSON file created successfully"
constexpr int GeoJsonNotCreated = 1003;   // "GeoJSON file could not be created"
constexpr int SaveJsonLinesTitle = 1004;  // "Save content to JSON Lines file" (the save dialog's title)
constexpr int SaveGeoJsonTitle = 1005;    // "Save content to GeoJSON file"
constexpr int PartsSkipped = 1006;        // "Parts skipped because they could not be read:" (an export's end)
constexpr int OtherPartsExported = 1007;  // "The export holds the records of the other parts."
// The search run's question when a new run starts while the project holds data.
constexpr int KeepProjectTitle = 1008;    // "WARNING"
constexpr int KeepProjectHasData = 1009;  // "THERE IS A PROJECT WITH DATA"
constexpr int KeepProjectQuestion = 1010; // "Do you want to continue it?"
constexpr int KeepProjectChoices = 1011;  // "(Press YES to keep the data, NO to delete the previous data, ...)"
constexpr int RunEndTitle = 1012;         // "Info" (the box at the end of a run)
// English in Spanish too; in the run's end box, before the searches the run set aside.
constexpr int SetAsideHeading = 1013;  // "Searches set aside, their result page was not recognised ..."
constexpr int ProjectNameLabel = 1014; // "PROJECT NAME" (the save-project question's label)
// The browser session's status lines while it opens.
constexpr int BrowserOpening = 1015;      // "Opening new CEF..."
constexpr int BrowserCentring = 1016;     // "Centring CEF..."
constexpr int BrowserCentred = 1017;      // "CEF centred..."
constexpr int CountryNotSupported = 1018; // "Country code not supported:" (and the country's code)
constexpr int MapSiteRetrying = 1019;     // "Connection to Google Maps failed. Retrying in %%tiempo%% seconds"
constexpr int GettingEmailOf = 1020;      // "Getting email of:" (and the place's name, quoted)
constexpr int PlainExportOption = 1021;   // "Plain text for spreadsheets (commas, numbers, no escapes)"
// Why the program folder cannot be used (the window's box at start-up; %1 the folder).
constexpr int ProgramFolderMissing = 1022;     // "The program folder %1 does not exist and cannot be created. ..."
constexpr int ProgramFolderNotAFolder = 1023;  // "The program folder %1 is not a folder. ..."
constexpr int ProgramFolderNotWritable = 1024; // "The program folder %1 cannot be written. ..."
// The run's end box when the run did not finish.
constexpr int RunStopped = 1025;            // "Run stopped"
constexpr int RunStoppedAdvice = 1026;      // "Continue goes on where it stopped."
constexpr int RunFailed = 1027;             // "Run failed"
constexpr int SiteUnreachable = 1028;       // "The map site cannot be reached:"
constexpr int SiteUnreachableAdvice = 1029; // "Check the network connection and the proxies; Continue ..."
constexpr int SearchRefused = 1030;         // "The map site refused a search; wait a while, Continue ..."
constexpr int SearchesGivenUp = 1031;       // "Searches given up, their places may be missing ..."
constexpr int ProxiesUnusable = 1032;       // "Every proxy cannot be used ..."
// A run's progress: the batch line and the window's progress bar.
constexpr int ProgressSearches = 1033; // "search %1 of %2"
constexpr int ProgressTimeLeft = 1034; // "about %1 min left"
// Searches over an area: the window's area field and the coverage map.
constexpr int AreaLabel = 1035;          // "Area" (the area field's caption)
constexpr int OpenAreaFile = 1036;       // "Open area file" (its button and the file dialog's title)
constexpr int AreaRefused = 1037;        // "Area refused" (the box's title before a run)
constexpr int AreaOneBrowserOnly = 1038; // "An area goes with a one-browser run without proxies for now. ..."
constexpr int CoverageMapTitle = 1039;   // "Coverage map" (its button and its window)
constexpr int SaveAsPng = 1040;          // "Save as PNG" (its button and the save dialog's title)
constexpr int PngNotSaved = 1041;        // "The map could not be saved:" (and the file)
// The temporary workbook's error boxes (%1 the task's word or the file, %2 the file).
constexpr int WorkbookTaskFailed = 1042;  // "Could not '%1' file %2"
constexpr int WorkbookCloseFailed = 1043; // "Could not close file %1"
constexpr int WorkbookLineFailed = 1044;  // "Could not write a line to %1"
constexpr int WorkbookSaveFailed = 1045;  // "Could not save the task '%1' to disk"
constexpr int WorkbookAdvice = 1046;      // "Make sure it is not open and that you may write to it"
// The update's error boxes.
constexpr int UpdateErrorTitle = 1047;     // "Update error"
constexpr int UpdateNotDownloaded = 1048;  // "Could not download the update"
constexpr int UpdateFilesDiscarded = 1049; // "These downloaded files are not the published ones; ..."
// The export option of the place id and status columns (the export tool's COLUMNASEXTRA=1).
constexpr int PlaceColumnsExportOption = 1050; // "Place id and status columns after the 24"
// The proxies tab.
constexpr int BrowsersPerProxy = 1051; // "Browsers per proxy"
// The change report of a refresh: its export and the projects window.
constexpr int SaveChangesTitle = 1052;   // "Save the change report" (the save dialog's title)
constexpr int ChangesExported = 1053;    // "Change report exported"
constexpr int ChangesNotExported = 1054; // "The change report could not be exported:"
constexpr int RefreshButton = 1055;      // "Refresh" (the projects window's button)
constexpr int OpenKeptState = 1056;      // "Open kept state" (the projects window's button)
constexpr int OnlyNewOrChanged = 1057;   // "Only new or changed" (the results list's filter)
constexpr int SkipUnchangedCheck = 1058; // "Skip unchanged places" (beside the projects window's Refresh)
// The details of the update's error box (%1 a file or the reason's own text).
constexpr int UpdateFileMissing = 1059;        // "the downloaded file is empty or missing"
constexpr int UpdateFileIncomplete = 1060;     // "the download is incomplete"
constexpr int UpdateFileMismatch = 1061;       // "does not match the published size and checksum"
constexpr int UpdateBadSignature = 1062;       // "the signature is not valid"
constexpr int UpdateNothingInstalled = 1063;   // "Nothing was installed."
constexpr int UpdateNotAProgram = 1064;        // "%1: not a program for this system."
constexpr int UpdateIndexUnsigned = 1065;      // "The update index (%1) has no valid signature."
constexpr int UpdateIndexInvalid = 1066;       // "Update index not valid: %1"
constexpr int UpdateFileNotReplaced = 1067;    // "%1: could not be replaced."
constexpr int UpdateProgramNotReplaced = 1068; // "Could not replace the program %1"
constexpr int OwnTextEnd = 1069;               // one past the last

} // namespace phv::msg
