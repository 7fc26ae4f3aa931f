#pragma once
// A point and a latitude/longitude rectangle in decimal degrees (WGS 84). Rectangles never
// cross the 180th meridian: west <= east always.

namespace phv::geo {

struct GeoPoint
{
    double lat = 0;
    double lng = 0;
};

struct GeoRect
{
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;

    // Borders included, so a point on the line between two neighbouring views is in both.
    bool contains(const GeoPoint& p) const
    {
        return p.lat >= south && p.lat <= north && p.lng >= west && p.lng <= east;
    }
    bool intersects(const GeoRect& o) const
    {
        return o.south <= north && o.north >= south && o.west <= east && o.east >= west;
    }
    GeoPoint centre() const { return {(south + north) / 2, (west + east) / 2}; }
};

// Mean earth radius in km, for distances on the sphere.
constexpr double EarthRadiusKm = 6371.0088;

// Great-circle distance in km.
double distanceKm(const GeoPoint& a, const GeoPoint& b);

} // namespace phv::geo
