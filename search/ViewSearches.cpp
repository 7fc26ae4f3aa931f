#include "search/ViewSearches.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace phv::search {

namespace {

QString areaFilePath(const QString& projectFolder)
{
    return projectFolder + QStringLiteral("area.txt");
}

} // namespace

QString readProjectArea(const QString& projectFolder)
{
    QFile file(areaFilePath(projectFolder));
    if (projectFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool writeProjectArea(const QString& projectFolder, const QString& areaText, QString* error)
{
    return phv::writeFileAtomically(areaFilePath(projectFolder), areaText.toUtf8() + '\n', error);
}

QString coverageFilePath(const QString& projectFolder)
{
    return projectFolder + QStringLiteral("coverage.geojson");
}

QString localityCoverageFilePath(const QString& projectFolder, int keywordIndex, int localityIndex)
{
    return projectFolder + QStringLiteral("coverage-%1-%2.geojson").arg(keywordIndex + 1).arg(localityIndex + 1);
}

void removeLocalityCoverage(const QString& projectFolder)
{
    if (projectFolder.isEmpty())
        return;
    QDir folder(projectFolder);
    for (const QString& name : folder.entryList({QStringLiteral("coverage-*-*.geojson")}, QDir::Files))
        folder.remove(name);
}

ViewSearches::ViewSearches(ViewSearchSettings settings) : m_settings(std::move(settings)) {}

bool ViewSearches::load(QString* error)
{
    m_entries.clear();
    if (!QFile::exists(m_settings.coverageFile))
        return true;
    QString areaText;
    QVector<geo::CoverageEntry> entries;
    if (!geo::readCoverageFile(m_settings.coverageFile, &areaText, &entries, error))
        return false;
    geo::Area saved;
    if (!geo::Area::parse(areaText, &saved) || saved.text() != m_settings.area.text()) {
        if (error)
            *error = m_settings.coverageFile + QStringLiteral(": the views of another area");
        return false;
    }
    m_entries = entries;
    return true;
}

bool ViewSearches::searchKeyword(const QString& keyword, const SearchView& search, const ViewDone& done, QString* error)
{
    geo::ViewWalk walk(m_settings.area, m_settings.viewport, m_settings.deepestZoom);
    QVector<geo::CoverageEntry> earlier;
    for (const geo::CoverageEntry& entry : std::as_const(m_entries))
        if (entry.keyword == keyword)
            earlier.append(entry);
    QVector<geo::WalkStep> steps = geo::walkSteps(earlier);
    // Without splitting a saturated view queued nothing: the replay must not queue its quarters.
    if (!m_settings.split)
        for (geo::WalkStep& step : steps)
            step.answer.saturated = false;
    if (!walk.resume(steps, error))
        return false;
    while (!walk.finished()) {
        const geo::MapView view = walk.next();
        const std::optional<ViewResult> result = search(view);
        if (!result)
            return false;
        geo::CoverageEntry entry;
        entry.view = view;
        entry.keyword = keyword;
        entry.listed = result->listed;
        entry.newPlaces = result->newPlaces;
        entry.saturated = result->listed >= m_settings.resultCap;
        const geo::WalkStep step = walk.record({result->listed, entry.saturated && m_settings.split});
        entry.split = step.split;
        m_entries.append(entry);
        QString writeError;
        if (!geo::writeCoverageFile(m_settings.coverageFile, m_settings.area, m_entries, m_settings.viewport,
                                    &writeError) &&
            error)
            *error = writeError;
        done(entry);
    }
    return true;
}

int ViewSearches::places() const
{
    int count = 0;
    for (const geo::CoverageEntry& entry : m_entries)
        count += entry.newPlaces;
    return count;
}

QStringList ViewSearches::stillSaturated() const
{
    QStringList ids;
    for (const geo::CoverageEntry& entry : m_entries)
        if (entry.saturated && !entry.split)
            ids.append(entry.view.id());
    return ids;
}

} // namespace phv::search
