/*
 * Converts between degrees and Web Mercator pixels at a zoom, and plans the views that cover a box
 * or split a view. Planning is done in pixels: centres go through pixelX() and pixelY(), are moved
 * by cells and come back through viewAtPixel(), which rounds them to millionths of a degree.
 * startViews() lays the first grid, and quarters() refines one view a zoom deeper. Pixel y grows
 * southwards, so the north edge has the smaller y.
 */
#include "geo/MapView.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace phv::geo {
namespace {

constexpr double TileSize = 256.0;
constexpr double MercatorLimit = 85.0511287798066;
// Views are planned as cells this many pixels inside the viewport on each side: neighbouring
// views overlap by twice that, which absorbs rounding each view's centre to 6 decimals (at most
// 1.5 pixels at zoom 21) over every level of a split. See docs/AREAS.md.
constexpr double PlanMarginPx = 32.0;
constexpr int MostStartViews = 4;

// The planned cell of a view: the viewport less the margins (never under half the viewport).
double cellSize(int viewportSize)
{
    // A width of 1000 gives a cell of 936. Below 128 pixels the half takes over: 100 gives 50, not
    // 36.
    return std::max(viewportSize / 2.0, viewportSize - 2 * PlanMarginPx);
}

double worldSize(int zoom)
{
    return TileSize * std::ldexp(1.0, zoom);
}

double pixelX(double lng, int zoom)
{
    return (lng + 180.0) / 360.0 * worldSize(zoom);
}

double pixelY(double lat, int zoom)
{
    // The clamp keeps the logarithm finite: at 90 degrees s would be 1 and the division below
    // would be by zero.
    const double s = std::sin(std::clamp(lat, -MercatorLimit, MercatorLimit) * M_PI / 180.0);
    return (0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI)) * worldSize(zoom);
}

double lngOf(double x, int zoom)
{
    return x / worldSize(zoom) * 360.0 - 180.0;
}

double latOf(double y, int zoom)
{
    const double n = M_PI * (1 - 2 * y / worldSize(zoom));
    // The inverse of pixelY() within the Mercator limit.
    return std::atan(std::sinh(n)) * 180.0 / M_PI;
}

MapView viewAtPixel(double x, double y, int zoom)
{
    const double size = worldSize(zoom);
    // A grid centred on a box near the edge can reach past the world; the clamp brings such
    // centres back onto its border.
    return MapView::at({latOf(std::clamp(y, 0.0, size), zoom), lngOf(std::clamp(x, 0.0, size), zoom)}, zoom);
}

QString sixDecimals(qint64 e6)
{
    // The sign is taken off first because integer division would lose it: -500000 / 1000000 is 0,
    // yet the text must be "-0.500000".
    const qint64 magnitude = e6 < 0 ? -e6 : e6;
    return QStringLiteral("%1%2.%3")
        .arg(e6 < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000000)
        .arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

MapView MapView::at(const GeoPoint& centre, int zoom)
{
    return {std::llround(centre.lat * 1e6), std::llround(centre.lng * 1e6), zoom};
}

QString MapView::id() const
{
    return QStringLiteral("%1@%2,%3").arg(zoom).arg(sixDecimals(latE6), sixDecimals(lngE6));
}

std::optional<MapView> MapView::fromId(const QString& id)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})@(-?)(\\d{1,3})\\.(\\d{6}),(-?)(\\d{1,3})\\.(\\d{6})$"));
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch())
        return std::nullopt;
    const auto e6 = [&](int sign, int whole, int part) {
        // "-3.703790" is read as 3 * 1000000 + 703790 and negated last. Staying in integers gives
        // back exactly the value id() wrote.
        const qint64 value = m.captured(whole).toLongLong() * 1000000 + m.captured(part).toLongLong();
        return m.captured(sign).isEmpty() ? value : -value;
    };
    MapView view{e6(2, 3, 4), e6(5, 6, 7), m.captured(1).toInt()};
    // The pattern lets through up to 999 degrees, so the range is checked here.
    if (std::llabs(view.latE6) > 90000000 || std::llabs(view.lngE6) > 180000000)
        return std::nullopt;
    return view;
}

