// Batch runs bound to an area against the local map site's dense town: every place inside is
// stored once over the views a quadtree needs, lists cut at the site's cap are reported, and a
// killed run continues from the views done.
#include "RunSupport.h"

#include "geo/Area.h"
#include "geo/CoverageFile.h"
#include "geo/LocalityArea.h"
#include "geo/ViewWalk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <random>
#include <set>

using namespace phv::runtest;
using nlohmann::json;

namespace {

constexpr int Cap = 20;
const QString Keyword = QStringLiteral("bares");

struct TownPlace
{
    QString name;
    phv::geo::GeoPoint point;
};

// A town of 110 bars: 80 crowded around the centre, 30 spread over about 6 km, each with its own
// prominence.
std::vector<TownPlace> townPlaces()
{
    std::mt19937 random(23);
    std::normal_distribution<double> crowd(0, 0.004);
    std::uniform_real_distribution<double> edgeLat(-0.03, 0.03), edgeLng(-0.04, 0.04);
    std::vector<TownPlace> places;
    for (int i = 0; i < 110; ++i) {
        const bool crowded = i < 80;
        const double lat = 40.4168 + (crowded ? crowd(random) : edgeLat(random));
        const double lng = -3.7038 + (crowded ? crowd(random) : edgeLng(random));
        // Six decimals, as the site writes them.
        places.push_back({QStringLiteral("Bar %1").arg(i), {std::round(lat * 1e6) / 1e6, std::round(lng * 1e6) / 1e6}});
    }
    return places;
}

json townData()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> prominence(0, 1000);
    json places = json::array();
    int n = 0;
    for (const TownPlace& t : townPlaces()) {
        json p = place("t" + std::to_string(n++), t.name.toStdString(), "Madrid", "Madrid", "Comunidad de Madrid", 0);
        p["lat"] = QString::number(t.point.lat, 'f', 6).toStdString();
        p["lng"] = QString::number(t.point.lng, 'f', 6).toStdString();
        p["prominence"] = prominence(random);
        p.erase("hours");
        p.erase("description");
        places.push_back(p);
    }
    return json{{"switches", {{"pageSize", Cap}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}, {"resultCap", Cap}}},
                {"places", places}};
}

STRconfig lightOptions()
{
    STRconfig c = fullOptions();
    c.opiniones = 0;
    c.descripcion = c.iframe = c.horario = 0;
    return c;
}

std::set<QString> namesInside(const QString& areaText)
{
    phv::geo::Area area;
    EXPECT_TRUE(phv::geo::Area::parse(areaText, &area));
    std::set<QString> names;
    for (const TownPlace& p : townPlaces())
        if (area.contains(p.point))
            names.insert(p.name);
    return names;
}

