// The window's area field over a run in this process: a bad area is refused with geo's reason
// before anything starts; a good one is searched over map views, only its places are stored,
// and the project keeps it for the field when it is opened again.
#include "workers/WindowOverRun.h"

#include "app/AreaField.h"
#include "app/ConfigWindow.h"
#include "common/MessageIds.h"
#include "core/BrowsersAtOnce.h"
#include "core/UserDialogs.h"
#include "geo/Area.h"
#include "project/ProjectSteps.h"
#include "search/SearchEngine.h"
#include "workers/WindowRun.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

using namespace phv::runtest;
using nlohmann::json;

namespace {

constexpr int Cap = 5;
// The box the good run searches: the west half of the town.
const QString WestHalf = QStringLiteral("40.40,-3.72,40.44,-3.70");

// Twelve bars stepping east: six in the west half (more than the cap), six east of it.
json townData()
{
    json places = json::array();
    for (int i = 0; i < 12; ++i) {
        json p =
            place("w" + std::to_string(i), "Bar " + std::to_string(i), "Madrid", "Madrid", "Comunidad de Madrid", 0);
        p["lat"] = QString::number(40.41 + 0.003 * (i % 6), 'f', 6).toStdString();
        p["lng"] = QString::number(-3.715 + 0.003 * i, 'f', 6).toStdString();
        p["prominence"] = 100 - i;
        p.erase("hours");
        p.erase("description");
        places.push_back(p);
    }
    return json{{"switches", {{"pageSize", Cap}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}, {"resultCap", Cap}}},
                {"places", places}};
}

QString storedForm(const QString& input)
{
    phv::geo::Area area;
    EXPECT_TRUE(phv::geo::Area::parse(input, &area));
    return area.text();
}

// The window with its configuration window, as the program wires them, and every box's line.
struct AreaWindow
{
    explicit AreaWindow(const RunHome& home) : over(home), config(over.context, over.locations, over.filters)
    {
        over.window->setConfigWindow(&config);
        over.window->setKeywordText(QStringLiteral("bares"));
        over.context.dialogs->setTraceSink([this](const QString& line) { boxes << line; });
        over.window->showSettings();
    }
    ~AreaWindow() { over.context.dialogs->setTraceSink({}); }

    QString projectFile(const QString& name) const { return over.context.proyecto.rutaPROYECTO + name; }

    WindowOverRun over;
    phv::ui::ConfigWindow config;
    QStringList boxes;
};

class WindowAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        STRconfig options = quickOptions();
        options.opiniones = 0;
        home = std::make_unique<RunHome>(townData(), options, QStringList{});
        ASSERT_TRUE(home->ok());
    }

    std::unique_ptr<RunHome> home;
};

} // namespace

TEST_F(WindowAreaTest, ABadAreaIsRefusedBeforeAnythingStartsWithOneBrowserOrSeveral)
{
    AreaWindow w(*home);
    phv::search::WindowSearchSteps steps;
    for (const QString& input : {QStringLiteral("95,0,96,1"), QStringLiteral("40.44,-3.72,40.40,-3.70"),
                                 home->path() + QStringLiteral("missing.geojson")}) {
        QString reason;
        phv::geo::Area area;
        ASSERT_FALSE(phv::geo::Area::parse(input, &area, &reason)) << input.toStdString();
        w.boxes.clear();
        w.config.areaField()->setText(input);
        steps.run(w.over.context, *w.over.window, false, {}, {});
        ASSERT_EQ(w.boxes.size(), 1) << input.toStdString();
        EXPECT_TRUE(w.boxes[0].contains(QStringLiteral("Area refused: ") + reason)) << w.boxes[0].toStdString();
        EXPECT_FALSE(QFile::exists(w.projectFile(QStringLiteral("area.txt"))));
        EXPECT_FALSE(QFile::exists(w.projectFile(QStringLiteral("coverage.geojson"))));
        EXPECT_EQ(w.over.window->resultRowCount(), 0);
    }
    // With several browsers a bad area is refused the same way, before any worker starts.
    ASSERT_TRUE(phv::setBrowsersAtOnce(2));
    phv::workers::WindowRunSteps several(steps);
    const QString bad = QStringLiteral("95,0,96,1");
    QString reason;
    phv::geo::Area area;
    ASSERT_FALSE(phv::geo::Area::parse(bad, &area, &reason));
    w.boxes.clear();
    w.config.areaField()->setText(bad);
    several.run(w.over.context, *w.over.window, false, {}, {});
    phv::setBrowsersAtOnce(1);
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_TRUE(w.boxes[0].contains(QStringLiteral("Area refused: ") + reason)) << w.boxes[0].toStdString();
    EXPECT_FALSE(QFile::exists(w.projectFile(QStringLiteral("area.txt"))));
    EXPECT_EQ(w.over.window->resultRowCount(), 0);
    steps.unloadBrowser();
}

TEST_F(WindowAreaTest, AGoodAreaIsSearchedOverViewsAndShownAgainWhenTheProjectIsOpened)
{
    QString folder;
    {
        AreaWindow w(*home);
        w.config.areaField()->setText(QStringLiteral(" ") + WestHalf);
        phv::search::WindowSearchSteps steps;
        steps.run(w.over.context, *w.over.window, false, {}, {});
        steps.unloadBrowser();
        folder = w.over.context.proyecto.rutaPROYECTO;
        // The list of the whole town would stop at the cap; the area's six bars are all stored.
        std::set<QString> names;
        for (const QString& name : shownNames(*w.over.window))
            names.insert(name);
        EXPECT_EQ(names, (std::set<QString>{"Bar 0", "Bar 1", "Bar 2", "Bar 3", "Bar 4", "Bar 5"}));
        QFile area(w.projectFile(QStringLiteral("area.txt")));
        ASSERT_TRUE(area.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(area.readAll()).trimmed(), storedForm(WestHalf));
        EXPECT_TRUE(QFile::exists(w.projectFile(QStringLiteral("coverage.geojson"))));
    }
    // Another window (the program started again) opens the project: the field shows its area.
    AreaWindow again(*home);
    again.config.areaField()->setText(QString());
    phv::project::ProgramProjectSteps projects;
    ASSERT_TRUE(
        projects.openProject(again.over.context, *again.over.window, folder + QStringLiteral("$phv_scrap.tmp")));
    EXPECT_EQ(again.config.areaInput(), storedForm(WestHalf));
}
