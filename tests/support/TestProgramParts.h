/*
 * Replaces the search and project steps behind a window with ones a test controls. A test sets
 * callbacks, drives the window, then reads what the last run recorded; steps without a callback do
 * nothing or give a fixed answer.
 */
#pragma once
// Program parts for window tests: each step does what the test sets, or nothing.

#include "core/ProgramParts.h"

#include <functional>

namespace phv_test {

struct TestSearchSteps final : phv::SearchSteps
{
    std::function<void(AppContext&, phv::MainWindowPort&, bool continueMode)> onRun;
    bool startBrowser(AppContext&, phv::MainWindowPort&, QWidget*) override { return false; }
    void unloadBrowser() override {}
    // What the window passed with the last run: whether the program is closing, the places it
    // may pass over.
    std::function<bool()> quitRequested;
    std::vector<PlaceRecord> knownPlaces;
    void run(AppContext& context, phv::MainWindowPort& window, bool continueMode, const std::function<bool()>& quitting,
             const std::vector<PlaceRecord>& known) override
    {
        // Both are stored before onRun is called, so the callback can already read them. A later
        // run overwrites them.
        quitRequested = quitting;
        knownPlaces = known;
        if (onRun)
            onRun(context, window, continueMode);
    }
};

struct TestProjectSteps final : phv::ProjectSteps
{
    std::function<void(AppContext&)> onLoadCurrentProject, onSaveProject, onExportCsv, onExportXls;
    void setTemporaryWorkbookPath(AppContext&) override {}
    // Reports success although nothing is loaded, so a caller that checks the answer carries on to
    // the export.
    bool loadSpreadsheetLibrary(AppContext&) override { return true; }
    void loadCurrentProject(AppContext& context, phv::MainWindowPort&) override { call(onLoadCurrentProject, context); }
    bool openProject(AppContext&, phv::MainWindowPort&, const QString&) override { return false; }
    void saveProject(AppContext& context, phv::MainWindowPort&) override { call(onSaveProject, context); }
    void exportCsv(AppContext& context, phv::MainWindowPort&) override { call(onExportCsv, context); }
    void exportXls(AppContext& context, phv::MainWindowPort&) override { call(onExportXls, context); }
    void exportJsonLines(AppContext&, phv::MainWindowPort&) override {}
    void exportGeoJson(AppContext&, phv::MainWindowPort&) override {}

private:
    // Calling an empty std::function throws std::bad_function_call, so the check is what lets a
    // test leave callbacks unset.
    static void call(const std::function<void(AppContext&)>& step, AppContext& context)
    {
        if (step)
            step(context);
    }
};

} // namespace phv_test
