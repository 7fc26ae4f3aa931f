#pragma once
// The map site's interface languages the user can search in.

#include <QString>
#include <QStringList>

namespace phv::search {

struct MapSiteLanguage
{
    QString name;
    QString code;      // the "hl=" value
    QString connector; // trimmed; may be empty (the query then holds two blanks in a row)
};

// The 63 entries as stored: name + "|" + code + "|" + connector.
QStringList mapSiteLanguageEntries();
int mapSiteLanguageCount();
// An index outside the list gives the first entry.
MapSiteLanguage mapSiteLanguage(int index);

} // namespace phv::search
