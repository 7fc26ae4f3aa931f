/*
 * Builds a repeatable random town, lets the program run over it in batch mode, and works out from
 * the same town what the project and its coverage file must hold. townPlaces() feeds both the
 * served data and the expectations, so a change to it moves both sides together. The fixtures
 * prepare the program folder before a run starts. The expected walk needs the viewport from the
 * run's trace, so it can be computed only after a run has written it.
 */
#pragma once
// The dense town of the local map site (110 bars around a crowded centre, a cap of 20) and the
// program folder of runs over its areas: what a run over an area must store and search.
#include "search/run/RunSupport.h"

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

namespace phv::runtest::town {

using nlohmann::json;

// The same number is the site's page size and result cap, the program's resultCap and the limit in
// expectedWalk(); if they differed, the expected views would no longer match the run.
constexpr int Cap = 20;
inline const QString Keyword = QStringLiteral("bares");

struct TownPlace
{
    QString name;
    phv::geo::GeoPoint point;
};

// A town of 110 bars: 80 crowded around the centre, 30 spread over about 6 km, each with its own
// prominence.
inline std::vector<TownPlace> townPlaces()
{
    // The fixed seed and the local distributions make every call return the same town, which the
    // helpers rely on because each calls this afresh. The distributions may give other numbers
    // with another standard library, so expectations are computed, not written down.
    std::mt19937 random(23);
    // In degrees: a degree of latitude is about 111 km, so 0.004 is about 440 m, and the 0.03
    // below reaches about 3.3 km north and south.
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

inline json townData()
{
    // A generator of its own keeps prominence from disturbing the positions drawn in townPlaces().
    std::mt19937 random(5);
    std::uniform_real_distribution<double> prominence(0, 1000);
    json places = json::array();
    int n = 0;
    for (const TownPlace& t : townPlaces()) {
        // Ids follow the order of the town, so "t7" is "Bar 7".
        json p = place("t" + std::to_string(n++), t.name.toStdString(), "Madrid", "Madrid", "Comunidad de Madrid", 0);
        // Six fixed decimals repeat the rounding of townPlaces(), so the site serves the very
        // points the expectations are computed with.
        p["lat"] = QString::number(t.point.lat, 'f', 6).toStdString();
        p["lng"] = QString::number(t.point.lng, 'f', 6).toStdString();
        p["prominence"] = prominence(random);
        // The options that would read these two fields are off in lightOptions().
        p.erase("hours");
        p.erase("description");
        places.push_back(p);
    }
    return json{{"switches", {{"pageSize", Cap}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}, {"resultCap", Cap}}},
                {"places", places}};
}

inline STRconfig lightOptions()
{
    STRconfig c = fullOptions();
    c.opiniones = 0;
    c.descripcion = c.iframe = c.horario = 0;
    return c;
}

inline std::set<QString> namesInside(const QString& areaText)
{
    phv::geo::Area area;
    // The function returns a value, so a fatal ASSERT cannot be used here; a bad area text is
    // recorded as a failure and the loop still runs.
    EXPECT_TRUE(phv::geo::Area::parse(areaText, &area));
    std::set<QString> names;
    for (const TownPlace& p : townPlaces())
        if (area.contains(p.point))
            names.insert(p.name);
    return names;
}

// The town's cap in the program folder's endpoints.json.
inline bool setSiteCap(const RunHome& home)
{
    QFile file(home.path() + QStringLiteral("endpoints.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    json endpoints = json::parse(file.readAll().toStdString());
    file.close();
    endpoints["resultCap"] = Cap;
    // Truncating matters: a shorter text written over the old one would leave its tail behind and
    // break the JSON. The other keys of the file are kept.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QByteArray::fromStdString(endpoints.dump())) > 0;
}

// A program folder with the town and the site's cap in endpoints.json.
class AreaRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<RunHome>(townData(), lightOptions(), QStringList{Keyword});
        ASSERT_TRUE(home->ok());
        // RunHome must come first, because setSiteCap() edits an endpoints.json that already
        // exists.
        ASSERT_TRUE(setSiteCap(*home));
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
        // The first match in the trace is taken. Without one the captures are empty and the
        // viewport comes out as 0 by 0.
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
            // A full list cannot be told from a cut one, so reaching the cap exactly already
            // counts as capped: 35 places shown give 20 and true, 20 give 20 and true, 19 give 19
            // and false.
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
        // This loop catches duplicates and places from outside the area; the one after it catches
        // places that are missing.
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
        // Stops this helper before the loop indexes both lists. Views are compared position by
        // position, so the order of the walk counts as well as its content.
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
        // Above any prominence in the town, which stays below 1000. If none of the names is known,
        // the id comes back empty.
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
        // The hold must be in place before the program starts, or the run could pass the place
        // first.
        home->site().setSwitch("holdPlace", held);
        auto process =
            home->startProgram(QStringList{QStringLiteral("--batch"), home->keywordsFile()} + extra, 0.02, true);
        ASSERT_TRUE(home->site().waitForHold(held)) << "the run never opened " << held;
        // The negative id signals the whole process group, so helper processes go down with the
        // program; this needs the program to lead a group of its own.
        ASSERT_EQ(::kill(-pid_t(process->processId()), SIGKILL), 0);
        // Waiting for the end keeps the killed run from overlapping a later one in the same
        // folder. The hold is lifted only afterwards, so the place cannot finish loading in the
        // run being killed.
        process->waitForFinished(10000);
        home->site().releaseHolds();
        home->site().setSwitch("holdPlace", "");
    }

    std::unique_ptr<RunHome> home;
};

inline const QString Circle = QStringLiteral("40.4168,-3.7038,2.5");
// Madrid's line carries coordinates (a town of 20,000: a circle of 2 km), Sevilla's does not.
class LocalityAreaRun : public AreaRun
{
protected:
    void SetUp() override
    {
        AreaRun::SetUp();
        QFile data(home->path() + QStringLiteral("paises/ES.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is replaced whole, so these two are its only localities. Madrid's population
        // and point must equal the ones in madridArea(), or the run's circle would differ from the
        // expected one.
        data.write(QStringLiteral("Madrid\tMadrid\tComunidad de Madrid\t20000\t40.416800\t-3.703800\n"
                                  "Sevilla\tSevilla\tAndalucía\t700000\n")
                       .toUtf8());
    }

    static QString madridArea() { return phv::geo::localityArea({40.4168, -3.7038}, 20000).text(); }

    // Madrid's circle, and the town's best places that the text searches list up to the cap.
    static std::set<QString> expectedNames()
    {
        // A set, so a place that lies in the circle and is also among the best is expected once.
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
        // The area kept in the coverage file must be the circle derived from the locality's line,
        // not merely one with matching views.
        EXPECT_EQ(text, madridArea());
        return views;
    }
};

} // namespace phv::runtest::town
