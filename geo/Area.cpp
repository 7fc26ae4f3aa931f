/*
 * Answers whether points and map rectangles fall in a search area, and writes that area as text or
 * GeoJSON. The factories box, circle and polygons fix the kind and work out the bounds and centre
 * once; the queries then switch on the kind. intersects rejects by the bounds before any exact
 * geometry, and contains does so for polygons. Circles are measured as distances on a sphere,
 * while polygon edges are straight lines in plain latitude and longitude. text() reuses geometry()
 * for polygons, so both share one set of JSON helpers.
 */
#include "geo/Area.h"

#include <QLocale>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace phv::geo {
namespace {

constexpr double toRad = M_PI / 180.0;
constexpr double toDeg = 180.0 / M_PI;

// Even-odd rule over every ring of one polygon, so a point in a hole is outside.
bool insidePolygon(const Polygon& polygon, const GeoPoint& p)
{
    bool inside = false;
    for (const Ring& ring : polygon) {
        // j trails i and starts at the last point, so the closing edge is tested too. An empty
        // ring skips the loop.
        for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const GeoPoint& a = ring[i];
            const GeoPoint& b = ring[j];
            // Counts edges east of p at its latitude. The strict comparison on both ends skips
            // horizontal edges, so the division can't be by zero, and a vertex level with p isn't
            // counted twice where the outline passes through it. In a square from 0 to 10, the
            // point 5,5 flips once at longitude 10 and is inside; a hole from 4 to 6 flips it
            // again, to outside.
            if ((a.lat > p.lat) != (b.lat > p.lat) &&
                p.lng < (b.lng - a.lng) * (p.lat - a.lat) / (b.lat - a.lat) + a.lng)
                inside = !inside;
        }
    }
    return inside;
}

// Taking longitude as x and latitude as y, the result is positive when b lies left of the line
// from o to a, negative when right, and zero when the three are in line.
double cross(const GeoPoint& o, const GeoPoint& a, const GeoPoint& b)
{
    return (a.lng - o.lng) * (b.lat - o.lat) - (a.lat - o.lat) * (b.lng - o.lng);
}

// Only compares ranges, so it is valid only for a p already known to be on the line through a and
// b; segmentsMeet checks for a zero cross product first.
bool onSegment(const GeoPoint& a, const GeoPoint& b, const GeoPoint& p)
{
    return std::min(a.lng, b.lng) <= p.lng && p.lng <= std::max(a.lng, b.lng) && std::min(a.lat, b.lat) <= p.lat &&
           p.lat <= std::max(a.lat, b.lat);
}

// Segments that touch count as crossing.
bool segmentsMeet(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c, const GeoPoint& d)
{
    const double d1 = cross(c, d, a);
    const double d2 = cross(c, d, b);
    const double d3 = cross(a, b, c);
    const double d4 = cross(a, b, d);
    // A true crossing: the ends of each segment lie strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A zero means an end lies on the other segment's line; the range check then tells touching or
    // overlapping segments from ones merely in line.
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

// Three tests cover the ways to meet: a corner in the polygon (rectangle within it), a vertex in
// the rectangle (polygon within it), and crossing edges, as when two bars form a plus sign with no
// corner in each other. A rectangle wholly inside a hole fails all three.
bool polygonMeetsRect(const Polygon& polygon, const GeoRect& r)
{
    // The corners must go round the rectangle in order, because neighbours are joined into sides
    // below; another order would test diagonals.
    const GeoPoint corners[4] = {{r.south, r.west}, {r.south, r.east}, {r.north, r.east}, {r.north, r.west}};
    for (const GeoPoint& corner : corners)
        if (insidePolygon(polygon, corner))
            return true;
    for (const Ring& ring : polygon) {
        for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            if (r.contains(ring[i]))
                return true;
            for (int k = 0; k < 4; ++k)
                if (segmentsMeet(ring[j], ring[i], corners[k], corners[(k + 1) % 4]))
                    return true;
        }
    }
    return false;
}

// The point of a meridian segment (longitude lng, latitudes south..north) nearest to p: the
// distance along a meridian has one minimum, so the unbounded nearest latitude is clamped.
GeoPoint nearestOnMeridian(const GeoPoint& p, double lng, double south, double north)
{
    // The nearest latitude is not p's own: from latitude 60, a meridian 60 degrees away gives
    // atan(tan 60 / 0.5), about 73.9. At 90 degrees or more apart the cosine isn't positive, and
    // the pole on p's side is nearest.
    const double c = std::cos((lng - p.lng) * toRad);
    double lat = c > 0 ? std::atan(std::tan(p.lat * toRad) / c) * toDeg : (p.lat >= 0 ? 90.0 : -90.0);
    return {std::clamp(lat, south, north), lng};
}

