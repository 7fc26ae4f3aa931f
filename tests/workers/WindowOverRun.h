#pragma once
// A main window in this process over the program folder of a RunHome: settings, location
// choices and ignore lists read from that folder as the program reads them, the keywords of
// the shared data set ("tapas", "vinos"), quick waits and message boxes answered.

#include "workers/SharedRunData.h"

#include "app/MainWindow.h"
#include "app/ResultsModel.h"
#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/ProgramContext.h"

#include <memory>

namespace phv::runtest {

struct WindowOverRun
{
    explicit WindowOverRun(const RunHome& home)
    {
        qputenv("PLACEHARVEST_HOME", home.path().toUtf8());
        qputenv("PLACEHARVEST_WAIT_SCALE", "0.02");
        qputenv("PLACEHARVEST_NO_DIALOGS", "1");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        context.environment = phv::ProgramEnvironment::fromProcess(); // as the program reads it at its start
        phv::loadProgramContext(context);
        phv::restoreLocationChoices(context, locations);
        window = std::make_unique<phv::ui::MainWindow>(context, locations, filters);
        window->setKeywordText(QStringLiteral("tapas\nvinos"));
    }
    ~WindowOverRun() { qunsetenv("PLACEHARVEST_HOME"); }

    AppContext context;
    LocationChoices locations;
    FilterLists filters;
    std::unique_ptr<phv::ui::MainWindow> window;
};

// A test with a window over the shared data set's program folder, Valencia added.
class WindowOverRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = std::make_unique<RunHome>(twoByThreeData(), quickOptions(), QStringList{});
        ASSERT_TRUE(home->ok());
        ASSERT_TRUE(addValencia(home->path()));
        over = std::make_unique<WindowOverRun>(*home);
    }

    std::unique_ptr<RunHome> home;
    std::unique_ptr<WindowOverRun> over; // goes before the folder it reads
};

// The first column of every row of the window's results list, top to bottom.
inline QStringList shownNames(const phv::ui::MainWindow& window)
{
    const phv::ui::ResultsModel* model = window.resultsModel();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 0)).toString();
    return names;
}

} // namespace phv::runtest
