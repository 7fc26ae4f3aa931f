// Generated from the built-in language tables; edit the texts here, one line per entry.
// Layout of each list: key line, caption line for every key, "_END_", then messages 0 to 112.
#include "common/BuiltInLanguage.h"

#include <iterator>

namespace phv::language {
namespace {

// Up to "_END_" the entries come in pairs, a control's key and then its caption, so a missing or
// extra entry turns captions into keys from there on. After "_END_" a message is known only by its
// position: message n is the entry n + 1 places after the marker, and the numbers at the line ends
// are just a help for the reader. Empty texts and repeated ones, such as "ATENCIÓN" at 71, 73 and
// 89, must keep their places. New messages belong at the end, or all later numbers shift.
const char* const kSpanishLines[] = {
    "Window_Principal",
    "Placeharvest",
    "Gadget_Principal_TextInicializar",
    "Inicializando Entorno... ",
    "Gadget_Principal_ListIconPrincipal_0",
    "ListIcon29",
    "Gadget_Principal_TextStatus1",
    "TextStatus1",
    "Gadget_Principal_TextStatus2",
    "TextStatus2",
    "Gadget_Principal_StringStatusThreads",
    "Threads: 0",
    "Gadget_Principal_StringStatusThreads_ToolTip",
    "Nº de búsquedas activas de emails",
    "Gadget_Principal_StringStatusHora",
    "StringStatusHora",
    "Gadget_Principal_FrameConfiguracionA",
    "FrameConfiguracionA",
    "Gadget_Principal_Text167",
    "Listado Palabras",
    "Gadget_Principal_FrameConfiguracionB",
    "FrameConfiguracionB",
    "Gadget_Principal_Text167_44",
    "Datos opcionales a extraer",
    "Gadget_Principal_CheckBoxOpiniones",
    "Opiniones",
    "Gadget_Principal_CheckBoxOpinionesSoloPrincipales",
    "Sólo Principales",
    "Gadget_Principal_CheckBoxOpinionesSoloPrincipales_ToolTip",
    "Desmarcar para obtener todas las opiniones (más lento)",
    "Gadget_Principal_CheckBoxOpinionesSoloConComentario",
    "Sólo con comentario",
    "Gadget_Principal_CheckBoxOpinionesSoloConComentario_ToolTip",
    "Marcar para omitir valoraciones sin comentario",
    "Gadget_Principal_TextLimiteOpiniones",
    "Limitar a:",
    "Gadget_Principal_SpinOpinionesLimitadas_ToolTip",
    "Limita el nº máximo de opiniones por ficha (0 = ilimitado)",
    "Gadget_Principal_CheckBoxEmail",
    "E-mails",
    "Gadget_Principal_CheckBoxEmail_ToolTip",
    "Busca email en las principales páginas del sitio web de la ficha",
    "Gadget_Principal_CheckBoxHorario",
    "Horario",
    "Gadget_Principal_CheckBoxHorario_ToolTip",
    "Horarios de apertura/atención al público",
    "Gadget_Principal_CheckBoxDescripcion",
    "Descripción",
    "Gadget_Principal_CheckBoxDescripcion_ToolTip",
    "Descripción que incluyen algunos negocios (Como restaurantes y hoteles)",
    "Gadget_Principal_CheckBoxCodigoPlus",
    "Código Plus",
    "Gadget_Principal_CheckBoxCodigoPlus_ToolTip",
    "Código Plus (ejemplo: 86HJ+8W Leganés)",
    "Gadget_Principal_CheckBoxiFrame",
    "iframe del Mapa",
    "Gadget_Principal_CheckBoxiFrame_ToolTip",
    "Obtiene un código html del iframe para insertar",
    "Gadget_Principal_CheckBoxUrlFicha",
    "URL de la ficha ",
    "Gadget_Principal_CheckBoxUrlFicha_ToolTip",
    "Url única de la ficha actual",
    "Gadget_Principal_CheckBoxClaimed",
    "Reclamar empresa",
    "Gadget_Principal_CheckBoxClaimed_ToolTip",
    "Negocios que pueden ser reclamados",
    "Gadget_Principal_TextInfo",
    "TextInfo",
    "Gadget_Principal_TextLocalidadActual",
    "TextLocalidadActual",
    "Gadget_Principal_ButtonImageConfigLocalidades_ToolTip",
    "Configuración de localidades",
    "Gadget_Principal_FrameTotalFichasExtraidas",
    "",
    "Gadget_Principal_TextTotalFichasExtraidasTitulo",
    "Total fichas extraídas:",
    "Gadget_Principal_TextTotalFichasExtraidas",
    "0",
    "Gadget_Principal_TextDuplicada",
    "Duplicada",
    "Gadget_Principal_ButtonImageProyectoCargar_ToolTip",
    "Cargar Proyecto",
    "Gadget_Principal_ButtonImageProyectoGrabar_ToolTip",
    "Grabar Proyecto",
    "Gadget_Principal_ButtonImageExportarCSV_ToolTip",
    "Exportar datos extraídos a CSV",
    "Gadget_Principal_ButtonImageExportarXLS_ToolTip",
    "Exportar datos extraídos a XLSX",
    "Gadget_Principal_ButtonImageConfig_ToolTip",
    "Configuración",
    "Gadget_Principal_ButtonImage_Iniciar_ToolTip",
    "Iniciar Extracción de Datos",
    "Gadget_Principal_ButtonImage_Continuar_ToolTip",
    "Continuar Extracción de Datos",
    "Gadget_Principal_ButtonImage_Cancelar_ToolTip",
    "Cancelar Extracción",
    "Gadget_Principal_CheckBox_Proxies",
    "Usar Proxies",
    "Gadget_Principal_HyperLinkNoticias",
    "Noticia de ejemplo",
    "Gadget_Principal_ButtonNoticiasCerrar",
    "X",
    "Gadget_Principal_ButtonImageAbout_ToolTip",
    "Acerca de",
    "Gadget_Principal_ButtonImageSalir_ToolTip",
    "Finalizar Programa",
    "Window_Mensaje",
    "Work Form61",
    "Gadget_Mensaje_Button_Cancelar",
    "Cancelar",
    "Gadget_Mensaje_Text1",
    "",
    "Window_Configuracion",
    "Configuración",
    "Panel_Configuracion_PanelCfgTabBusqueda",
    "Uso de Ubicaciones",
    "Gadget_Configuracion_CheckBoxPaisesRecorrer",
    "Recorrer ubicaciones",
    "Gadget_Configuracion_CheckBoxPaisesRecorrer_ToolTip",
    "Por cada frase, hará una búsqueda por las ubicaciones seleccionadas",
    "Gadget_Configuracion_FramePais",
    "País",
    "Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword",
    "Añadir País a la búsqueda",
    "Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword_ToolTip",
    "Marcado -> Se fuerza añadir el país al final de las keywords a buscar. Por ejemplo \"PALABRA CLAVE, <Pais>\"",
    "Gadget_Configuracion_FrameComunidad",
    "Comunidad",
    "Gadget_Configuracion_FrameProvincia",
    "Provincia",
    "Gadget_Configuracion_FrameLocalidad",
    "Localidad",
    "Gadget_Configuracion_FrameHabitantes",
    "Población mínima",
    "Gadget_Configuracion_TextHabitantesMax",
    "más de 99999999",
    "Gadget_Configuracion_TextHabitantesSeleccionados",
    "0",
    "Gadget_Configuracion_TextHabitantesMin",
    "0 -> Sin mínimo",
    "Gadget_Configuracion_TextLocalidadWarning",
    "PRECAUCIÓN: Activar la búsqueda en 'TODAS LAS LOCALIDADES' puede hacer que la búsqueda y el mismo programa se "
    "ralenticen de manera importante. Usa esta opción con precaución.",
    "Gadget_Configuracion_FrameLimitarResultadosXLocalidad",
    "Limitar Resultados",
    "Gadget_Configuracion_SpinLimiteResultadosXLocalidad_ToolTip",
    "Limita el nº de resultados por localidad antes de pasar a la siguiente (0 = ilimitado)",
    "Gadget_Configuracion_TextLimitarResultadosXUbicacion",
    "resultados por cada ubicación (0 -> sin límites)",
    "Panel_Configuracion_PanelCfgTabIdiomas",
    "Idiomas usados",
    "Gadget_Configuracion_FrameIdioma",
    "Idioma del programa",
    "Gadget_Configuracion_FrameIdiomaMaps",
    "Idioma a usar en Google Maps",
    "Panel_Configuracion_PanelCfgTabExportCSV",
    "Opciones de CSV",
    "Gadget_Configuracion_FrameCSVHorarios",
    "Formato Horarios",
    "Gadget_Configuracion_OptionHorarioEn1Campo",
    "Horarios en una columna",
    "Gadget_Configuracion_OptionHorarioEn1Campo_ToolTip",
    "Una columna 'Horario' con todos los días/horas",
    "Gadget_Configuracion_OptionHorarioPorColumnas",
    "Horario por columnas",
    "Gadget_Configuracion_OptionHorarioPorColumnas_ToolTip",
    "Una columna por cada día: 'Sunday | Monday | ... | Friday | Saturday'",
    "Gadget_Configuracion_FrameCSVReviews",
    "Formato Opiniones",
    "Gadget_Configuracion_OptionOpiniones1PorFila",
    "Una fila por cada opinión",
    "Gadget_Configuracion_OptionOpiniones1PorFila_ToolTip",
    "Se genera una fila del negocio por cada opinión extraída",
    "Gadget_Configuracion_OptionOpinionesUnidas",
    "Opiniones como un sólo bloque de texto",
    "Gadget_Configuracion_OptionOpinionesUnidas_ToolTip",
    "Se genera una fila del negocio con todas las opiniones como un sólo bloque de texto",
    "Panel_Configuracion_PanelCfgTabFiltros",
    "Filtros Web y email",
    "Gadget_Configuracion_CheckBoxFiltrosActivar",
    "Activar filtros",
    "Gadget_Configuracion_CheckBoxFiltrosActivar_ToolTip",
    "Activo: Omitir webs y/o emails que contengan algún texto de las siguientes listas",
    "Gadget_Configuracion_FrameFiltroWeb",
    "Omitir webs que contengan:",
    "Gadget_Configuracion_ButtonFiltroWeb_Defecto",
    "Filtro por defecto",
    "Gadget_Configuracion_ButtonFiltroWeb_Defecto_ToolTip",
    "Rellena la lista con los filtros por defecto del programa",
    "Gadget_Configuracion_FrameFiltroMail",
    "Omitir emails que contengan:",
    "Gadget_Configuracion_ButtonFiltroMail_Defecto",
    "Filtro por defecto",
    "Gadget_Configuracion_ButtonFiltroMail_Defecto_ToolTip",
    "Rellena la lista con los filtros por defecto del programa",
    "Gadget_Configuracion_ButtonFiltro_Restaurar",
    "Restaurar",
    "Gadget_Configuracion_ButtonFiltro_Restaurar_ToolTip",
    "Restaurar últimos filtros",
    "Gadget_Configuracion_ButtonFiltro_Aplicar",
    "Aplicar cambios",
    "Gadget_Configuracion_ButtonFiltro_Aplicar_ToolTip",
    "Aplicar cambios (no se podrán restaurar)",
    "Gadget_Configuracion_Button_CargarDefault",
    "Cargar por defecto",
    "Gadget_Configuracion_Button_Aceptar",
    "Cerrar",
    "Window_About",
    "About v1.0",
    "Gadget_About_TextVersion",
    "v1,0",
    "Gadget_About_ButtonImagePaginaWeb_ToolTip",
    "Website",
    "Gadget_About_TextAux",
    "Texto Auxiliar",
    "Window_Update",
    "Actualización OnLine",
    "Gadget_Update_Frame3D69",
    "",
    "Gadget_Update_Text73",
    "Tu versión:",
    "Gadget_Update_Text_VersionLocal",
    "VersionLocal",
    "Gadget_Update_Frame3D69_70",
    "",
    "Gadget_Update_Text74",
    "Última Versión:",
    "Gadget_Update_Text_VersionInternet",
    "Descargando....",
    "Gadget_Update_Button_Descargar",
    "Descargar  Nueva Versión",
    "Gadget_Update_Button_Cancelar",
    "Salir",
    "Gadget_Update_Text_Downloading",
    "Progreso de descarga",
    "Gadget_Update_Text_DownloadingB",
    "Archivo",
    "Gadget_Update_Text_DownloadingCurrentFile",
    "(1 de 10)",
    "Gadget_Update_CheckBox_ComprobarActualizacion",
    "Buscar actualización al inicio del programa",
    "Window_Proyectos",
    "Cargar Proyecto",
    "Gadget_Proyectos_FrameProyectos",
    "Proyectos",
    "Gadget_Proyectos_ButtonCancelar",
    "Cancelar",
    "Gadget_Proyectos_ButtonAbrir",
    "Abrir Proyecto Seleccionado",
    "Gadget_Proyectos_FrameArchivos",
    "Contenido del proyecto",
    "Gadget_Proyectos_OptionProyectosGrabados",
    "Proyectos Grabados",
    "Gadget_Proyectos_OptionProyectosGrabados_ToolTip",
    "Cambiar a carpeta de proyectos ya grabados",
    "Gadget_Proyectos_OptionProyectosTemporales",
    "Proyectos Temporales",
    "Gadget_Proyectos_OptionProyectosTemporales_ToolTip",
    "Cambiar a carpeta de proyectos temporales (sin grabar)",
    "_END_",
    "Nombre",                                                                                     // 0
    "Categoría",                                                                                  // 1
    "Rating",                                                                                     // 2
    "Nº Reviews",                                                                                 // 3
    "ReviewsText",                                                                                // 4
    "Horario",                                                                                    // 5
    "Direccion",                                                                                  // 6
    "Provincia",                                                                                  // 7
    "Website",                                                                                    // 8
    "Teléfono",                                                                                   // 9
    "email  ",                                                                                    // 10
    "Latitud",                                                                                    // 11
    "Longitud",                                                                                   // 12
    "Iframe",                                                                                     // 13
    "id",                                                                                         // 14
    "FECHA DE CREACION:",                                                                         // 15
    "Error de grabación",                                                                         // 16
    "No se ha podido grabar el archivo de configuración",                                         // 17
    "Cancelando...",                                                                              // 18
    "Abriendo Chromedriver...",                                                                   // 19
    "Creando perfil temporal Chrome...",                                                          // 20
    "Abriendo sesión Chrome...",                                                                  // 21
    "Tratando Negocio:",                                                                          // 22
    "-nousar-",                                                                                   // 23
    "ERROR AL CREAR ARCHIVO",                                                                     // 24
    "ERROR AL ABRIR PARA CONTINUAR ARCHIVO",                                                      // 25
    "-ListaVacia-",                                                                               // 26
    "TRATAR KEYWORD:",                                                                            // 27
    "Tratando kw:",                                                                               // 28
    "PAGINA:",                                                                                    // 29
    "EXTRAYENDO FICHA:",                                                                          // 30
    "Página",                                                                                     // 31
    "Ficha",                                                                                      // 32
    "Leídas",                                                                                     // 33
    "Nombre",                                                                                     // 34
    "Obteniendo opiniones de:",                                                                   // 35
    "Grabando en CSV datos de:",                                                                  // 36
    "NO HAY MÁS KEYWORDS",                                                                        // 37
    "FINALIZANDO THREADS DE EMAILS PENDIENTES",                                                   // 38
    "Finalizando threads de emails",                                                              // 39
    "Restantes:",                                                                                 // 40
    "Fin de Proceso",                                                                             // 41
    "Ahora puedes exportar los datos a CSV o guardar el proyecto",                                // 42
    "A la espera",                                                                                // 43
    "- TODAS -",                                                                                  // 44
    "- NO USAR -",                                                                                // 45
    "ESPAÑA",                                                                                     // 46
    "FRANCIA",                                                                                    // 47
    "ESTADOS UNIDOS",                                                                             // 48
    "REINO UNIDO",                                                                                // 49
    "Grabar contenido a archivo CSV",                                                             // 50
    "Todos",                                                                                      // 51
    "Grabar proyecto actual como",                                                                // 52
    "No se ha podido exportar datos a archivo.",                                                  // 53
    "¿Reintentar?",                                                                               // 54
    "Operación cancelada.",                                                                       // 55
    "Datos NO EXPORTADOS a archivo CSV.",                                                         // 56
    "Proyecto NO GRABADO en disco.",                                                              // 57
    "Información",                                                                                // 58
    "Selecciona archivo parcialmente traducido",                                                  // 59
    "Academias",                                                                                  // 60
    "en",                                                                                         // 61
    "Archivo CSV creado correctamente",                                                           // 62
    "No se pudo crear archivo CSV",                                                               // 63
    "No se pudo leer archivo:",                                                                   // 64
    "No hay datos a tratar",                                                                      // 65
    "Idioma de Google Maps",                                                                      // 66
    "Imagen Url",                                                                                 // 67
    "Aviso",                                                                                      // 68
    "ya está abierto; Se cerrará esta sesión",                                                    // 69
    "NO USADO",                                                                                   // 70
    "ATENCIÓN",                                                                                   // 71
    "Extraer todas las opiniones puede hacer el proceso de extracción muy lento",                 // 72
    "ATENCIÓN",                                                                                   // 73
    "La opción de extracción de emails está en fase beta (queda mucho por mejorar)",              // 74
    "Localidad",                                                                                  // 75
    "ERROR",                                                                                      // 76
    "No se ha podido acceder a la URL",                                                           // 77
    "de",                                                                                         // 78
    "pendiente",                                                                                  // 79
    "buscando",                                                                                   // 80
    "Url en Maps",                                                                                // 81
    "Código Plus",                                                                                // 82
    "AUSTRALIA",                                                                                  // 83
    "CANADÁ",                                                                                     // 84
    "ALEMANIA",                                                                                   // 85
    "IRLANDA",                                                                                    // 86
    "ITALIA",                                                                                     // 87
    "SUECIA",                                                                                     // 88
    "ATENCIÓN",                                                                                   // 89
    "HAY UNA EXTRACCIÓN INTERRUMPIDA ANORMALMENTE",                                               // 90
    "¿Quieres restaurarla?",                                                                      // 91
    "Si respondes que NO, se perderá para siempre",                                               // 92
    "Grabar contenido a archivo Excel",                                                           // 93
    "No se pudo crear archivo Excel",                                                             // 94
    "Archivo Excel creado correctamente",                                                         // 95
    "No se pudo leer archivo Excel",                                                              // 96
    "MEXICO",                                                                                     // 97
    "Reclamar",                                                                                   // 98
    "Sí",                                                                                         // 99
    "No",                                                                                         // 100
    "Descripción",                                                                                // 101
    "Atención",                                                                                   // 102
    "Carpeta de proyecto ya existe. Si continuas se borrarán los datos que contenga actualmente", // 103
    "¿Sobreescribir con los nuevos datos?",                                                       // 104
    "SUIZA",                                                                                      // 105
    "BRASIL",                                                                                     // 106
    "RUMANIA",                                                                                    // 107
    "PORTUGAL",                                                                                   // 108
    "Zona Actual",                                                                                // 109
    "ARGENTINA",                                                                                  // 110
    "Límite de Fichas por Localidad",                                                             // 111
    "",                                                                                           // 112
};

// Has to stay in step with the Spanish list: the same keys, and each message under the same
// number. Only the captions and messages are translated; keys and "_END_" are identifiers and keep
// their spelling. Where a long caption is broken over two source lines, there is no comma between
// the two literals, so the compiler joins them into one entry. A comma there would add an entry
// and shift everything after it. Spaces at the end of a text, as in "email  ", are part of it.
const char* const kEnglishLines[] = {
    "Window_Principal",
    "Placeharvest",
    "Gadget_Principal_TextInicializar",
    "Initializing Environment... ",
    "Gadget_Principal_ListIconPrincipal_0",
    "ListIcon29",
    "Gadget_Principal_TextStatus1",
    "TextStatus1",
    "Gadget_Principal_TextStatus2",
    "TextStatus2",
    "Gadget_Principal_StringStatusThreads",
    "Threads: 0",
    "Gadget_Principal_StringStatusThreads_ToolTip",
    "No. of active email searches",
    "Gadget_Principal_StringStatusHora",
    "StringStatusHour",
    "Gadget_Principal_FrameConfiguracionA",
    "FrameConfiguracionA",
    "Gadget_Principal_Text167",
    "Listing Words",
    "Gadget_Principal_FrameConfiguracionB",
    "FrameConfiguracionB",
    "Gadget_Principal_Text167_44",
    "Optional data to extract",
    "Gadget_Principal_CheckBoxOpiniones",
    "Get Reviews",
    "Gadget_Principal_CheckBoxOpinionesSoloPrincipales",
    "Main Reviews Only",
    "Gadget_Principal_CheckBoxOpinionesSoloPrincipales_ToolTip",
    "Uncheck to get all reviews (slower)",
    "Gadget_Principal_CheckBoxOpinionesSoloConComentario",
    "Only with comments",
    "Gadget_Principal_CheckBoxOpinionesSoloConComentario_ToolTip",
    "Check to skip reviews without comments",
    "Gadget_Principal_TextLimiteOpiniones",
    "Limit to:",
    "Gadget_Principal_SpinOpinionesLimitadas_ToolTip",
    "Limits the maximum number of reviews per listing (0 = unlimited)",
    "Gadget_Principal_CheckBoxEmail",
    "Get emails",
    "Gadget_Principal_CheckBoxEmail_ToolTip",
    "Search for email on the main pages of the assigned website in Google Map",
    "Gadget_Principal_CheckBoxHorario",
    "Open Hours",
    "Gadget_Principal_CheckBoxHorario_ToolTip",
    "Get Open Hours of the business",
    "Gadget_Principal_CheckBoxDescripcion",
    "Description",
    "Gadget_Principal_CheckBoxDescripcion_ToolTip",
    "Description that includes some businesses (like restaurants and hotels)",
    "Gadget_Principal_CheckBoxCodigoPlus",
    "Plus Code",
    "Gadget_Principal_CheckBoxCodigoPlus_ToolTip",
    "Plus Code: (For example: 3RXF+HR Las Vegas, Nevada, United States)",
    "Gadget_Principal_CheckBoxiFrame",
    "iframe Map",
    "Gadget_Principal_CheckBoxiFrame_ToolTip",
    "Get an html code from the iframe to insert",
    "Gadget_Principal_CheckBoxUrlFicha",
    "Url in Google Maps",
    "Gadget_Principal_CheckBoxUrlFicha_ToolTip",
    "Unique Url of the current item",
    "Gadget_Principal_CheckBoxClaimed",
    "Claim business",
    "Gadget_Principal_CheckBoxClaimed_ToolTip",
    "Businesses that could be claimed",
    "Gadget_Principal_TextInfo",
    "TextInfo",
    "Gadget_Principal_TextLocalidadActual",
    "TextLocalidadActual",
    "Gadget_Principal_ButtonImageConfigLocalidades_ToolTip",
    "Locations Configuration",
    "Gadget_Principal_FrameTotalFichasExtraidas",
    "",
    "Gadget_Principal_TextTotalFichasExtraidasTitulo",
    "Total cards extracted:",
    "Gadget_Principal_TextTotalFichasExtraidas",
    "0",
    "Gadget_Principal_TextDuplicada",
    "Duplicated",
    "Gadget_Principal_ButtonImageProyectoCargar_ToolTip",
    "Load Project",
    "Gadget_Principal_ButtonImageProyectoGrabar_ToolTip",
    "Save Project",
    "Gadget_Principal_ButtonImageExportarCSV_ToolTip",
    "Export extracted data to CSV",
    "Gadget_Principal_ButtonImageExportarXLS_ToolTip",
    "Export extracted data to XLS",
    "Gadget_Principal_ButtonImageConfig_ToolTip",
    "Configuration",
    "Gadget_Principal_ButtonImage_Iniciar_ToolTip",
    "Start Data Extraction",
    "Gadget_Principal_ButtonImage_Continuar_ToolTip",
    "Continue Data Extraction",
    "Gadget_Principal_ButtonImage_Cancelar_ToolTip",
    "Cancel Extraction",
    "Gadget_Principal_CheckBox_Proxies",
    "Use Proxies",
    "Gadget_Principal_HyperLinkNoticias",
    "Sample Marquee",
    "Gadget_Principal_ButtonNoticiasCerrar",
    "X",
    "Gadget_Principal_ButtonImageAbout_ToolTip",
    "About...",
    "Gadget_Principal_ButtonImageSalir_ToolTip",
    "Terminate Program",
    "Window_Mensaje",
    "Work Form61",
    "Gadget_Mensaje_Button_Cancelar",
    "Cancel",
    "Gadget_Mensaje_Text1",
    "",
    "Window_Configuracion",
    "Configuration",
    "Panel_Configuracion_PanelCfgTabBusqueda",
    "Locations Configuration",
    "Gadget_Configuracion_CheckBoxPaisesRecorrer",
    "Touring Locations",
    "Gadget_Configuracion_CheckBoxPaisesRecorrer_ToolTip",
    "For each phrase, bot will search by selected locations",
    "Gadget_Configuracion_FramePais",
    "Country",
    "Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword",
    "Add Country to keyword search",
    "Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword_ToolTip",
    "Checked -> The country is forced to be added at the end of the keywords to be searched. For example \"KEYWORD, "
    "<Country>\"",
    "Gadget_Configuracion_FrameComunidad",
    "State",
    "Gadget_Configuracion_FrameProvincia",
    "County",
    "Gadget_Configuracion_FrameLocalidad",
    "City",
    "Gadget_Configuracion_FrameHabitantes",
    "Minimum population",
    "Gadget_Configuracion_TextHabitantesMax",
    "more than 99999999",
    "Gadget_Configuracion_TextHabitantesSeleccionados",
    "0",
    "Gadget_Configuracion_TextHabitantesMin",
    "0 -> No minimum",
    "Gadget_Configuracion_TextLocalidadWarning",
    "CAUTION: Activating the search in 'ALL LOCATIONS' may cause the search and the program itself to slow down "
    "significantly. Use this option with caution.",
    "Gadget_Configuracion_FrameLimitarResultadosXLocalidad",
    "Limit Results",
    "Gadget_Configuracion_SpinLimiteResultadosXLocalidad_ToolTip",
    "Limit results per location before moving on to the next (0 = unlimited)",
    "Gadget_Configuracion_TextLimitarResultadosXUbicacion",
    "results per location (0 -> unlimited)",
    "Panel_Configuracion_PanelCfgTabIdiomas",
    "Used Languages",
    "Gadget_Configuracion_FrameIdioma",
    "Program Language",
    "Gadget_Configuracion_FrameIdiomaMaps",
    "Language to use in Google Maps",
    "Panel_Configuracion_PanelCfgTabExportCSV",
    "CSV Options",
    "Gadget_Configuracion_FrameCSVHorarios",
    "Opening hours Format",
    "Gadget_Configuracion_OptionHorarioEn1Campo",
    "In a column",
    "Gadget_Configuracion_OptionHorarioEn1Campo_ToolTip",
    "A unique column with all Opening hours",
    "Gadget_Configuracion_OptionHorarioPorColumnas",
    "Separate by columns",
    "Gadget_Configuracion_OptionHorarioPorColumnas_ToolTip",
    "One column for each day: 'Sunday | Monday | ... | Friday | Saturday'.",
    "Gadget_Configuracion_FrameCSVReviews",
    "Format Reviews",
    "Gadget_Configuracion_OptionOpiniones1PorFila",
    "One row for each review",
    "Gadget_Configuracion_OptionOpiniones1PorFila_ToolTip",
    "A new row of business is generated for each review extracted",
    "Gadget_Configuracion_OptionOpinionesUnidas",
    "Reviews as a single block of text",
    "Gadget_Configuracion_OptionOpinionesUnidas_ToolTip",
    "Generates a row of business with all reviews in a single block of text",
    "Panel_Configuracion_PanelCfgTabFiltros",
    "Web & email Filters",
    "Gadget_Configuracion_CheckBoxFiltrosActivar",
    "Enable filters",
    "Gadget_Configuracion_CheckBoxFiltrosActivar_ToolTip",
    "Enabled: Ignore websites and/or emails that contain any text from the following lists",
    "Gadget_Configuracion_FrameFiltroWeb",
    "Omit websites containing:",
    "Gadget_Configuracion_ButtonFiltroWeb_Defecto",
    "Default filter",
    "Gadget_Configuracion_ButtonFiltroWeb_Defecto_ToolTip",
    "Fill in the list with the default filters",
    "Gadget_Configuracion_FrameFiltroMail",
    "Omit emails containing:",
    "Gadget_Configuracion_ButtonFiltroMail_Defecto",
    "Default filter",
    "Gadget_Configuracion_ButtonFiltroMail_Defecto_ToolTip",
    "Fill in the list with the default filters",
    "Gadget_Configuracion_ButtonFiltro_Restaurar",
    "Restore",
    "Gadget_Configuracion_ButtonFiltro_Restaurar_ToolTip",
    "Restore last filters",
    "Gadget_Configuracion_ButtonFiltro_Aplicar",
    "Apply changes",
    "Gadget_Configuracion_ButtonFiltro_Aplicar_ToolTip",
    "Apply changes (cannot be undone)",
    "Gadget_Configuracion_Button_CargarDefault",
    "Load Default",
    "Gadget_Configuracion_Button_Aceptar",
    "Close",
    "Window_About",
    "About v1.0",
    "Gadget_About_TextVersion",
    "v1.0",
    "Gadget_About_ButtonImagePaginaWeb_ToolTip",
    "Website",
    "Gadget_About_TextAux",
    "Texto Auxiliar",
    "Window_Update",
    "OnLine Update",
    "Gadget_Update_Frame3D69",
    "",
    "Gadget_Update_Text73",
    "Your version:",
    "Gadget_Update_Text_VersionLocal",
    "LocalVersion",
    "Gadget_Update_Frame3D69_70",
    "",
    "Gadget_Update_Text74",
    "Last Version:",
    "Gadget_Update_Text_VersionInternet",
    "Downloading...",
    "Gadget_Update_Button_Descargar",
    "Download New Version",
    "Gadget_Update_Button_Cancelar",
    "Exit",
    "Gadget_Update_Text_Downloading",
    "Download Progress",
    "Gadget_Update_Text_DownloadingB",
    "File",
    "Gadget_Update_Text_DownloadingCurrentFile",
    "(1 of 10)",
    "Gadget_Update_CheckBox_ComprobarActualizacion",
    "Search for updates at program start",
    "Window_Proyectos",
    "Load Project",
    "Gadget_Proyectos_FrameProyectos",
    "Projects",
    "Gadget_Proyectos_ButtonCancelar",
    "Cancel",
    "Gadget_Proyectos_ButtonAbrir",
    "Open Selected Project",
    "Gadget_Proyectos_FrameArchivos",
    "Project Content",
    "Gadget_Proyectos_OptionProyectosGrabados",
    "Saved Projects",
    "Gadget_Proyectos_OptionProyectosGrabados_ToolTip",
    "Switch to folder of already saved projects",
    "Gadget_Proyectos_OptionProyectosTemporales",
    "Temporal Projects",
    "Gadget_Proyectos_OptionProyectosTemporales_ToolTip",
    "Switch to temporary project folder (without saving)",
    "_END_",
    "Name",                                                                                     // 0
    "Category",                                                                                 // 1
    "Rating",                                                                                   // 2
    "Nº Reviews",                                                                               // 3
    "ReviewsText",                                                                              // 4
    "Hours",                                                                                    // 5
    "Address",                                                                                  // 6
    "Province",                                                                                 // 7
    "Url",                                                                                      // 8
    "Telephone",                                                                                // 9
    "email  ",                                                                                  // 10
    "Latitude",                                                                                 // 11
    "Longitude",                                                                                // 12
    "Iframe",                                                                                   // 13
    "id",                                                                                       // 14
    "DATE OF CREATION:",                                                                        // 15
    "Writing error",                                                                            // 16
    "The settings file failed to be saved",                                                     // 17
    "Aborting...",                                                                              // 18
    "Opening Chromedriver...",                                                                  // 19
    "Creating time profile Chrome...",                                                          // 20
    "Logging in Chrome...",                                                                     // 21
    "Dealing With Business:",                                                                   // 22
    "-notUsed-",                                                                                // 23
    "ERROR WHILE CREATING FILE",                                                                // 24
    "ERROR WHEN OPENING TO CONTINUE FILE",                                                      // 25
    "-EmptyList-",                                                                              // 26
    "TO TRY KEYWORD:",                                                                          // 27
    "Trying kw:",                                                                               // 28
    "PAGE:",                                                                                    // 29
    "EXTRACTING CARD:",                                                                         // 30
    "Page",                                                                                     // 31
    "File",                                                                                     // 32
    "Readed",                                                                                   // 33
    "Name",                                                                                     // 34
    "Getting reviews from:",                                                                    // 35
    "Recording in CSV data from:",                                                              // 36
    "NO MORE KEYWORDS",                                                                         // 37
    "FINISHING PENDING EMAIL THREADS",                                                          // 38
    "Finishing email threads",                                                                  // 39
    "Remaining:",                                                                               // 40
    "End of Process",                                                                           // 41
    "Now you can export the data to CSV or save the project",                                   // 42
    "Waiting",                                                                                  // 43
    "- ALL -",                                                                                  // 44
    "- DO NOT USE -",                                                                           // 45
    "SPAIN",                                                                                    // 46
    "FRANCE",                                                                                   // 47
    "UNITED STATES",                                                                            // 48
    "UNITED KINGDOM",                                                                           // 49
    "Save content to CSV file",                                                                 // 50
    "All",                                                                                      // 51
    "Save current project as",                                                                  // 52
    "Data could not be exported to archive.",                                                   // 53
    "Retry?",                                                                                   // 54
    "Operation cancelled",                                                                      // 55
    "Data NOT EXPORTED to CSV file.",                                                           // 56
    "Project NOT SAVED to disk.",                                                               // 57
    "Information",                                                                              // 58
    "Select partially translated file",                                                         // 59
    "Restaurants",                                                                              // 60
    "in",                                                                                       // 61
    "CSV file created successfully",                                                            // 62
    "CSV file could not be created",                                                            // 63
    "Couldn't read file:",                                                                      // 64
    "No data to process",                                                                       // 65
    "Google Maps Language",                                                                     // 66
    "Image Url",                                                                                // 67
    "Notice",                                                                                   // 68
    "is already running; this session will be closed.",                                         // 69
    "NOT USED",                                                                                 // 70
    "WARNING",                                                                                  // 71
    "Extraction of all reviews can slow down the extraction process",                           // 72
    "WARNING",                                                                                  // 73
    "Email extraction option is in beta phase; there is still a lot of improvement to be made", // 74
    "City",                                                                                     // 75
    "ERROR",                                                                                    // 76
    "URL could not be accessed",                                                                // 77
    "of",                                                                                       // 78
    "pending",                                                                                  // 79
    "searching",                                                                                // 80
    "Url in Maps",                                                                              // 81
    "Plus Code",                                                                                // 82
    "AUSTRALIA",                                                                                // 83
    "CANADA",                                                                                   // 84
    "GERMANY",                                                                                  // 85
    "IRELAND",                                                                                  // 86
    "ITALY",                                                                                    // 87
    "SWEDEN",                                                                                   // 88
    "WARNING",                                                                                  // 89
    "THERE IS AN ABNORMALLY INTERRUPTED EXTRACTION",                                            // 90
    "Do you want to restore it?",                                                               // 91
    "If your answer is NO, it will be lost forever.",                                           // 92
    "Save content to Excel file",                                                               // 93
    "Excel file could not be created",                                                          // 94
    "Excel file created correctly",                                                             // 95
    "Excel file could not be created",                                                          // 96
    "MEXICO",                                                                                   // 97
    "Claim",                                                                                    // 98
    "Yes",                                                                                      // 99
    "No",                                                                                       // 100
    "Description",                                                                              // 101
    "Warning",                                                                                  // 102
    "Project folder already exists. If you continue, the current data will be deleted",         // 103
    "Overwriting with the new data?",                                                           // 104
    "SWITZERLAND",                                                                              // 105
    "BRAZIL",                                                                                   // 106
    "ROMANIA",                                                                                  // 107
    "PORTUGAL",                                                                                 // 108
    "Current Zone",                                                                             // 109
    "ARGENTINA",                                                                                // 110
    "Limit of records per location",                                                            // 111
    "",                                                                                         // 112
};

// Produces the list as one text with an entry per line, so {"Window_Principal", "Placeharvest"}
// gives "Window_Principal\nPlaceharvest\n". Line positions in the text equal positions in the
// array, which holds only as long as no entry contains a line break itself. The count is a
// parameter because an array passed as a pointer no longer knows its size.
QString joinLines(const char* const* lines, std::size_t count)
{
    QString text;
    for (std::size_t i = 0; i < count; ++i) {
        // The literals hold accented letters and signs such as "º" as UTF-8 bytes; reading them as
        // Latin-1 would turn each of these into two wrong characters.
        text += QString::fromUtf8(lines[i]);
        // The last entry gets a line break too, so the number of breaks equals the number of
        // entries. Message 112 is empty, and this break is all that shows it is there: the text
        // ends in two line breaks, one closing message 111 and one for message 112.
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Puts the text together anew on each call, so a caller that needs it often should keep the
// result. std::size is taken here, where the array type is still known, and so follows the list
// when entries are added.
QString builtInSpanishText()
{
    return joinLines(kSpanishLines, std::size(kSpanishLines));
}

// Gives the same line layout as builtInSpanishText(), so one reader can handle both texts, and a
// line number found in one also applies to the other while the two lists are kept in step.
QString builtInEnglishText()
{
    return joinLines(kEnglishLines, std::size(kEnglishLines));
}

} // namespace phv::language
