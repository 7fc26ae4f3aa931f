// The projects window's Refresh in the main window, with the engine in this process: the
// refresh's folder opened and continued as Continue does, then the report and the swap, the
// refreshed project shown and the list's filter of new or changed places.
#include "workers/WindowOverRun.h"

#include "app/WindowRefresh.h"
#include "project/ProjectSteps.h"
#include "search/SearchEngine.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <fstream>

using namespace phv::runtest;

TEST(WindowRefresh, RunsInTheMainWindowAndShowsOnlyWhatIsNewOrChanged)
{
    std::ifstream file(phv::fixtures::MapSiteOptions::lifecycleDataFile());
    nlohmann::json data = nlohmann::json::parse(file);
    data["switches"] = {{"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}};
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(data, config, {"panaderias"});
    ASSERT_TRUE(home.ok());
    const BatchResult harvest = home.run(false);
    ASSERT_EQ(harvest.exitCode, 0) << harvest.lines.join('\n').toStdString();
    const QString project = home.path() + "Projects/Panaderias/";
    QDir().mkpath(home.path() + "Projects");
    ASSERT_TRUE(QDir().rename(harvest.projectFolder(), project));
    const QByteArray savedData = phv_test::readFile(project + "$phv_scrap.tmp");
    home.site().setSwitch("changed", true);

    WindowOverRun over(home);
    phv::ui::MainWindow& window = *over.window;
    phv::search::SearchEngine engine(over.context);
    ASSERT_TRUE(engine.startHeadlessBrowser());
    phv::project::ProgramProjectSteps projects;
    phv::ui::WindowRefreshSteps steps;
    steps.open = [&](const QString& dataFile) { return projects.openProject(over.context, window, dataFile); };
    // The first Continue is cancelled after two places, as the user may; the second goes through.
    int continues = 0;
    std::vector<size_t> knownCounts;
    steps.runContinued = [&](const std::vector<PlaceRecord>& known) {
        knownCounts.push_back(known.size());
        phv::search::RunInputs inputs{window.recordLines(), window.locationChoices(), window.filterLists(),
                                      [&window] { return window.keywordText(); }};
        inputs.knownPlace = phv::search::knownPlaceAmong(known);
        if (++continues == 1) {
            EXPECT_EQ(window.keywordText(), "panaderias") << "the project's own keywords";
            QTimer stopper;
            QObject::connect(&stopper, &QTimer::timeout, [&] {
                if (window.recordLines().lineCount() >= 2)
                    over.context.run.requestStop(phv::StopReason::UserCancel);
            });
            stopper.start(20);
            return engine.run(true, inputs, window) == phv::search::RunOutcome::Finished;
        }
        return engine.run(true, inputs, window) == phv::search::RunOutcome::Finished;
    };
    QString counts;
    QString error;
    EXPECT_EQ(phv::ui::refreshInWindow(over.context, window, project, steps, &counts, &error),
              phv::ui::WindowRefreshEnd::Stopped);
    EXPECT_EQ(phv_test::readFile(project + "$phv_scrap.tmp"), savedData) << "a stopped refresh leaves the project";
    // Skipping asked for: the run is handed the project's places (the article list shows no
    // ids, so each is still opened and the report is the same).
    steps.skipUnchanged = true;
    ASSERT_EQ(phv::ui::refreshInWindow(over.context, window, project, steps, &counts, &error),
              phv::ui::WindowRefreshEnd::Refreshed)
        << error.toStdString();
    EXPECT_EQ(counts, "changes: new 1, changed 2, unchanged 2, closed 3, not_seen 1");
    EXPECT_EQ(knownCounts, std::vector<size_t>({0u, 8u}));
    EXPECT_EQ(over.context.proyecto.rutaPROYECTO, project) << "the refreshed project is the window's";
    EXPECT_EQ(QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    auto* filter = window.findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckSoloCambios"));
    ASSERT_NE(filter, nullptr);
    filter->setChecked(true);
    QStringList shown;
    for (int row = 0; row < window.resultsView()->model()->rowCount(); ++row)
        shown << window.resultsView()->model()->index(row, 0).data().toString();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Goya Obrador", "La Miga", "Masa Madre Nueva"}));
    engine.unloadBrowser();
}
