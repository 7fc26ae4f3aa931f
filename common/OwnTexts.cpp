/*
 * Holds the program's built-in texts in English and Spanish in one table and looks an entry up by
 * its message id. The ids are taken to run from msg::OwnTextFirst up to, but not including,
 * msg::OwnTextEnd, and an entry's place in the table is its id less msg::OwnTextFirst, so the
 * table and the ids in common/MessageIds.h have to change together. A compile-time check compares
 * their counts, and ownText() checks the id before it reads. The lookup hands back the whole
 * entry, key and both languages; choosing a language and filling placeholders is left to the
 * caller.
 */
#include "common/OwnTexts.h"

#include "common/MessageIds.h"

#include <iterator>

namespace phv::language {
namespace {

// In id order, from msg::OwnTextFirst. A language file cannot hold a line break, so texts
// shown over several lines are several entries.
const OwnText kOwnTexts[] = {
    {"Message_JsonLinesCreated", "JSON Lines file created successfully", "Archivo JSON Lines creado correctamente"},
    {"Message_JsonLinesNotCreated", "JSON Lines file could not be created", "No se pudo crear archivo JSON Lines"},
    {"Message_GeoJsonCreated", "GeoJSON file created successfully", "Archivo GeoJSON creado correctamente"},
    {"Message_GeoJsonNotCreated", "GeoJSON file could not be created", "No se pudo crear archivo GeoJSON"},
    {"Message_SaveJsonLinesTitle", "Save content to JSON Lines file", "Grabar contenido a archivo JSON Lines"},
    {"Message_SaveGeoJsonTitle", "Save content to GeoJSON file", "Grabar contenido a archivo GeoJSON"},
    {"Message_PartsSkipped",
     "Parts skipped because they could not be read:", "Partes omitidas porque no se pudieron leer:"},
    {"Message_OtherPartsExported", "The export holds the records of the other parts.",
     "La exportación contiene las fichas de las demás partes."},
    {"Message_KeepProjectTitle", "WARNING", "ATENCIÓN"},
    {"Message_KeepProjectHasData", "THERE IS A PROJECT WITH DATA", "ACTUALMENTE HAY UN PROYECTO CON DATOS"},
    {"Message_KeepProjectQuestion", "Do you want to continue it?", "¿Quieres continuarlo?"},
    {"Message_KeepProjectChoices",
     "(Press YES to keep the data, NO to delete the previous data, CANCEL to cancel the operation)",
     "(Pulsa SI para conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)"},
    {"Message_RunEndTitle", "Info", "Info"},
    {"Message_SetAsideHeading", "Searches set aside, their result page was not recognised (Continue makes them again):",
     "Searches set aside, their result page was not recognised (Continue makes them again):"},
    {"Message_ProjectNameLabel", "PROJECT NAME", "NOMBRE DEL PROYECTO"},
    {"Message_BrowserOpening", "Opening new CEF...", "Abriendo nuevo CEF..."},
    {"Message_BrowserCentring", "Centring CEF...", "Centrando CEF..."},
    {"Message_BrowserCentred", "CEF centred...", "CEF centrado..."},
    {"Message_CountryNotSupported", "Country code not supported:", "Código de País no soportado:"},
    {"Message_MapSiteRetrying", "Connection to Google Maps failed. Retrying in %%tiempo%% seconds",
     "Conexión a Google Maps errónea. Reintentando en %%tiempo%% segundos"},
    {"Message_GettingEmailOf", "Getting email of:", "Obteniendo email de:"},
    {"Message_PlainExportOption", "Plain text for spreadsheets (commas, numbers, no escapes)",
     "Texto plano para hojas de cálculo (comas, números, sin escapes)"},
    {"Message_ProgramFolderMissing",
     "The program folder %1 does not exist and cannot be created. Set PLACEHARVEST_HOME to a folder you can write.",
     "La carpeta del programa %1 no existe y no se puede crear. Indica en PLACEHARVEST_HOME una carpeta en la que "
     "puedas escribir."},
    {"Message_ProgramFolderNotAFolder", "The program folder %1 is not a folder. Set PLACEHARVEST_HOME to a folder.",
     "La carpeta del programa %1 no es una carpeta. Indica en PLACEHARVEST_HOME una carpeta."},
    {"Message_ProgramFolderNotWritable",
     "The program folder %1 cannot be written. Set PLACEHARVEST_HOME to a folder you can write.",
     "No se puede escribir en la carpeta del programa %1. Indica en PLACEHARVEST_HOME una carpeta en la que puedas "
     "escribir."},
    {"Message_RunStopped", "Run stopped", "Proceso detenido"},
    {"Message_RunStoppedAdvice", "Continue goes on where it stopped.", "Continuar sigue donde se detuvo."},
    {"Message_RunFailed", "Run failed", "El proceso ha fallado"},
    {"Message_SiteUnreachable", "The map site cannot be reached:", "No se puede llegar al sitio de mapas:"},
    {"Message_SiteUnreachableAdvice", "Check the network connection and the proxies; Continue makes the search again.",
     "Revisa la conexión de red y los proxies; Continuar repite la búsqueda."},
    {"Message_SearchRefused", "The map site refused a search; wait a while, Continue makes it again.",
     "El sitio de mapas ha rechazado una búsqueda; espera un rato, Continuar la repite."},
    {"Message_SearchesGivenUp", "Searches given up, their places may be missing (Continue tries them again):",
     "Búsquedas abandonadas, pueden faltar sus fichas (Continuar las intenta de nuevo):"},
    {"Message_ProxiesUnusable",
     "Every proxy cannot be used (unreachable, password refused or no way to the map site). Check the proxy list; "
     "Continue goes on where it stopped.",
     "Ningún proxy se puede usar (inalcanzable, contraseña rechazada o sin acceso al sitio de mapas). Revisa la lista "
     "de proxies; Continuar sigue donde se detuvo."},
    {"Message_ProgressSearches", "search %1 of %2", "búsqueda %1 de %2"},
    {"Message_ProgressTimeLeft", "about %1 min left", "quedan unos %1 min"},
    {"Message_AreaLabel", "Area", "Área"},
    {"Message_OpenAreaFile", "Open area file", "Abrir archivo de área"},
    {"Message_AreaRefused", "Area refused", "Área rechazada"},
    {"Message_AreaOneBrowserOnly",
     "An area goes with a one-browser run without proxies for now. Set one browser at once and no proxies, or clear "
     "the area.",
     "Por ahora un área va con un solo navegador y sin proxies. Indica un navegador a la vez y ningún proxy, o borra "
     "el área."},
    {"Message_CoverageMapTitle", "Coverage map", "Mapa de cobertura"},
    {"Message_SaveAsPng", "Save as PNG", "Guardar como PNG"},
    {"Message_PngNotSaved", "The map could not be saved:", "No se ha podido guardar el mapa:"},
    {"Message_WorkbookTaskFailed", "Could not '%1' file %2", "No se pudo '%1' archivo %2"},
    {"Message_WorkbookCloseFailed", "Could not close file %1", "No se pudo cerrar archivo %1"},
    {"Message_WorkbookLineFailed", "Could not write a line to %1", "No se pudo grabar linea en %1"},
    {"Message_WorkbookSaveFailed", "Could not save the task '%1' to disk", "No se pudo grabar en disco la tarea '%1'"},
    {"Message_WorkbookAdvice", "Make sure it is not open and that you may write to it",
     "Asegúrate de que no está abierto o que tienes permisos de escritura"},
    {"Message_UpdateErrorTitle", "Update error", "Error Actualizando"},
    {"Message_UpdateNotDownloaded", "Could not download the update", "No se pudo descargar actualización"},
    {"Message_UpdateFilesDiscarded",
     "These downloaded files are not the published ones; they were discarded and nothing was installed in their "
     "place:",
     "Estos archivos descargados no son los publicados; se han descartado y no se ha instalado nada en su lugar:"},
    {"Message_PlaceColumnsExportOption", "Place id and status columns after the 24",
     "Columnas de id del lugar y estado tras las 24"},
    {"Message_BrowsersPerProxy", "Browsers per proxy", "Navegadores por proxy"},
    {"Message_SaveChangesTitle", "Save the change report", "Guardar el informe de cambios"},
    {"Message_ChangesExported", "Change report exported", "Informe de cambios exportado"},
    {"Message_ChangesNotExported", "The change report could not be exported:",
     "No se pudo exportar el informe de cambios:"},
    {"Message_RefreshButton", "Refresh", "Actualizar"},
    {"Message_OpenKeptState", "Open kept state", "Abrir estado guardado"},
    {"Message_OnlyNewOrChanged", "Only new or changed", "Solo nuevos o cambiados"},
    {"Message_SkipUnchangedCheck", "Skip unchanged places", "Omitir lugares sin cambios"},
    {"Message_UpdateFileMissing", "the downloaded file is empty or missing",
     "el archivo descargado está vacío o no existe"},
    {"Message_UpdateFileIncomplete", "the download is incomplete", "la descarga está incompleta"},
    {"Message_UpdateFileMismatch", "does not match the published size and checksum",
     "no coincide con el tamaño y la suma de comprobación publicados"},
    {"Message_UpdateBadSignature", "the signature is not valid", "la firma no es válida"},
    {"Message_UpdateNothingInstalled", "Nothing was installed.", "No se ha instalado nada."},
    {"Message_UpdateNotAProgram", "%1: not a program for this system.", "%1: no es un programa para este sistema."},
    {"Message_UpdateIndexUnsigned", "The update index (%1) has no valid signature.",
     "El índice de actualización (%1) no tiene una firma válida."},
    {"Message_UpdateIndexInvalid", "Update index not valid: %1", "Índice de actualización no válido: %1"},
    {"Message_UpdateFileNotReplaced", "%1: could not be replaced.", "%1: no se pudo reemplazar."},
    {"Message_UpdateProgramNotReplaced", "Could not replace the program %1", "No se pudo reemplazar el programa %1"},
};
// The array takes its length from the entries, so an id added to MessageIds.h without a text here
// stops the build instead of leaving ownText() to read past the end. The check compares counts and
// not order: with two entries swapped it still holds, and both ids then give the other's text, so
// a new entry has to stand at the same place in the table as its id among the ids. An entry also
// needs its three strings: one left out of the braces becomes a null pointer, and the count stays
// the same.
static_assert(std::size(kOwnTexts) == msg::OwnTextEnd - msg::OwnTextFirst, "one entry per own text id");

} // namespace

// The result points into the static table: it stays valid until the program ends, may be kept and
// must not be freed. A caller has to test it for nullptr before reading a field. Placeholders come
// back unfilled, and both languages use the same ones: Message_WorkbookTaskFailed wants the task
// for %1 and the file for %2, while Message_MapSiteRetrying has %%tiempo%% in the English text
// too. The Spanish strings hold accented letters in plain char arrays, so they have to be decoded
// with the character set the build gives its literals.
const OwnText* ownText(int id)
{
    // The range is half open: msg::OwnTextEnd is one past the last id and has no text. Both tests
    // are needed, because the subtraction below would turn msg::OwnTextFirst - 1 into index -1 and
    // msg::OwnTextEnd into the index just after the last entry, and reading either is undefined
    // behaviour in C++.
    if (id < msg::OwnTextFirst || id >= msg::OwnTextEnd)
        return nullptr;
    // msg::OwnTextFirst gives index 0, Message_JsonLinesCreated, and msg::OwnTextFirst + 6 gives
    // index 6, the seventh entry, Message_PartsSkipped. An entry put in the middle of the table
    // therefore moves the index of those after it, and their ids have to move by the same step.
    // The address of the element is returned, so no string is copied.
    return &kOwnTexts[id - msg::OwnTextFirst];
}

} // namespace phv::language
