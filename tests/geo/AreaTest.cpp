/*
 * Checks how text becomes a geographic area and how that area then answers questions about points
 * and rectangles. The input is a typed box or circle, GeoJSON text, or the path of a GeoJSON file
 * written to a temporary folder. Except for the refusal cases, which call the parser directly, the
 * tests get their areas through one helper and then query containment, bounding box, stored text
 * or intersection. Points are written latitude first and rectangles as south, west, north, east,
 * while GeoJSON coordinates put longitude first.
 */
#include "geo/Area.h"

#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using phv::geo::Area;
using phv::geo::GeoPoint;
using phv::geo::GeoRect;

namespace {

// Two squares of 1 degree, the first with a square hole in its middle.
const char* const TwoSquares = R"({"type":"MultiPolygon","coordinates":[
    [[[0,0],[1,0],[1,1],[0,1],[0,0]],[[0.4,0.4],[0.6,0.4],[0.6,0.6],[0.4,0.6],[0.4,0.4]]],
    [[[3,0],[4,0],[4,1],[3,1],[3,0]]]]})";

// An L: the unit square without its north-east quarter (a notch that its bounding box covers).
const char* const LShape = R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,0.5],[0.5,0.5],[0.5,1],[0,1],[0,0]]]})";

// A failed parse is recorded with its input and message, but the area is still returned, so the
// caller runs on and may report follow-up failures. ASSERT_TRUE cannot be used here because it
// needs a function returning void.
Area parsed(const QString& input)
{
    Area area;
    QString error;
    EXPECT_TRUE(Area::parse(input, &area, &error)) << input.toStdString() << ": " << error.toStdString();
    return area;
}

} // namespace

TEST(Area, TypedFormsGiveTheirShapeAndTheirTextBack)
{
    // Four numbers select a box. The blanks around them are accepted but do not come back in
    // text().
    const Area box = parsed(QStringLiteral(" 40.3, -3.8 ,40.5,-3.6 "));
    EXPECT_EQ(box.kind(), Area::Kind::Box);
    EXPECT_EQ(box.text(), QStringLiteral("40.3,-3.8,40.5,-3.6"));
    EXPECT_TRUE(box.contains({40.3, -3.8})); // borders belong to the box
    EXPECT_FALSE(box.contains({40.51, -3.7}));

    // Three numbers select a circle: centre latitude, centre longitude and radius in km.
    const Area circle = parsed(QStringLiteral("40.4168,-3.7038,5"));
    EXPECT_EQ(circle.kind(), Area::Kind::Circle);
    EXPECT_EQ(circle.text(), QStringLiteral("40.4168,-3.7038,5"));
    // 5 km is 0.04497 degrees of latitude; a degree of longitude is shorter by cos(40.4168).
    const GeoRect b = circle.boundingBox();
    EXPECT_NEAR(b.north - 40.4168, 0.044966, 1e-5);
    // Adding 3.7038 subtracts the negative centre longitude, which leaves the half width: 0.044966
    // / 0.7613 is about 0.0591 degrees.
    EXPECT_NEAR(b.east + 3.7038, 0.044966 / std::cos(40.4168 * M_PI / 180), 1e-4);
    // The two points bracket the radius closely: 0.0449 degrees north is about 4.99 km away,
    // 0.0451 about 5.01 km.
    EXPECT_TRUE(circle.contains({40.4168 + 0.0449, -3.7038}));
    EXPECT_FALSE(circle.contains({40.4168 + 0.0451, -3.7038}));
    // The corner of the bounding box is 7 km away.
    EXPECT_FALSE(circle.contains({b.north - 1e-4, b.east - 1e-4}));
}

