/*
 * Sizes a circle for a place from its population and reads a place's coordinates from a
 * tab-separated line.
 */
#include "geo/LocalityArea.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace phv::geo {

double localityRadiusKm(qint64 population)
{
    const double people = double(std::max<qint64>(0, population));
    // 100,000 people give sqrt(100000 / 6283) = 3.99 km; below about 25,100 the minimum applies.
    return std::max(SmallestLocalityRadiusKm, std::sqrt(people / (M_PI * LocalityDensityPerKm2)));
}

Area localityArea(const GeoPoint& centre, qint64 population)
{
    return Area::circle(centre, localityRadiusKm(population));
}

bool localityPoint(const QString& dataLine, GeoPoint* point)
{
    const QStringList fields = dataLine.split(QLatin1Char('\t'));
    if (fields.size() < 6)
        return false;
    bool latOk = false;
    bool lngOk = false;
    const GeoPoint p{fields.at(4).trimmed().toDouble(&latOk), fields.at(5).trimmed().toDouble(&lngOk)};
    // Written as negated `<=` tests so that a NaN is refused too.
    if (!latOk || !lngOk || !(std::fabs(p.lat) <= 90.0) || !(std::fabs(p.lng) <= 180.0))
        return false;
    *point = p;
    return true;
}

} // namespace phv::geo
