#include "geo/GeoTypes.h"

#include <algorithm>
#include <cmath>

namespace phv::geo {

double distanceKm(const GeoPoint& a, const GeoPoint& b)
{
    // Haversine: exact on the sphere and well-conditioned for the short distances that matter.
    constexpr double toRad = M_PI / 180.0;
    const double dLat = (b.lat - a.lat) * toRad;
    const double dLng = (b.lng - a.lng) * toRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.lat * toRad) * std::cos(b.lat * toRad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * EarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace phv::geo