TEST(Area, BadInputIsRefusedWithItsNameAndTheReason)
{
    QTemporaryDir dir;
    // Writes the content and returns its path, so a broken file can stand in the table as its own
    // input. The files are created while the table is built, and the folder has to live until the
    // loop has read them.
    const auto file = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        phv_test::writeFile(path, content);
        return path;
    };
    // The reason is a fragment the message must contain, not the whole message. In "40,-3,,2" the
    // empty field still counts, so the input is refused for a bad number and not read as the three
    // values of a circle.
    const struct
    {
        QString input;
        const char* reason;
    } cases[] = {
        {QStringLiteral("91,0,92,1"), "latitude 91 is outside -90..90"},
        {QStringLiteral("0,-181,1,2"), "longitude -181 is outside -180..180"},
        {QStringLiteral("41,-3,40,-2"), "its south 41 is north of its north 40"},
        {QStringLiteral("40,-2,41,-3"), "its west -2 is east of its east -3"},
        {QStringLiteral("40,x3,41,2"), "\"x3\" is not a number"},
        {QStringLiteral("40,-3,,2"), "\"\" is not a number"},
        {QStringLiteral("40,-3"), "give S,W,N,E (a box), LAT,LNG,KM (a circle)"},
        {QStringLiteral("40,-3,0"), "the radius must be more than 0 km"},
        {QStringLiteral("95,-3,2"), "latitude 95 is outside -90..90"},
        {dir.filePath(QStringLiteral("missing.geojson")), "cannot read the area file"},
        {dir.path(), "cannot read the area file"},
        {file("point.geojson", R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]}})"),
         "not a polygon (a Point"},
        {file("line.json", R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":)"
                           R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}},{"type":"Feature",)"
                           R"("geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})"),
         "not a polygon (a LineString"},
        {file("none.geojson", R"({"type":"FeatureCollection","features":[]})"), "not a polygon"},
        {file("empty.geojson", R"({"type":"Polygon","coordinates":[]})"), "an empty polygon"},
        {file("flat.geojson", R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,1],[0,0]]]]})"), "an empty polygon"},
        {file("far.geojson", R"({"type":"Polygon","coordinates":[[[0,0],[1,95],[1,0],[0,0]]]})"),
         "latitude 95 is outside -90..90"},
        {file("text.geojson", "not json at all"), "not GeoJSON"},
        {QStringLiteral("   "), "the area is empty"},
    };
    for (const auto& c : cases) {
        // Starts from a valid box, so a parse that changes its output before failing shows up in
        // the text compared at the end of the loop.
        Area area = Area::box({1, 2, 3, 4});
        QString error;
        EXPECT_FALSE(Area::parse(c.input, &area, &error)) << c.input.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        // A blank input has no name to look for. For a long one, only the first 60 characters have
        // to appear in the message.
        if (!c.input.trimmed().isEmpty()) {
            EXPECT_TRUE(error.contains(c.input.trimmed().left(60))) << "names the input: " << error.toStdString();
        }
        EXPECT_EQ(area.text(), QStringLiteral("1,2,3,4")) << "left as it was";
    }
}

TEST(Area, GeoJsonInEveryWrappingHonoursHolesAndEveryPart)
{
    const QByteArray geometry(TwoSquares);
    QTemporaryDir dir;
    const QByteArray wrappings[] = {
        geometry,
        R"({"type":"Feature","properties":{"name":"x"},"geometry":)" + geometry + "}",
        R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":)" + geometry + "}]}",
    };
    for (const QByteArray& content : wrappings) {
        // The suffix in mixed case must be accepted too.
        const QString path = dir.filePath(QStringLiteral("area.GeoJSON"));
        phv_test::writeFile(path, content);
        const Area area = parsed(path);
        ASSERT_EQ(area.kind(), Area::Kind::Polygons);
        // Latitude comes first here: {0.5, 3.5} is the GeoJSON position [3.5, 0.5], inside the
        // second square.
        EXPECT_TRUE(area.contains({0.2, 0.2}));
        EXPECT_FALSE(area.contains({0.5, 0.5})) << "in the hole";
        EXPECT_TRUE(area.contains({0.5, 3.5})) << "the second part";
        EXPECT_FALSE(area.contains({0.5, 2})) << "between the parts";
        const GeoRect b = area.boundingBox();
        // The box spans both parts: west 0 comes from the first square, east 4 from the second.
        EXPECT_EQ(b.west, 0);
        EXPECT_EQ(b.east, 4);
        EXPECT_EQ(b.north, 1);
        // The stored text reads back as the same area.
        const Area again = parsed(area.text());
        EXPECT_EQ(again.text(), area.text());
        EXPECT_FALSE(again.contains({0.5, 0.5}));
        EXPECT_TRUE(again.contains({0.5, 3.5}));
    }
    // Polygons of a collection's features add up.
    const QString two = dir.filePath(QStringLiteral("two.geojson"));
    // These rings do not repeat their first point at the end, unlike those above, and must be
    // accepted all the same.
    phv_test::writeFile(two, R"({"type":"FeatureCollection","features":[
        {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,1]]]}},
        {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[5,5],[6,5],[6,6],[5,6]]]}}]})");
    const Area area = parsed(two);
    EXPECT_TRUE(area.contains({0.5, 0.5}));
    EXPECT_TRUE(area.contains({5.5, 5.5}));
    EXPECT_EQ(area.polygonList().size(), 2);
}

