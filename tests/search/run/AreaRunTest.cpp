// Batch runs bound to an area against the local map site's dense town: every place inside is
// stored once over the views a quadtree needs, lists cut at the site's cap are reported, and a
// killed run continues from the views done.
#include "AreaRunHome.h"

using namespace phv::runtest;
using namespace phv::runtest::town;
using nlohmann::json;

namespace {

TEST_F(AreaRun, EveryPlaceInsideIsStoredOnceOverTheViewsOfTheQuadtree)
{
    const BatchResult result = runWith({QStringLiteral("--area"), Circle});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectStoredOnce(result, namesInside(Circle));

    QString savedArea;
    const QVector<phv::geo::CoverageEntry> views = coverage(result, &savedArea);
    EXPECT_EQ(savedArea, Circle);
    const QVector<phv::geo::WalkStep> walk = expectedWalk(Circle);
    expectViews(views, walk);
    EXPECT_GT(std::count_if(walk.begin(), walk.end(), [](const auto& s) { return s.split; }), 1) << "no split";
    int stored = 0;
    for (const auto& view : views)
        stored += view.newPlaces;
    EXPECT_EQ(stored, int(namesInside(Circle).size()));

    EXPECT_EQ(result.linesStartingWith(QStringLiteral("view: ")).size(), views.size());
    const QStringList summary = result.linesStartingWith(QStringLiteral("area: "));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.first(), QStringLiteral("area: %1 views, %2 places, 0 views still saturated at the deepest zoom")
                                   .arg(views.size())
                                   .arg(stored));
    EXPECT_TRUE(result.linesStartingWith(QStringLiteral("cut: ")).isEmpty());
}

TEST_F(AreaRun, WithoutAnAreaTheSiteCapIsStoredAndReportedAsCut)
{
    const BatchResult result = runWith({});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(readProject(result.projectFolder()).size(), size_t(Cap));
    // Both provinces' searches list the town's best places up to the cap.
    const QStringList cut = result.linesStartingWith(QStringLiteral("cut: "));
    ASSERT_EQ(cut.size(), result.linesStartingWith(QStringLiteral("search: ")).size())
        << result.lines.join('\n').toStdString();
    EXPECT_EQ(cut.first(), QStringLiteral("cut: bares -> Madrid,Comunidad de Madrid: the list ended at the site's cap "
                                          "of 20 places; the site has more"));
    EXPECT_FALSE(QFile::exists(result.projectFolder() + QStringLiteral("coverage.geojson")));
}

