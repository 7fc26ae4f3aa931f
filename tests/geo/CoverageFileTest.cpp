/*
 * Checks that a search's coverage survives as a GeoJSON file: one feature for the area, then one
 * for each searched view. The first test writes two hand-made entries and looks at the raw JSON,
 * so it pins the stored format itself. The second runs a view walk for nine steps, writes and
 * reads them, and replays them into a new walk, which must be left with the same views pending.
 * The reader does not return the page size, so the resumed walk must be given the one the first
 * walk used.
 */
#include "geo/CoverageFile.h"

#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using phv::geo::Area;
using phv::geo::CoverageEntry;
using phv::geo::MapView;

TEST(CoverageFile, AreaThenOneFeaturePerViewWithItsOwnRectangle)
{
    const phv::geo::Viewport page{1280, 800};
    const Area area = Area::circle({40.4168, -3.7038}, 2);
    const MapView parent = MapView::at({40.4168, -3.7038}, 14);
    const QVector<MapView> quarter = phv::geo::quarters(parent, page);
    // After the keyword come listed, new, saturated and split, in that order.
    const QVector<CoverageEntry> views = {{parent, QStringLiteral("pizzería"), 20, 20, true, true},
                                          {quarter[0], QStringLiteral("pizzería"), 7, 2, false, false}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coverage.geojson"));
    // The path already holds text that is not JSON, so the parse below passes only if the writer
    // replaces the content instead of adding to it or leaving it.
    phv_test::writeFile(path, "old");
    QString error;
    ASSERT_TRUE(phv::geo::writeCoverageFile(path, area, views, page, &error)) << error.toStdString();

    const nlohmann::json doc = nlohmann::json::parse(phv_test::readFile(path).toStdString());
    EXPECT_EQ(doc["type"], "FeatureCollection");
    ASSERT_EQ(doc["features"].size(), 3u);
    const nlohmann::json& areaFeature = doc["features"][0];
    EXPECT_EQ(areaFeature["properties"]["kind"], "area");
    Area stored;
    ASSERT_TRUE(Area::parse(QString::fromStdString(areaFeature["properties"]["area"].get<std::string>()), &stored));
    EXPECT_EQ(stored.text(), area.text());
    EXPECT_EQ(areaFeature["geometry"]["type"], "Polygon");
    EXPECT_EQ(areaFeature["geometry"]["coordinates"][0].size(), 65u) << "the circle's outline, closed";

    const nlohmann::json& first = doc["features"][2];
    // Comparing the whole object makes an extra or missing property fail too. Zoom 15 is the
    // parent's 14 plus one.
    EXPECT_EQ(first["properties"], (nlohmann::json{{"kind", "view"},
                                                   {"view", quarter[0].id().toStdString()},
                                                   {"keyword", "pizzería"},
                                                   {"zoom", 15},
                                                   {"listed", 7},
                                                   {"new", 2},
                                                   {"saturated", false},
                                                   {"split", false}}));
    EXPECT_EQ(doc["features"][1]["properties"]["saturated"], true);
    // The view's whole rectangle, not cut to the area: west, south first, closed.
    const phv::geo::GeoRect r = phv::geo::viewRect(quarter[0], page);
    const nlohmann::json& ring = first["geometry"]["coordinates"][0];
    ASSERT_EQ(ring.size(), 5u);
    // GeoJSON puts longitude before latitude. Corners 0 and 2 are opposite each other, so together
    // they fix all four sides.
    EXPECT_NEAR(ring[0][0].get<double>(), r.west, 1e-7);
    EXPECT_NEAR(ring[0][1].get<double>(), r.south, 1e-7);
    EXPECT_NEAR(ring[2][0].get<double>(), r.east, 1e-7);
    EXPECT_NEAR(ring[2][1].get<double>(), r.north, 1e-7);
    EXPECT_EQ(ring[4], ring[0]);
    // The quarter's north-west corner is roughly 4.5 km west and 2.8 km north of the centre, well
    // past the 2 km radius, so a rectangle cut to the area could not match above.
    EXPECT_FALSE(area.contains({r.north, r.west})) << "the outline reaches past the area";

    // A folder that is not there: refused with the reason, nothing written.
    const QString missing = dir.filePath(QStringLiteral("none/coverage.geojson"));
    EXPECT_FALSE(phv::geo::writeCoverageFile(missing, area, views, page, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A walk stopped halfway goes on from its coverage file alone.
TEST(CoverageFile, ReadBackItResumesTheWalk)
{
    const phv::geo::Viewport page{1280, 800};
    const Area area = Area::circle({40.4168, -3.7038}, 4);
    // Places on a line through the centre: the views over it saturate.
    QVector<phv::geo::GeoPoint> places;
    // The line runs 0.015 degrees north and south and 0.03 east and west, about 3 km each way, so
    // it stays inside the 4 km circle.
    for (int i = 0; i < 300; ++i)
        places.append({40.4168 + (i - 150) * 0.0001, -3.7038 + (i - 150) * 0.0002});
    // Imitates a result list capped at 20. Exactly 20 inside also counts as saturated, since a
    // full list cannot show whether more places exist.
    const auto search = [&](const MapView& view) {
        int inside = 0;
        for (const phv::geo::GeoPoint& p : places)
            inside += phv::geo::viewRect(view, page).contains(p);
        return phv::geo::ViewAnswer{std::min(inside, 20), inside >= 20};
    };
    phv::geo::ViewWalk first(area, page);
    QVector<CoverageEntry> entries;
    for (int i = 0; i < 9; ++i) {
        const phv::geo::WalkStep step = first.record(search(first.next()));
        entries.append({step.view, QStringLiteral("bares"), step.answer.listed, 1, step.answer.saturated, step.split});
    }
    ASSERT_FALSE(first.finished());
    ASSERT_TRUE(entries[0].split) << "the walk has quarters queued to replay";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coverage.geojson"));
    ASSERT_TRUE(phv::geo::writeCoverageFile(path, area, entries, page));

    QString areaText;
    QVector<CoverageEntry> read;
    QString error;
    ASSERT_TRUE(phv::geo::readCoverageFile(path, &areaText, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), entries.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].view, entries[i].view);
        EXPECT_EQ(read[i].keyword, entries[i].keyword);
        EXPECT_EQ(read[i].listed, entries[i].listed);
        EXPECT_EQ(read[i].saturated, entries[i].saturated);
        EXPECT_EQ(read[i].split, entries[i].split);
    }
    // The resumed walk takes its area from the file's text, not from the variable above, so that
    // text must describe the area completely.
    Area stored;
    ASSERT_TRUE(Area::parse(areaText, &stored));
    phv::geo::ViewWalk resumed(stored, page);
    ASSERT_TRUE(resumed.resume(phv::geo::walkSteps(read), &error)) << error.toStdString();
    EXPECT_EQ(resumed.pending(), first.pending());

    // An array instead of an object, a view without its values, and text where the number of
    // listed places belongs. Each replaces the good file, and the error must name the path.
    for (const QByteArray& bad : {QByteArray("[]"), QByteArray(R"({"features":[{"properties":{"kind":"view"}}]})"),
                                  QByteArray(R"({"features":[{"properties":{"kind":"view","view":"3@1.000000,)"
                                             R"(2.000000","listed":"many"}}]})")}) {
        phv_test::writeFile(path, bad);
        EXPECT_FALSE(phv::geo::readCoverageFile(path, &areaText, &read, &error)) << bad.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
}
