#pragma once
// The area of a locality of the country data: a circle around its coordinates whose radius
// grows with the square root of its population, the circle that holds the population at
// 2,000 inhabitants per km², never under 2 km. Madrid (3.3 million) gets 23 km, a town of
// 50,000 2.8 km, a village 2 km.

#include "geo/Area.h"

#include <QString>

namespace phv::geo {

constexpr double SmallestLocalityRadiusKm = 2.0;
constexpr double LocalityDensityPerKm2 = 2000.0;

double localityRadiusKm(qint64 population);
Area localityArea(const GeoPoint& centre, qint64 population);

// The coordinates of a country data line ("locality TAB province TAB region TAB population TAB
// latitude TAB longitude"). False for a line without them (the older four fields) or with
// coordinates that are not numbers on the globe.
bool localityPoint(const QString& dataLine, GeoPoint* point);

} // namespace phv::geo
