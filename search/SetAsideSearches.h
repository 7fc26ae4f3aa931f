#pragma once
// The searches a run set aside because no one recognised their result page. They are kept in
// "setaside.json" in the project folder (the data file keeps its members as they are), so a
// continued run makes them again; a search made again with a recognised page leaves the list.

#include <QString>
#include <QVector>

namespace phv::search {

struct SetAsideSearch
{
    int keywordIndex = 0;
    QString keyword; // the keyword line, to find it again should the lines have moved
    int localityIndex = 0;
    QString search;  // keyword + locality, as shown
    QString address; // the page nobody recognised, its title and where its copy was saved
    QString title;
    QString pageCopy;

    // The same search (keyword line and locality), whatever its page said.
    bool sameSearch(const SetAsideSearch& other) const
    {
        return keywordIndex == other.keywordIndex && localityIndex == other.localityIndex && keyword == other.keyword;
    }
};

QString setAsideFilePath(const QString& projectFolder);

// The list of the project folder; empty when there is none. A file that cannot be read or
// parsed gives an empty list and the reason in `error`.
QVector<SetAsideSearch> readSetAsideSearches(const QString& projectFolder, QString* error = nullptr);

// Replaces the list (atomically); an empty list removes the file.
bool writeSetAsideSearches(const QString& projectFolder, const QVector<SetAsideSearch>& searches,
                           QString* error = nullptr);

} // namespace phv::search
