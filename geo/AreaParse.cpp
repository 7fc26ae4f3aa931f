// Reading an area from what the user typed, a GeoJSON file or the stored text.
#include "geo/Area.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>

namespace phv::geo {
namespace {

using nlohmann::json;

// Collects the first failure; `subject` names the input in every message.
struct Reader
{
    QString subject;
    // May be null when the caller wants only the verdict; fail() then drops the text.
    QString* error = nullptr;

    // The result is false in every case, so a caller can return it directly or put it after `||`
    // as the last term of a check.
    bool fail(const QString& text) const
    {
        if (error)
            *error = subject + QStringLiteral(": ") + text;
        return false;
    }

    bool checkLatitude(double lat) const
    {
        // Both poles pass. The comparison asks for `<=` rather than refusing `>`, so a NaN fails
        // it too.
        return std::fabs(lat) <= 90.0 ||
               fail(QStringLiteral("latitude %1 is outside -90..90").arg(lat, 0, 'g', QLocale::FloatingPointShortest));
    }
    bool checkLongitude(double lng) const
    {
        return std::fabs(lng) <= 180.0 || fail(QStringLiteral("longitude %1 is outside -180..180")
                                                   .arg(lng, 0, 'g', QLocale::FloatingPointShortest));
    }
};

QString quoted(const QString& text)
{
    // Up to 80 characters are shown whole; a longer text keeps its first 77 and gets three dots,
    // which makes 80 again.
    const QString shown = text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool parseNumbers(const QString& input, Area* area, const Reader& r)
{
    // split() keeps empty fields, so "1,2,3," has four of them. It passes the count below as a box
    // and fails at its empty last number.
    const QStringList fields = input.split(QLatin1Char(','));
    if (fields.size() != 3 && fields.size() != 4)
        return r.fail(QStringLiteral("give S,W,N,E (a box), LAT,LNG,KM (a circle) or a GeoJSON file"));
    QVector<double> v;
    for (const QString& field : fields) {
        bool ok = false;
        const double value = field.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return r.fail(QStringLiteral("\"%1\" is not a number").arg(field.trimmed()));
        v.append(value);
    }
    // The number of fields alone decides the form: "40.4,-3.7,5" is a circle of 5 km around
    // latitude 40.4, longitude -3.7, and a fourth number makes it a box.
    if (v.size() == 3) {
        if (!r.checkLatitude(v[0]) || !r.checkLongitude(v[1]))
            return false;
        if (!(v[2] > 0))
            return r.fail(QStringLiteral("the radius must be more than 0 km"));
        *area = Area::circle({v[0], v[1]}, v[2]);
        return true;
    }
    const GeoRect box{v[0], v[1], v[2], v[3]};
    // The first bad border ends the chain, so the message is about that one.
    if (!r.checkLatitude(box.south) || !r.checkLongitude(box.west) || !r.checkLatitude(box.north) ||
        !r.checkLongitude(box.east))
        return false;
    // Equal values pass, here and for west and east. The messages repeat the fields as typed, not
    // the parsed numbers.
    if (box.south > box.north)
        return r.fail(
            QStringLiteral("its south %1 is north of its north %2").arg(fields[0].trimmed(), fields[2].trimmed()));
    // Keeps the west <= east rule of GeoRect: "10,170,20,-170" is refused, although on a globe it
    // would be a strip 20 degrees wide.
    if (box.west > box.east)
        return r.fail(QStringLiteral("its west %1 is east of its east %2 (an area cannot cross the 180th meridian)")
                          .arg(fields[1].trimmed(), fields[3].trimmed()));
    *area = Area::box(box);
    return true;
}

bool readRing(const json& value, Ring* ring, const Reader& r)
{
    if (!value.is_array())
        return r.fail(QStringLiteral("a ring is not a list of positions"));
    for (const json& position : value) {
        // Values after the first two, such as an altitude, are accepted and ignored.
        if (!position.is_array() || position.size() < 2 || !position[0].is_number() || !position[1].is_number())
            return r.fail(QStringLiteral("a position is not [longitude, latitude]"));
        // GeoJSON puts the longitude first and GeoPoint the latitude, so [-3.7, 40.4] becomes lat
        // 40.4, lng -3.7.
        const GeoPoint p{position[1].get<double>(), position[0].get<double>()};
        if (!r.checkLatitude(p.lat) || !r.checkLongitude(p.lng))
            return false;
        ring->append(p);
    }
    // GeoJSON repeats the first position at the end; the ring closes itself.
    if (ring->size() > 1 && ring->first().lat == ring->last().lat && ring->first().lng == ring->last().lng)
        ring->removeLast();
    // Counted after the closing position is gone: A,B,C,A leaves three points and passes, A,B,A
    // leaves two and fails.
    if (ring->size() < 3)
        return r.fail(QStringLiteral("an empty polygon (a ring of fewer than 3 points)"));
    return true;
}

// Adds one polygon to `out`, and only once all its rings are read. It appends instead of
// replacing, so the polygons of several features gather in one list.
bool readPolygon(const json& coordinates, QVector<Polygon>* out, const Reader& r)
{
    if (!coordinates.is_array() || coordinates.empty())
        return r.fail(QStringLiteral("an empty polygon"));
    Polygon polygon;
    for (const json& ringValue : coordinates) {
        Ring ring;
        if (!readRing(ringValue, &ring, r))
            return false;
        polygon.append(ring);
    }
    out->append(polygon);
    return true;
}

bool readGeometry(const json& geometry, QVector<Polygon>* out, const Reader& r)
{
    // Features without a geometry arrive here as a JSON null, as does a geometry that is null in
    // the file.
    if (!geometry.is_object())
        return r.fail(QStringLiteral("not a polygon (a feature without a geometry)"));
    const std::string type = geometry.value("type", std::string());
    const json coordinates = geometry.value("coordinates", json());
    if (type == "Polygon")
        return readPolygon(coordinates, out, r);
    if (type == "MultiPolygon") {
        if (!coordinates.is_array() || coordinates.empty())
            return r.fail(QStringLiteral("an empty polygon"));
        // One bad polygon fails the whole geometry; the ones before it stay in `out`, which the
        // caller then discards.
        for (const json& polygon : coordinates)
            if (!readPolygon(polygon, out, r))
                return false;
        return true;
    }
    return r.fail(QStringLiteral("not a polygon (a %1, where a Polygon or MultiPolygon is needed)")
                      .arg(type.empty() ? QStringLiteral("geometry without a type") : QString::fromStdString(type)));
}

bool parseGeoJson(const QByteArray& text, Area* area, const Reader& r)
{
    // The final false turns parse exceptions off: malformed text gives a discarded value, which
    // the next line tests.
    const json root = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return r.fail(QStringLiteral("not GeoJSON (not a JSON object)"));
    QVector<Polygon> polygons;
    const std::string type = root.value("type", std::string());
    // The root may be a collection, a single feature or a bare geometry. Any other type falls to
    // readGeometry(), whose message names it.
    if (type == "FeatureCollection") {
        // A missing member becomes null, which is not an array, so it gets the same message as an
        // empty list.
        const json features = root.value("features", json());
        if (!features.is_array() || features.empty())
            return r.fail(QStringLiteral("not a polygon (a FeatureCollection without features)"));
        // value() throws on anything but an object, so a feature of another kind is passed on as
        // null for readGeometry() to refuse.
        for (const json& feature : features)
            if (!readGeometry(feature.is_object() ? feature.value("geometry", json()) : json(), &polygons, r))
                return false;
    } else if (type == "Feature") {
        if (!readGeometry(root.value("geometry", json()), &polygons, r))
            return false;
    } else if (!readGeometry(root, &polygons, r)) {
        return false;
    }
    *area = Area::polygons(polygons);
    return true;
}

// An existing file wins even if its name reads like numbers, such as "1,2,3". The endings and the
// missing comma catch names of files that do not exist, so the user hears about an unreadable file
// and not about bad numbers.
bool looksLikeFile(const QString& input)
{
    const QString lower = input.toLower();
    return QFileInfo(input).isFile() || lower.endsWith(QStringLiteral(".geojson")) ||
           lower.endsWith(QStringLiteral(".json")) || !input.contains(QLatin1Char(','));
}

} // namespace

// Tries JSON text first, then a file, then numbers. The result is built in `parsed` and copied at
// the end, so a failure leaves the caller's area as it was. `area` must not be null; `error` may
// be.
bool Area::parse(const QString& input, Area* area, QString* error)
{
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("the area is empty");
        return false;
    }
    Area parsed;
    // Must come before the file test, since JSON text without a comma would otherwise be taken for
    // a file name.
    if (text.startsWith(QLatin1Char('{'))) {
        if (!parseGeoJson(text.toUtf8(), &parsed, {QStringLiteral("area ") + quoted(text), error}))
            return false;
    } else if (looksLikeFile(text)) {
        const Reader r{QStringLiteral("area file ") + quoted(text), error};
        QFile file(text);
        // A folder is caught before open() is called, so errorString() would have no reason to
        // give; the message says "a folder" instead.
        if (QFileInfo(text).isDir() || !file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read the area file %1: %2")
                             .arg(quoted(text), file.isOpen() || QFileInfo(text).isDir() ? QStringLiteral("a folder")
                                                                                         : file.errorString());
            return false;
        }
        if (!parseGeoJson(file.readAll(), &parsed, r))
            return false;
    } else if (!parseNumbers(text, &parsed, {QStringLiteral("area ") + quoted(text), error})) {
        return false;
    }
    *area = parsed;
    return true;
}

} // namespace phv::geo
