/*
 * Draws an area's outline, the searched views and the place dots into a plane refitted to the data
 * at each drawing. The screen and image export share draw(), which asks planeFor() for the scale
 * and offsets and then places points through Plane::at(). No fit is cached, so the methods that
 * change m_data just request a repaint, and a new place outside the old extent shrinks what was
 * there. pixelOf() repeats the same fit, so it matches an image of equal size drawn from the same
 * data.
 */
#include "app/CoverageMap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace phv::ui {
namespace {

constexpr double Pi = 3.14159265358979323846;
const QColor kBackground(250, 250, 246);
const QColor kViewOutline(90, 110, 160, 140);
const QColor kSaturatedOutline(200, 120, 0);
const QColor kAreaOutline(200, 0, 0);
const QColor kPlace(20, 20, 20);

// Web Mercator's y of a latitude, in degrees of longitude so both axes share one scale.
double mercatorY(double lat)
{
    // Mercator's y grows without bound towards the poles; the clamp keeps it finite and stops it
    // just short of 180. Latitude 60 gives ln(tan 75°), about 1.317, or 75.5 in degrees.
    const double clamped = std::clamp(lat, -85.05, 85.05) * Pi / 180;
    return std::log(std::tan(Pi / 4 + clamped / 2)) * 180 / Pi;
}

// A linear map from longitude and Mercator y to pixels. With west 5, scale 2 and left 10,
// longitude 8 lands at x = 10 + 3 * 2 = 16.
struct Plane
{
    double west = 0, east = 1, south = 0, north = 1; // x in degrees, y in Mercator degrees
    double scale = 1, left = 0, top = 0;

    QPointF at(const geo::GeoPoint& p) const
    {
        // Pixel y grows downwards and latitude upwards, so y is measured from the north edge.
        return {left + (p.lng - west) * scale, top + (north - mercatorY(p.lat)) * scale};
    }
};

// Fits everything drawn into `size` with a small margin, keeping the map's proportions.
Plane planeFor(const CoverageData& data, const QSize& size)
{
    bool any = false;
    double w = 0, e = 0, s = 0, n = 0;
    const auto take = [&](double lng, double lat) {
        const double y = mercatorY(lat);
        // The first point sets all four edges; otherwise the starting zeros would stretch the
        // extent to longitude and latitude 0.
        if (!any) {
            w = e = lng;
            s = n = y;
            any = true;
        }
        w = std::min(w, lng), e = std::max(e, lng), s = std::min(s, y), n = std::max(n, y);
    };
    if (!data.area.isNone()) {
        const geo::GeoRect b = data.area.boundingBox();
        take(b.west, b.south), take(b.east, b.north);
    }
    for (const CoverageCell& cell : data.views)
        take(cell.rect.west, cell.rect.south), take(cell.rect.east, cell.rect.north);
    for (const geo::GeoPoint& p : data.places)
        take(p.lng, p.lat);
    Plane plane;
    // With nothing to fit, the default plane still gives finite pixels.
    if (!any)
        return plane;
    // A single point, or points in one line, has a zero span; the floor keeps the divisions below
    // finite.
    const double spanX = std::max(e - w, 1e-9), spanY = std::max(n - s, 1e-9);
    const double margin = 0.04 * std::min(size.width(), size.height());
    const double width = std::max(1.0, size.width() - 2 * margin), height = std::max(1.0, size.height() - 2 * margin);
    plane.west = w, plane.east = e, plane.south = s, plane.north = n;
    // The smaller scale lets both spans fit. In 640 by 640 the margin is 25.6 and 588.8 remains;
    // spans of 2 by 1 give scale 294.4, left 25.6 and top 172.8.
    plane.scale = std::min(width / spanX, height / spanY);
    plane.left = (size.width() - spanX * plane.scale) / 2;
    plane.top = (size.height() - spanY * plane.scale) / 2;
    return plane;
}

QPolygonF ringPolygon(const geo::Ring& ring, const Plane& plane)
{
    QPolygonF polygon;
    for (const geo::GeoPoint& p : ring)
        polygon << plane.at(p);
    // addPolygon() leaves a path open, so the first point is repeated to draw the closing edge.
    if (!polygon.isEmpty())
        polygon << polygon.first();
    return polygon;
}

QPainterPath areaOutline(const geo::Area& area, const Plane& plane)
{
    QPainterPath path;
    switch (area.kind()) {
    case geo::Area::Kind::None:
        break;
    case geo::Area::Kind::Box: {
        const geo::GeoRect b = area.boundingBox();
        // Points are given latitude first, then longitude.
        path.addPolygon(
            ringPolygon({{b.south, b.west}, {b.south, b.east}, {b.north, b.east}, {b.north, b.west}}, plane));
        break;
    }
    case geo::Area::Kind::Circle: {
        // The circle on the sphere, as 128 points at its radius.
        const geo::GeoPoint c = area.centre();
        // Radius over Earth's radius is the angle at the centre in radians: a hundredth of Earth's
        // radius gives 0.01.
        const double d = area.radiusKm() / geo::EarthRadiusKm, lat1 = c.lat * Pi / 180, lng1 = c.lng * Pi / 180;
        geo::Ring ring;
        for (int i = 0; i < 128; ++i) {
            // Bearings run clockwise from north in steps of 2.8125 degrees, so point 32 lies due
            // east.
            const double bearing = 2 * Pi * i / 128;
            const double lat2 =
                std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(bearing));
            const double lng2 = lng1 + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat1),
                                                  std::cos(d) - std::sin(lat1) * std::sin(lat2));
            ring.append({lat2 * 180 / Pi, lng2 * 180 / Pi});
        }
        path.addPolygon(ringPolygon(ring, plane));
        break;
    }
    case geo::Area::Kind::Polygons:
        for (const geo::Polygon& polygon : area.polygonList())
            for (const geo::Ring& ring : polygon)
                path.addPolygon(ringPolygon(ring, plane));
        break;
    }
    return path;
}

} // namespace

