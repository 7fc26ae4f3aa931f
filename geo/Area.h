#pragma once
// The part of the map a search is bound to: a box, a circle or polygons (with holes). One value
// answers whether a place lies inside, whether a map view touches it, its bounding box, and a
// text form stored with a project that parse() reads back.
//
// Input forms (parse): "S,W,N,E" (a box), "LAT,LNG,KM" (a circle), a GeoJSON file (Polygon or
// MultiPolygon: bare, as a Feature or in a FeatureCollection), or GeoJSON text starting with
// "{" (the stored form of polygons). Areas do not cross the 180th meridian.

#include "geo/GeoTypes.h"

#include <QString>
#include <QVector>

#include <nlohmann/json_fwd.hpp>

namespace phv::geo {

using Ring = QVector<GeoPoint>; // closed implicitly: the last point joins the first
using Polygon = QVector<Ring>;  // the outer ring first, then its holes

class Area
{
public:
    enum class Kind { None, Box, Circle, Polygons };

    Area() = default; // no area: contains nothing
    static Area box(const GeoRect& rect);
    static Area circle(const GeoPoint& centre, double radiusKm);
    static Area polygons(const QVector<Polygon>& polygons);

    // Reads any input form. On failure returns false, leaves `area` as it was and puts an
    // English text naming the input into `error`.
    static bool parse(const QString& input, Area* area, QString* error = nullptr);

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    bool contains(const GeoPoint& point) const;
    // True when the rectangle and the area share at least one point (borders count).
    bool intersects(const GeoRect& rect) const;
    GeoRect boundingBox() const { return m_bounds; }

    // The stored form: the box and circle as typed ("S,W,N,E", "LAT,LNG,KM"), polygons as a
    // GeoJSON geometry on one line. parse(text()) gives the same area.
    QString text() const;
    // A GeoJSON geometry (a circle as a polygon of 64 sides), for the coverage file.
    nlohmann::json geometry() const;

    GeoPoint centre() const { return m_centre; }
    double radiusKm() const { return m_radiusKm; }
    const QVector<Polygon>& polygonList() const { return m_polygons; }

private:
    Kind m_kind = Kind::None;
    GeoRect m_bounds;
    GeoPoint m_centre;
    double m_radiusKm = 0;
    QVector<Polygon> m_polygons;
};

} // namespace phv::geo