// With the centre outside, the nearest point of the rectangle is on its border, so one candidate
// per side is enough.
bool circleMeetsRect(const GeoPoint& centre, double radiusKm, const GeoRect& r)
{
    if (r.contains(centre))
        return true;
    // Along a parallel the nearest point has the nearest longitude.
    const double lng = std::clamp(centre.lng, r.west, r.east);
    const GeoPoint nearest[4] = {{r.south, lng},
                                 {r.north, lng},
                                 nearestOnMeridian(centre, r.west, r.south, r.north),
                                 nearestOnMeridian(centre, r.east, r.south, r.north)};
    for (const GeoPoint& p : nearest)
        if (distanceKm(centre, p) <= radiusKm)
            return true;
    return false;
}

GeoRect circleBounds(const GeoPoint& c, double radiusKm)
{
    const double angle = radiusKm / EarthRadiusKm;
    GeoRect r;
    r.south = std::max(-90.0, c.lat - angle * toDeg);
    r.north = std::min(90.0, c.lat + angle * toDeg);
    // Sine of the half-width in longitude, which grows toward the poles: at latitude 60 a radius
    // of 1 degree spans about 2 degrees of longitude each way. asin needs a value up to 1, so the
    // test below must come first.
    const double s = std::sin(angle) / std::cos(c.lat * toRad);
    if (r.north >= 90.0 || r.south <= -90.0 || s >= 1.0) {
        r.west = -180.0; // a pole inside: every longitude
        r.east = 180.0;
    } else {
        const double dLng = std::asin(s) * toDeg;
        r.west = std::max(-180.0, c.lng - dLng);
        r.east = std::min(180.0, c.lng + dLng);
    }
    return r;
}

// GeoJSON puts longitude first, the reverse of the order in GeoPoint.
nlohmann::json position(const GeoPoint& p)
{
    return nlohmann::json::array({p.lng, p.lat});
}

// GeoJSON wants rings closed explicitly, so the first point is repeated at the end: a box's four
// corners give five positions. An empty ring stays empty, as first() needs an element.
nlohmann::json ringJson(const Ring& ring)
{
    nlohmann::json out = nlohmann::json::array();
    for (const GeoPoint& p : ring)
        out.push_back(position(p));
    if (!ring.isEmpty())
        out.push_back(position(ring.first()));
    return out;
}

nlohmann::json polygonJson(const Polygon& polygon)
{
    nlohmann::json out = nlohmann::json::array();
    for (const Ring& ring : polygon)
        out.push_back(ringJson(ring));
    return out;
}

// A circle's outline: 64 points at the radius, counter-clockwise from the north.
Ring circleRing(const GeoPoint& c, double radiusKm)
{
    const double angle = radiusKm / EarthRadiusKm;
    const double lat1 = c.lat * toRad;
    Ring ring;
    for (int i = 0; i < 64; ++i) {
        // The minus sign turns the walk counter-clockwise, as GeoJSON expects of an outer ring: i
        // = 16 is a bearing of -90 degrees, due west.
        const double bearing = -2 * M_PI * i / 64;
        const double lat2 =
            std::asin(std::sin(lat1) * std::cos(angle) + std::cos(lat1) * std::sin(angle) * std::cos(bearing));
        const double lng2 = c.lng * toRad + std::atan2(std::sin(bearing) * std::sin(angle) * std::cos(lat1),
                                                       std::cos(angle) - std::sin(lat1) * std::sin(lat2));
        ring.append({lat2 * toDeg, std::clamp(lng2 * toDeg, -180.0, 180.0)});
    }
    return ring;
}

} // namespace

// The rectangle serves as its own bounds, so contains and intersects need no further geometry for
// a box.
Area Area::box(const GeoRect& rect)
{
    Area a;
    a.m_kind = Kind::Box;
    a.m_bounds = rect;
    a.m_centre = rect.centre();
    return a;
}

Area Area::circle(const GeoPoint& centre, double radiusKm)
{
    Area a;
    a.m_kind = Kind::Circle;
    a.m_centre = centre;
    a.m_radiusKm = radiusKm;
    a.m_bounds = circleBounds(centre, radiusKm);
    return a;
}

