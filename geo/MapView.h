#pragma once
// Map views as the map site shows them: Web Mercator with 256-pixel tiles, an integer zoom z
// (the world is 256 * 2^z pixels wide) and the page's CSS viewport of W x H pixels centred on a
// point. A view's centre is kept in millionths of a degree, the 6 decimals of its address, so
// a view read back from its id or its address is the same view. The rules are in docs/AREAS.md.

#include "geo/GeoTypes.h"

#include <QString>
#include <QVector>

#include <optional>

namespace phv::geo {

// The harvest page's CSS viewport in pixels.
struct Viewport
{
    int width = 0;
    int height = 0;
};

struct MapView
{
    qint64 latE6 = 0; // the centre, millionths of a degree
    qint64 lngE6 = 0;
    int zoom = 0;

    // The view at `zoom` centred on `centre`, rounded to 6 decimals.
    static MapView at(const GeoPoint& centre, int zoom);
    GeoPoint centre() const { return {latE6 / 1e6, lngE6 / 1e6}; }

    // "ZOOM@LAT,LNG", e.g. "14@40.416775,-3.703790": keys positions and jobs.
    QString id() const;
    static std::optional<MapView> fromId(const QString& id);

    bool operator==(const MapView& o) const { return latE6 == o.latE6 && lngE6 == o.lngE6 && zoom == o.zoom; }
    bool operator!=(const MapView& o) const { return !(*this == o); }
};

// The smallest zoom a search starts at, the default deepest zoom of a split and the deepest
// a split can go (the planning margins hold up to it).
constexpr int SmallestStartZoom = 3;
constexpr int DefaultDeepestZoom = 20;
constexpr int DeepestZoomLimit = 21;

// What the view shows; cut at the Mercator limit (about 85.05 degrees) and at +-180.
GeoRect viewRect(const MapView& view, const Viewport& viewport);

// A view is planned as its cell: the viewport 32 pixels in on every side, so that views placed
// cell to cell overlap a little and no rounding of their centres leaves a gap between them.

// The four views at zoom + 1 whose cells make up the cell of `view`, in the order NW, NE, SW,
// SE; together they show all of `view` but a 16-pixel border (which its neighbours cover).
QVector<MapView> quarters(const MapView& view, const Viewport& viewport);

// The views a search of `box` starts with: at the largest zoom (from SmallestStartZoom to
// deepestZoom) at which a grid of at most 2 x 2 cells covers the box, the fewest views at that
// zoom, cell to cell and centred on the box; rows north to south, each west to east.
QVector<MapView> startViews(const GeoRect& box, const Viewport& viewport, int deepestZoom = DefaultDeepestZoom);

// "<mapSite>/maps/search/<keyword>/@<lat>,<lng>,<z>z?hl=<languageCode>": the keyword as one
// percent-encoded path segment, the centre with 6 decimals.
QString viewAddress(const QString& mapSite, const QString& keyword, const MapView& view, const QString& languageCode);

} // namespace phv::geo
