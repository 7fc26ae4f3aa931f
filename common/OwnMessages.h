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
};

QString text(Text which, const QString& languageName);

} // namespace phv::own