GeoRect viewRect(const MapView& view, const Viewport& viewport)
{
    const GeoPoint c = view.centre();
    const double x = pixelX(c.lng, view.zoom);
    const double y = pixelY(c.lat, view.zoom);
    const double size = worldSize(view.zoom);
    GeoRect r;
    // Each edge lies half a viewport from the centre and is cut at the border of the world, which
    // keeps west <= east.
    r.west = lngOf(std::max(0.0, x - viewport.width / 2.0), view.zoom);
    r.east = lngOf(std::min(size, x + viewport.width / 2.0), view.zoom);
    r.north = latOf(std::max(0.0, y - viewport.height / 2.0), view.zoom);
    r.south = latOf(std::min(size, y + viewport.height / 2.0), view.zoom);
    return r;
}

QVector<MapView> quarters(const MapView& view, const Viewport& viewport)
{
    const GeoPoint c = view.centre();
    const int z = view.zoom + 1;
    const double x = pixelX(c.lng, z);
    const double y = pixelY(c.lat, z);
    // One zoom deeper the parent's cell is twice as wide, so the new centres lie half a cell to
    // each side. With a width of 1000 they are at 468 and show up to 968 of the parent's 1000: 32
    // pixels short, or 16 at the old zoom.
    const double dx = cellSize(viewport.width) / 2;
    const double dy = cellSize(viewport.height) / 2;
    return {viewAtPixel(x - dx, y - dy, z), viewAtPixel(x + dx, y - dy, z), viewAtPixel(x - dx, y + dy, z),
            viewAtPixel(x + dx, y + dy, z)};
}

QVector<MapView> startViews(const GeoRect& box, const Viewport& viewport, int deepestZoom)
{
    const double cellW = cellSize(viewport.width);
    const double cellH = cellSize(viewport.height);
    const auto cells = [&](int zoom, int* cols, int* rows) {
        const double w = pixelX(box.east, zoom) - pixelX(box.west, zoom);
        const double h = pixelY(box.south, zoom) - pixelY(box.north, zoom);
        *cols = std::max(1, int(std::ceil(w / cellW)));
        *rows = std::max(1, int(std::ceil(h / cellH)));
    };
    // A deepest zoom below the smallest start zoom is raised to it, so the loop runs at least once
    // and sets cols and rows.
    int zoom = std::max(SmallestStartZoom, deepestZoom);
    int cols = 1;
    int rows = 1;
    for (; zoom >= SmallestStartZoom; --zoom) {
        cells(zoom, &cols, &rows);
        // The limit is on the product, so a long box may get 4 x 1 views. At the smallest zoom the
        // grid is taken whatever its size. The product is 64-bit because large grids at deep zooms
        // would overflow an int.
        if (qint64(cols) * rows <= MostStartViews || zoom == SmallestStartZoom)
            break;
    }
    const double cx = (pixelX(box.west, zoom) + pixelX(box.east, zoom)) / 2;
    const double cy = (pixelY(box.north, zoom) + pixelY(box.south, zoom)) / 2;
    // Whole cells usually cover more than the box; centring the grid shares the excess between
    // opposite sides.
    const double left = cx - cols * cellW / 2;
    const double top = cy - rows * cellH / 2;
    QVector<MapView> views;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            views.append(viewAtPixel(left + (col + 0.5) * cellW, top + (row + 0.5) * cellH, zoom));
    return views;
}

QString viewAddress(const QString& mapSite, const QString& keyword, const MapView& view, const QString& languageCode)
{
    return mapSite + QStringLiteral("/maps/search/") + QString::fromLatin1(QUrl::toPercentEncoding(keyword)) +
           QStringLiteral("/@") + sixDecimals(view.latE6) + QLatin1Char(',') + sixDecimals(view.lngE6) +
           QLatin1Char(',') + QString::number(view.zoom) + QStringLiteral("z?hl=") +
           QString::fromLatin1(QUrl::toPercentEncoding(languageCode));
}

} // namespace phv::geo