TEST(Area, RectanglesTouchPolygonsOnlyWhereTheyShareAPoint)
{
    const Area holed = parsed(QString::fromLatin1(TwoSquares));
    const Area l = parsed(QString::fromLatin1(LShape));
    // Each case defeats a simpler test. The thin strip has no corner in the area and holds no
    // vertex of it, since the hole's corners lie at 0.4 and 0.6, outside 0.45 to 0.55, so only
    // crossing edges reveal it. The rectangle around everything crosses no edge at all. Sharing a
    // single border point counts as touching.
    const struct
    {
        const Area* area;
        GeoRect rect;
        bool touches;
        const char* why;
    } cases[] = {
        {&holed, {0.45, 0.45, 0.55, 0.55}, false, "inside the hole"},
        {&holed, {0.45, 0.45, 0.65, 0.55}, true, "from the hole over its edge"},
        {&holed, {0.2, 1.5, 0.8, 2.5}, false, "between the parts, inside the bounding box"},
        {&holed, {-1, -1, 2, 5}, true, "around everything"},
        {&holed, {-0.5, 0.45, 1.5, 0.55}, true, "a thin strip across, no corner or vertex inside"},
        {&l, {0.6, 0.6, 0.9, 0.9}, false, "in the notch"},
        {&l, {0.5, 0.5, 0.9, 0.9}, true, "the notch's corner touches"},
        {&l, {1.0, 0.2, 1.2, 0.3}, true, "on the northern border of the western arm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.area->intersects(c.rect), c.touches) << c.why;
}

// A rectangle that holds a point of the area must touch it, or the walk would skip places.
TEST(Area, NoRectangleHoldingAPointOfTheAreaIsMissed)
{
    // The 1500 km circle reaches about 13.5 degrees north of latitude 64, where degrees of
    // longitude shrink quickly, so its outline in degrees is far from a plain ellipse.
    const Area areas[] = {parsed(QStringLiteral("40.4,-3.7,3")), parsed(QStringLiteral("64,20,1500")),
                          parsed(QString::fromLatin1(TwoSquares)), parsed(QString::fromLatin1(LShape))};
    // The fixed seed makes a failure repeatable. The areas share one generator, so adding one or
    // changing the number of draws alters the rectangles of those after it.
    std::mt19937 random(7);
    for (const Area& area : areas) {
        const GeoRect b = area.boundingBox();
        const double height = b.north - b.south;
        const double width = b.east - b.west;
        // The south-west corner may fall up to a quarter of the box's size outside it, so
        // rectangles over the border and clear of the area occur as well.
        std::uniform_real_distribution<double> lat(b.south - height / 4, b.north + height / 4);
        std::uniform_real_distribution<double> lng(b.west - width / 4, b.east + width / 4);
        std::uniform_real_distribution<double> size(0.01, 0.3);
        int touching = 0;
        for (int i = 0; i < 400; ++i) {
            const double s = lat(random);
            const double w = lng(random);
            // Near the large circle the sum can pass the pole, for example 84 + 8 = 92, so north
            // is capped at 90.
            const GeoRect rect{s, w, std::min(90.0, s + height * size(random)), w + width * size(random)};
            bool holds = false;
            // Samples a grid of 21 by 21 points, edges included, and stops at the first one inside
            // the area.
            for (int y = 0; y <= 20 && !holds; ++y)
                for (int x = 0; x <= 20 && !holds; ++x)
                    holds = area.contains({rect.south + (rect.north - rect.south) * y / 20,
                                           rect.west + (rect.east - rect.west) * x / 20});
            // Only a hit is checked. Without one nothing is proved, because the area may pass
            // between the grid points, so intersects() may answer either way.
            if (holds) {
                ++touching;
                EXPECT_TRUE(area.intersects(rect)) << area.text().toStdString() << " " << rect.south << "," << rect.west
                                                   << "," << rect.north << "," << rect.east;
            }
        }
        // Keeps the test from passing emptily when hardly any of the 400 rectangles holds a point
        // of the area.
        EXPECT_GT(touching, 50) << "the rectangles reach the area";
    }
    // A circle's bounding box corner is outside it: a rectangle there does not touch.
    const Area circle = parsed(QStringLiteral("40.4,-3.7,3"));
    // The rectangle's nearest corner is about 3.55 km from the centre, beyond the 3 km radius, so
    // a comparison of bounding boxes alone would wrongly report a touch.
    const GeoRect b = circle.boundingBox();
    EXPECT_FALSE(circle.intersects({b.north - 0.005, b.east - 0.005, b.north, b.east}));
}
