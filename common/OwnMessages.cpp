/*
 * Looks up fixed texts in English or Spanish, with the Text value as the index into a table of
 * pairs.
 */
#include "common/OwnMessages.h"

namespace phv::own {

namespace {

// Both members point to UTF-8 literals, which text decodes with fromUtf8.
struct Pair
{
    const char* english;
    const char* spanish;
};

// In the order of Text.
const Pair kTexts[] = {
    {"JSON Lines file created successfully", "Archivo JSON Lines creado correctamente"},
    {"JSON Lines file could not be created", "No se pudo crear archivo JSON Lines"},
    {"GeoJSON file created successfully", "Archivo GeoJSON creado correctamente"},
    {"GeoJSON file could not be created", "No se pudo crear archivo GeoJSON"},
    {"Save content to JSON Lines file", "Grabar contenido a archivo JSON Lines"},
    {"Save content to GeoJSON file", "Grabar contenido a archivo GeoJSON"},
    {"ATENCIÓN", "ATENCIÓN"},
    {"ACTUALMENTE HAY UN PROYECTO CON DATOS\r\n\r\n¿Quieres continuarlo?\r\n\r\n(Pulsa SI para conservar datos, NO "
     "para eliminar datos anteriores, CANCEL para cancelar operación)",
     "ACTUALMENTE HAY UN PROYECTO CON DATOS\r\n\r\n¿Quieres continuarlo?\r\n\r\n(Pulsa SI para conservar datos, NO "
     "para eliminar datos anteriores, CANCEL para cancelar operación)"},
    {"Info", "Info"},
    {"\r\n\r\nSearches set aside, their result page was not recognised (Continue makes them again):",
     "\r\n\r\nSearches set aside, their result page was not recognised (Continue makes them again):"},
};
// The check holds only while SetAsideHeading is the last value of Text. It compares counts, not
// order: two swapped pairs would still compile and show the wrong texts.
static_assert(sizeof kTexts / sizeof kTexts[0] == int(Text::SetAsideHeading) + 1, "one pair per Text");

} // namespace

QString text(Text which, const QString& languageName)
{
    const Pair& pair = kTexts[int(which)];
    // Blanks around the name and its letter case do not matter, so " Spanish " picks Spanish;
    // other names, such as "french" or an empty one, get English.
    const bool spanish = languageName.trimmed().compare(QLatin1String("spanish"), Qt::CaseInsensitive) == 0;
    return QString::fromUtf8(spanish ? pair.spanish : pair.english);
}

} // namespace phv::own
