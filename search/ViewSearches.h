#pragma once
// A run's searches over the map views of an area (docs/AREAS.md): for each keyword the views
// of geo's walk, depth first, each searched by the caller and then recorded in the project's
// coverage.geojson, written whole after every view. The views done and whether each was
// saturated are the walk's position: a continued run reads them back and goes on with the next
// view, so a crash loses no view and searches none twice (the duplicate keys protect places).
//
// The area a project was started with stays in its folder (area.txt, the area's stored form),
// so that a continued run searches the same area.

#include "geo/CoverageFile.h"
#include "geo/ViewWalk.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace phv::search {

// The project folder's area: its stored text, or the empty text when it has none.
QString readProjectArea(const QString& projectFolder);
bool writeProjectArea(const QString& projectFolder, const QString& areaText, QString* error = nullptr);
QString coverageFilePath(const QString& projectFolder);
// The views of a keyword x locality search made again over the locality's area have a coverage
// file of their own, named by the keyword line and the locality (both counted from 1). A new
// run removes those of the project's earlier runs.
QString localityCoverageFilePath(const QString& projectFolder, int keywordIndex, int localityIndex);
void removeLocalityCoverage(const QString& projectFolder);

struct ViewSearchSettings
{
    geo::Area area;
    geo::Viewport viewport;
    int deepestZoom = geo::DefaultDeepestZoom;
    bool split = true; // off: the start views only, saturated or not
    int resultCap = 120;
    QString coverageFile;
};

// What searching one view gave.
struct ViewResult
{
    int listed = 0;
    int newPlaces = 0;
};

class ViewSearches
{
public:
    explicit ViewSearches(ViewSearchSettings settings);

    // The views done by an earlier run of the project (a missing file: none). False with the
    // reason when the file cannot be read or belongs to another area.
    bool load(QString* error);

    // Answers one view; nothing when the run stopped before the view's end (it is searched
    // again by a continued run).
    using SearchView = std::function<std::optional<ViewResult>(const geo::MapView& view)>;
    using ViewDone = std::function<void(const geo::CoverageEntry& entry)>;
    // Searches the views of `keyword` not done yet. False when the run stopped or the views done
    // do not fit this area's walk (`error` says which).
    bool searchKeyword(const QString& keyword, const SearchView& search, const ViewDone& done,
                       QString* error = nullptr);

    const QVector<geo::CoverageEntry>& views() const { return m_entries; }
    int places() const;
    QStringList stillSaturated() const; // view ids
    const ViewSearchSettings& settings() const { return m_settings; }

private:
    ViewSearchSettings m_settings;
    QVector<geo::CoverageEntry> m_entries; // every keyword's, in the order searched
};

} // namespace phv::search