Area Area::polygons(const QVector<Polygon>& polygons)
{
    Area a;
    a.m_kind = Kind::Polygons;
    a.m_polygons = polygons;
    bool first = true;
    for (const Polygon& polygon : polygons) {
        // Only the outer ring counts, since holes lie within it. value(0) gives an empty ring for
        // a polygon without rings, where indexing would be out of range.
        for (const GeoPoint& p : polygon.value(0)) {
            // The first point seeds the bounds; otherwise they would be stretched to include the
            // values of a default GeoRect.
            if (first) {
                a.m_bounds = {p.lat, p.lng, p.lat, p.lng};
                first = false;
            }
            a.m_bounds.south = std::min(a.m_bounds.south, p.lat);
            a.m_bounds.north = std::max(a.m_bounds.north, p.lat);
            a.m_bounds.west = std::min(a.m_bounds.west, p.lng);
            a.m_bounds.east = std::max(a.m_bounds.east, p.lng);
        }
    }
    // The centre of the bounding box, which may lie in a hole or outside the polygons altogether.
    a.m_centre = a.m_bounds.centre();
    return a;
}

bool Area::contains(const GeoPoint& point) const
{
    switch (m_kind) {
    case Kind::None:
        return false;
    case Kind::Box:
        return m_bounds.contains(point);
    case Kind::Circle:
        return distanceKm(m_centre, point) <= m_radiusKm;
    case Kind::Polygons:
        if (!m_bounds.contains(point))
            return false;
        // Polygons are tested one by one, so a point in the hole of one still counts if another
        // covers it.
        return std::any_of(m_polygons.begin(), m_polygons.end(),
                           [&](const Polygon& polygon) { return insidePolygon(polygon, point); });
    }
    return false;
}

bool Area::intersects(const GeoRect& rect) const
{
    // For a box this test is already the whole answer, hence the plain true below.
    if (m_kind == Kind::None || !m_bounds.intersects(rect))
        return false;
    switch (m_kind) {
    case Kind::None:
        return false;
    case Kind::Box:
        return true;
    case Kind::Circle:
        return circleMeetsRect(m_centre, m_radiusKm, rect);
    case Kind::Polygons:
        return std::any_of(m_polygons.begin(), m_polygons.end(),
                           [&](const Polygon& polygon) { return polygonMeetsRect(polygon, rect); });
    }
    return false;
}

QString Area::text() const
{
    // The shortest digits that read back to the same double, with a dot in any locale, so the
    // commas between numbers stay unambiguous.
    const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Box:
        return QStringList{number(m_bounds.south), number(m_bounds.west), number(m_bounds.north), number(m_bounds.east)}
            .join(QLatin1Char(','));
    case Kind::Circle:
        return QStringList{number(m_centre.lat), number(m_centre.lng), number(m_radiusKm)}.join(QLatin1Char(','));
    case Kind::Polygons:
        return QString::fromStdString(geometry().dump());
    }
    return {};
}

nlohmann::json Area::geometry() const
{
    nlohmann::json coordinates = nlohmann::json::array();
    switch (m_kind) {
    case Kind::None:
        return nullptr;
    case Kind::Box: {
        const GeoRect& r = m_bounds;
        coordinates.push_back(ringJson({{r.south, r.west}, {r.south, r.east}, {r.north, r.east}, {r.north, r.west}}));
        return {{"type", "Polygon"}, {"coordinates", coordinates}};
    }
    case Kind::Circle:
        // The 64 sides run slightly inside the true circle, so this outline is only for output;
        // contains uses the distance, and text() keeps the exact centre and radius.
        coordinates.push_back(ringJson(circleRing(m_centre, m_radiusKm)));
        return {{"type", "Polygon"}, {"coordinates", coordinates}};
    case Kind::Polygons:
        // A single polygon is written as the simpler type; any other number, even none, becomes a
        // MultiPolygon.
        if (m_polygons.size() == 1)
            return {{"type", "Polygon"}, {"coordinates", polygonJson(m_polygons.first())}};
        for (const Polygon& polygon : m_polygons)
            coordinates.push_back(polygonJson(polygon));
        return {{"type", "MultiPolygon"}, {"coordinates", coordinates}};
    }
    return nullptr;
}

} // namespace phv::geo
