#include "geo/CoverageFile.h"

#include "common/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace phv::geo {
namespace {

using nlohmann::json;

// Seven decimals (about a centimetre) keep the file short without moving an outline.
double rounded(double degrees)
{
    return std::round(degrees * 1e7) / 1e7;
}

json rectangle(const GeoRect& r)
{
    const double s = rounded(r.south), w = rounded(r.west), n = rounded(r.north), e = rounded(r.east);
    const json ring = json::array(
        {json::array({w, s}), json::array({e, s}), json::array({e, n}), json::array({w, n}), json::array({w, s})});
    return {{"type", "Polygon"}, {"coordinates", json::array({ring})}};
}

} // namespace

QByteArray coverageDocument(const Area& area, const QVector<CoverageEntry>& views, const Viewport& viewport)
{
    json features = json::array();
    features.push_back({{"type", "Feature"},
                        {"properties", {{"kind", "area"}, {"area", area.text().toStdString()}}},
                        {"geometry", area.geometry()}});
    for (const CoverageEntry& entry : views) {
        features.push_back({{"type", "Feature"},
                            {"properties",
                             {{"kind", "view"},
                              {"view", entry.view.id().toStdString()},
                              {"keyword", entry.keyword.toStdString()},
                              {"zoom", entry.view.zoom},
                              {"listed", entry.listed},
                              {"new", entry.newPlaces},
                              {"saturated", entry.saturated},
                              {"split", entry.split}}},
                            {"geometry", rectangle(viewRect(entry.view, viewport))}});
    }
    const json document{{"type", "FeatureCollection"}, {"features", features}};
    return QByteArray::fromStdString(document.dump(1) + "\n");
}

bool writeCoverageFile(const QString& path, const Area& area, const QVector<CoverageEntry>& views,
                       const Viewport& viewport, QString* error)
{
    return writeFileAtomically(path, coverageDocument(area, views, viewport), error);
}

} // namespace phv::geo
