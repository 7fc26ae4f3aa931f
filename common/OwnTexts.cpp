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
    {"Message_KeepProjectTitle", "ATENCIÓN", "ATENCIÓN"},
    {"Message_KeepProjectHasData", "ACTUALMENTE HAY UN PROYECTO CON DATOS", "ACTUALMENTE HAY UN PROYECTO CON DATOS"},
    {"Message_KeepProjectQuestion", "¿Quieres continuarlo?", "¿Quieres continuarlo?"},
    {"Message_KeepProjectChoices",
     "(Pulsa SI para conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)",
     "(Pulsa SI para conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)"},
    {"Message_RunEndTitle", "Info", "Info"},
    {"Message_SetAsideHeading", "Searches set aside, their result page was not recognised (Continue makes them again):",
     "Searches set aside, their result page was not recognised (Continue makes them again):"},
    {"Message_ProgressSearches", "search %1 of %2", "búsqueda %1 de %2"},
    {"Message_ProgressTimeLeft", "about %1 min left", "quedan unos %1 min"},
};
static_assert(std::size(kOwnTexts) == msg::OwnTextEnd - msg::OwnTextFirst, "one entry per own text id");

} // namespace

const OwnText* ownText(int id)
{
    if (id < msg::OwnTextFirst || id >= msg::OwnTextEnd)
        return nullptr;
    return &kOwnTexts[id - msg::OwnTextFirst];
}

} // namespace phv::language
