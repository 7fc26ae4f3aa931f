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
    const QVector<CoverageEntry> views = {{parent, QStringLiteral("pizzería"), 20, 20, true, true},
                                          {quarter[0], QStringLiteral("pizzería"), 7, 2, false, false}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coverage.geojson"));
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
    EXPECT_NEAR(ring[0][0].get<double>(), r.west, 1e-7);
    EXPECT_NEAR(ring[0][1].get<double>(), r.south, 1e-7);
    EXPECT_NEAR(ring[2][0].get<double>(), r.east, 1e-7);
    EXPECT_NEAR(ring[2][1].get<double>(), r.north, 1e-7);
    EXPECT_EQ(ring[4], ring[0]);
    EXPECT_FALSE(area.contains({r.north, r.west})) << "the outline reaches past the area";

    // A folder that is not there: refused with the reason, nothing written.
    const QString missing = dir.filePath(QStringLiteral("none/coverage.geojson"));
    EXPECT_FALSE(phv::geo::writeCoverageFile(missing, area, views, page, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}
