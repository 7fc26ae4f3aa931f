#pragma once
// Texts of our own that the numbered message table (LanguageTable) has no entry for, in
// English and Spanish. Spanish for the language named "spanish", English for any other.

#include <QString>

namespace phv::own {

enum class Text {
    JsonLinesCreated,
    JsonLinesNotCreated,
    GeoJsonCreated,
    GeoJsonNotCreated,
    SaveJsonLinesTitle, // the title of the save dialog
    SaveGeoJsonTitle,
    // The search run's own texts, the same in every language: the program has always shown
    // them so.
    KeepProjectTitle, // a new run while the project holds data
    KeepProjectQuestion,
    RunEndTitle,     // the box at the end of a run
    SetAsideHeading, // before the searches a run set aside, in that box
};

QString text(Text which, const QString& languageName);

} // namespace phv::own