CoverageMap::CoverageMap(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CoverageMap"));
    setMinimumSize(200, 200);
}

void CoverageMap::setData(const CoverageData& data)
{
    // This replaces the places too, unlike loadCoverageFile().
    m_data = data;
    update();
}

bool CoverageMap::loadCoverageFile(const QString& path, QString* error)
{
    // A failed read leaves m_data as it was, so the map on screen stays and needs no repaint.
    if (!readCoverageMap(path, &m_data, error))
        return false;
    update();
    return true;
}

void CoverageMap::addPlace(const geo::GeoPoint& place)
{
    m_data.places.append(place);
    // update() only schedules painting, so a burst of places can end in one repaint.
    update();
}

void CoverageMap::clearPlaces()
{
    m_data.places.clear();
    update();
}

// The result holds for the current data and this size; a later place or view can move the same
// point.
QPointF CoverageMap::pixelOf(const geo::GeoPoint& point, const QSize& size) const
{
    return planeFor(m_data, size).at(point);
}

QImage CoverageMap::image(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    draw(painter, size);
    return image;
}

bool CoverageMap::savePng(const QString& path) const
{
    // A widget without a usable size yet is saved at its size hint, 640 by 640.
    return image(size().isEmpty() ? sizeHint() : size()).save(path, "PNG");
}

void CoverageMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, size());
}

void CoverageMap::draw(QPainter& painter, const QSize& size) const
{
    // A new QImage has undefined pixels, so the background must cover the whole size first.
    painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    const Plane plane = planeFor(m_data, size);
    // Starting at 1 avoids a division by zero when no view listed a place.
    int most = 1;
    for (const CoverageCell& cell : m_data.views)
        most = std::max(most, cell.listed);
    // Views first, the more a view listed the darker; deeper views are drawn later, on top.
    for (const CoverageCell& cell : m_data.views) {
        const QRectF rect(plane.at({cell.rect.north, cell.rect.west}), plane.at({cell.rect.south, cell.rect.east}));
        painter.setPen(QPen(cell.saturated ? kSaturatedOutline : kViewOutline, 1));
        // Opacity runs from 20 to 170 of 255 in whole numbers: 5 listed where the most is 20 gives
        // 20 + 750 / 20 = 57.
        painter.setBrush(QColor(40, 90, 200, 20 + 150 * cell.listed / most));
        painter.drawRect(rect);
    }
    // The outline is stroked without a fill, which would hide the views under it.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kAreaOutline, 2));
    painter.drawPath(areaOutline(m_data.area, plane));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlace);
    // Dots keep a radius of 2.5 pixels at every scale and come last, above views and outline.
    for (const geo::GeoPoint& p : m_data.places)
        painter.drawEllipse(plane.at(p), 2.5, 2.5);
}

} // namespace phv::ui