// Polygons from files: a triangle and a MultiPolygon of two boxes in a FeatureCollection.
TEST_F(AreaRun, PolygonsClipThePlacesStored)
{
    const struct
    {
        const char* name;
        json geometry;
    } cases[] = {
        {"triangle", json{{"type", "Polygon"},
                          {"coordinates", {{{-3.73, 40.40}, {-3.68, 40.40}, {-3.7038, 40.43}, {-3.73, 40.40}}}}}},
        {"two boxes",
         json{{"type", "FeatureCollection"},
              {"features",
               {{{"type", "Feature"},
                 {"properties", json::object()},
                 {"geometry",
                  {{"type", "MultiPolygon"},
                   {"coordinates",
                    {{{{-3.712, 40.410}, {-3.704, 40.410}, {-3.704, 40.417}, {-3.712, 40.417}, {-3.712, 40.410}}},
                     {{{-3.680, 40.425},
                       {-3.670, 40.425},
                       {-3.670, 40.440},
                       {-3.680, 40.440},
                       {-3.680, 40.425}}}}}}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = home->path() + QString::fromLatin1(c.name).replace(' ', '_') + QStringLiteral(".geojson");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(c.geometry.dump()));
        out.close();
        const BatchResult result = runWith({QStringLiteral("--area"), file});
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        QString savedArea;
        const QVector<phv::geo::CoverageEntry> views = coverage(result, &savedArea);
        const std::set<QString> inside = namesInside(savedArea);
        ASSERT_FALSE(inside.empty());
        expectStoredOnce(result, inside);
        expectViews(views, expectedWalk(savedArea));
    }
}

// Split no further than the start views' zoom: the saturated views are reported, not split.
TEST_F(AreaRun, ViewsSaturatedAtTheDeepestZoomAreReportedNotSplit)
{
    const QString box = QStringLiteral("40.405,-3.72,40.43,-3.69");
    {
        QSettings ini(home->path() + QStringLiteral("placeharvest.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("area/deepestZoom"), phv::geo::SmallestStartZoom); // no start zoom is smaller
    }
    const BatchResult result = runWith({QStringLiteral("--area"), box});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const QVector<phv::geo::CoverageEntry> views = coverage(result);
    ASSERT_FALSE(views.isEmpty());
    for (const auto& view : views) {
        EXPECT_FALSE(view.split);
        EXPECT_TRUE(view.saturated) << "the whole town shows in a start view";
    }
    const QStringList saturatedLines = result.linesStartingWith(QStringLiteral("view: "));
    ASSERT_EQ(saturatedLines.size(), views.size());
    EXPECT_TRUE(saturatedLines.first().endsWith(QStringLiteral("saturated at the deepest zoom")));
    const QStringList summary = result.linesStartingWith(QStringLiteral("area: "));
    ASSERT_EQ(summary.size(), 1);
    EXPECT_TRUE(summary.first().contains(QStringLiteral("%1 views still saturated at the deepest zoom: %2")
                                             .arg(views.size())
                                             .arg(views.first().view.id())))
        << summary.first().toStdString();
}

// Killed (SIGKILL) while a view of the sparse edge has a place open; the continued run stores
// every place inside once and ends with the views of an uninterrupted run.
TEST_F(AreaRun, KilledInTheMiddleOfAViewThenContinuedLosesAndDoublesNothing)
{
    // The least prominent place inside the area is listed only by a deep view.
    const std::set<QString> inside = namesInside(Circle);
    killWhileOpening(leastProminent(inside), {QStringLiteral("--area"), Circle});
    if (HasFatalFailure())
        return;

    // The continued run takes the area from the project, not from the command line.
    const BatchResult result = runWith({}, true);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectStoredOnce(result, inside);
    expectViews(coverage(result), expectedWalk(Circle));
    const std::optional<QStringList> keys = readKeyLines(result.projectFolder());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), int(inside.size()));
}

TEST_F(LocalityAreaRun, ASaturatedLocalityWithCoordinatesIsSearchedAgainOverItsArea)
{
    const BatchResult result = runWith({});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectStoredOnce(result, expectedNames());
    const QVector<phv::geo::CoverageEntry> views = madridViews(result);
    expectViews(views, expectedWalk(madridArea()));
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("view: ")).size(), views.size());
    ASSERT_EQ(result.linesStartingWith(QStringLiteral("area: ")).size(), 1);
    // Sevilla has no coordinates: its list stays reported as cut, and it gets no coverage file.
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("cut: ")),
              QStringList{QStringLiteral("cut: bares -> Sevilla,Andalucía: the list ended at the site's cap of 20 "
                                         "places; the site has more")});
    EXPECT_FALSE(QFile::exists(result.projectFolder() + QStringLiteral("coverage-1-2.geojson")));
    EXPECT_FALSE(QFile::exists(result.projectFolder() + QStringLiteral("coverage.geojson")));
}

// Killed while a deep view of Madrid's area has a place open; the continued run goes on with the
// views, not with the text search, and loses and doubles nothing.
TEST_F(LocalityAreaRun, KilledInTheMiddleOfALocalityViewThenContinuedLosesAndDoublesNothing)
{
    const std::set<QString> inside = namesInside(madridArea());
    killWhileOpening(leastProminent(inside), {});
    if (HasFatalFailure())
        return;

    const BatchResult result = runWith({}, true);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const std::set<QString> expected = expectedNames();
    expectStoredOnce(result, expected);
    const QVector<phv::geo::CoverageEntry> views = madridViews(result);
    expectViews(views, expectedWalk(madridArea()));
    // It went on with the views: neither Madrid's text search nor the views done were made again.
    EXPECT_FALSE(result.lines.contains(QStringLiteral("search: bares -> Madrid,Comunidad de Madrid")));
    EXPECT_LT(result.linesStartingWith(QStringLiteral("view: ")).size(), views.size());
    const std::optional<QStringList> keys = readKeyLines(result.projectFolder());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), int(expected.size()));
}

// A bad area ends the program before anything is made: no trace, no project.
TEST_F(AreaRun, BadAreasAreRefusedBeforeAnythingStarts)
{
    QFile point(home->path() + QStringLiteral("point.geojson"));
    ASSERT_TRUE(point.open(QIODevice::WriteOnly));
    point.write(R"({"type":"Point","coordinates":[-3.7,40.4]})");
    point.close();
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"--area", "40.5,-3.8,40.4,-3.6"}, "south"},
        {{"--area", "95,-3.7,2"}, "90"},
        {{"--area", home->path() + "missing.geojson"}, "missing.geojson"},
        {{"--area", home->path() + "point.geojson"}, "point.geojson"},
        {{"--area", "40.4,-3.7,0"}, "40.4,-3.7,0"},
        {{"--area", "95,-3.7,2", "--workers", "2"}, "90"},
    };
    QDir().rmpath(home->path() + QStringLiteral("LOGS"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BatchResult result = runWith(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(c.message)) << result.errors.toStdString();
        EXPECT_TRUE(result.projectFolder().isEmpty());
        EXPECT_FALSE(QFile::exists(home->path() + QStringLiteral("LOGS"))) << "a trace was started";
    }
}

} // namespace