// A program folder with the town and the site's cap in endpoints.json.
class AreaRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<RunHome>(townData(), lightOptions(), QStringList{Keyword});
        ASSERT_TRUE(home->ok());
        QFile file(home->path() + QStringLiteral("endpoints.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        json endpoints = json::parse(file.readAll().toStdString());
        file.close();
        endpoints["resultCap"] = Cap;
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(endpoints.dump()));
    }

    BatchResult runWith(const QStringList& extra, bool continueRun = false)
    {
        QStringList arguments{QStringLiteral("--batch"), home->keywordsFile()};
        if (continueRun)
            arguments << QStringLiteral("--continue");
        auto process = home->startProgram(arguments + extra);
        return RunHome::finish(*process, {}, 380000);
    }

    // The viewport the run planned its views with, from its trace.
    phv::geo::Viewport plannedViewport() const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("página (\\d+)x(\\d+)")).match(home->traceText());
        return {m.captured(1).toInt(), m.captured(2).toInt()};
    }

    // The walk the site's answers call for: each view lists the town's places it shows, up to the cap.
    QVector<phv::geo::WalkStep> expectedWalk(const QString& areaText, int deepestZoom = 20) const
    {
        phv::geo::Area area;
        phv::geo::Area::parse(areaText, &area);
        const phv::geo::Viewport viewport = plannedViewport();
        phv::geo::ViewWalk walk(area, viewport, deepestZoom);
        const std::vector<TownPlace> places = townPlaces();
        phv::geo::walkToEnd(walk, [&](const phv::geo::MapView& view) {
            const phv::geo::GeoRect rect = phv::geo::viewRect(view, viewport);
            const int shown = int(std::count_if(places.begin(), places.end(),
                                                [&](const TownPlace& p) { return rect.contains(p.point); }));
            return phv::geo::ViewAnswer{std::min(shown, Cap), shown >= Cap};
        });
        return walk.done();
    }

    static QVector<phv::geo::CoverageEntry> coverage(const BatchResult& result, QString* areaText = nullptr,
                                                     const QString& fileName = QStringLiteral("coverage.geojson"))
    {
        QString text;
        QVector<phv::geo::CoverageEntry> views;
        QString error;
        EXPECT_TRUE(phv::geo::readCoverageFile(result.projectFolder() + fileName, &text, &views, &error))
            << error.toStdString();
        if (areaText)
            *areaText = text;
        return views;
    }

    static void expectStoredOnce(const BatchResult& result, const std::set<QString>& expected)
    {
        const auto counts = countByName(readProject(result.projectFolder()));
        std::set<QString> stored;
        for (const auto& [name, count] : counts) {
            EXPECT_EQ(count, 1) << name.toStdString();
            EXPECT_TRUE(expected.count(name)) << name.toStdString() << " lies outside the area";
            stored.insert(name);
        }
        for (const QString& name : expected)
            EXPECT_TRUE(stored.count(name)) << name.toStdString() << " was not stored";
    }

    static void expectViews(const QVector<phv::geo::CoverageEntry>& views, const QVector<phv::geo::WalkStep>& walk)
    {
        ASSERT_EQ(views.size(), walk.size());
        for (int i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(walk[i].view.id().toStdString());
            EXPECT_EQ(views[i].view, walk[i].view);
            EXPECT_EQ(views[i].listed, walk[i].answer.listed);
            EXPECT_EQ(views[i].split, walk[i].split);
            EXPECT_EQ(views[i].keyword, Keyword);
        }
    }

    // The id of the least prominent of these places.
    static std::string leastProminent(const std::set<QString>& names)
    {
        const json data = townData();
        std::string id;
        double least = 1e9;
        for (const json& p : data["places"])
            if (names.count(QString::fromStdString(p["name"].get<std::string>())) &&
                p["prominence"].get<double>() < least) {
                least = p["prominence"].get<double>();
                id = p["id"].get<std::string>();
            }
        return id;
    }

    // Starts a batch run and kills it (SIGKILL) while it has the place `held` open.
    void killWhileOpening(const std::string& held, const QStringList& extra)
    {
        home->site().setSwitch("holdPlace", held);
        auto process =
            home->startProgram(QStringList{QStringLiteral("--batch"), home->keywordsFile()} + extra, 0.02, true);
        ASSERT_TRUE(home->site().waitForHold(held)) << "the run never opened " << held;
        ASSERT_EQ(::kill(-pid_t(process->processId()), SIGKILL), 0);
        process->waitForFinished(10000);
        home->site().releaseHolds();
        home->site().setSwitch("holdPlace", "");
    }

    std::unique_ptr<RunHome> home;
};

const QString Circle = QStringLiteral("40.4168,-3.7038,2.5");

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

// Madrid's line carries coordinates (a town of 20,000: a circle of 2 km), Sevilla's does not.
class LocalityAreaRun : public AreaRun
{
protected:
    void SetUp() override
    {
        AreaRun::SetUp();
        QFile data(home->path() + QStringLiteral("paises/ES.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        data.write(QStringLiteral("Madrid\tMadrid\tComunidad de Madrid\t20000\t40.416800\t-3.703800\n"
                                  "Sevilla\tSevilla\tAndalucía\t700000\n")
                       .toUtf8());
    }

    static QString madridArea() { return phv::geo::localityArea({40.4168, -3.7038}, 20000).text(); }

    // Madrid's circle, and the town's best places that the text searches list up to the cap.
    static std::set<QString> expectedNames()
    {
        std::set<QString> names = namesInside(madridArea());
        const json data = townData();
        std::vector<std::pair<double, QString>> byProminence;
        for (const json& p : data["places"])
            byProminence.push_back(
                {-p["prominence"].get<double>(), QString::fromStdString(p["name"].get<std::string>())});
        std::sort(byProminence.begin(), byProminence.end());
        for (int i = 0; i < Cap; ++i)
            names.insert(byProminence[i].second);
        return names;
    }

    static QVector<phv::geo::CoverageEntry> madridViews(const BatchResult& result)
    {
        QString text;
        const QVector<phv::geo::CoverageEntry> views = coverage(result, &text, QStringLiteral("coverage-1-1.geojson"));
        EXPECT_EQ(text, madridArea());
        return views;
    }
};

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
        {{"--area", "40.4,-3.7,2", "--workers", "2"}, "--area goes with a one-browser"},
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
