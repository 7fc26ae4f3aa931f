/*
 * Keeps the set-aside searches of a project as one JSON array on disk and turns them back into
 * records. Reader and writer build the path through the same function, so they meet in the same
 * file. No file and an empty list are one state: the writer deletes the file for an empty list,
 * and the reader takes an absent file as an empty list without an error. Nothing is cached between
 * calls and a write replaces the whole list, so a caller changing one entry must pass the others
 * along too.
 */
#include "search/SetAsideSearches.h"

#include "common/AtomicFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace phv::search {

QString setAsideFilePath(const QString& projectFolder)
{
    QString folder = projectFolder;
    // "p" and "p/" both give "p/setaside.json". An empty folder gets no slash, because that would
    // turn the relative name into a path at the file system root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("setaside.json");
}

QVector<SetAsideSearch> readSetAsideSearches(const QString& projectFolder, QString* error)
{
    QVector<SetAsideSearch> searches;
    QFile file(setAsideFilePath(projectFolder));
    if (!file.exists())
        return searches;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return searches;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // JSON that fails to parse leaves a null document, which is no array either, so broken text
    // and valid JSON of another shape both end here with the same message.
    if (!document.isArray()) {
        if (error)
            *error = file.fileName() + QStringLiteral(": not a list of searches");
        return searches;
    }
    for (const QJsonValue& value : document.array()) {
        const QJsonObject item = value.toObject();
        // A missing index would read as 0, which is a real position, so entries lacking either
        // number are skipped. An element that is no object becomes an empty one and is dropped the
        // same way.
        if (!item.value(QStringLiteral("keywordIndex")).isDouble() ||
            !item.value(QStringLiteral("localityIndex")).isDouble())
            continue;
        SetAsideSearch search;
        search.keywordIndex = item.value(QStringLiteral("keywordIndex")).toInt();
        search.keyword = item.value(QStringLiteral("keyword")).toString();
        search.localityIndex = item.value(QStringLiteral("localityIndex")).toInt();
        search.search = item.value(QStringLiteral("search")).toString();
        search.address = item.value(QStringLiteral("address")).toString();
        search.title = item.value(QStringLiteral("title")).toString();
        search.pageCopy = item.value(QStringLiteral("pageCopy")).toString();
        if (search.keywordIndex >= 0 && search.localityIndex >= 0)
            searches.append(search);
    }
    return searches;
}

bool writeSetAsideSearches(const QString& projectFolder, const QVector<SetAsideSearch>& searches, QString* error)
{
    const QString path = setAsideFilePath(projectFolder);
    if (searches.isEmpty()) {
        // A file that is already gone counts as success, so clearing the list twice does no harm.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = path + QStringLiteral(": cannot be removed");
        return false;
    }
    QJsonArray list;
    for (const SetAsideSearch& search : searches)
        list.append(QJsonObject{{QStringLiteral("keywordIndex"), search.keywordIndex},
                                {QStringLiteral("keyword"), search.keyword},
                                {QStringLiteral("localityIndex"), search.localityIndex},
                                {QStringLiteral("search"), search.search},
                                {QStringLiteral("address"), search.address},
                                {QStringLiteral("title"), search.title},
                                {QStringLiteral("pageCopy"), search.pageCopy}});
    return writeFileAtomically(path, QJsonDocument(list).toJson(QJsonDocument::Indented), error);
}

} // namespace phv::search
