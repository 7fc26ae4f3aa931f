#pragma once
// The steps of start-up, the toolbar and shut-down that other parts of the program carry
// out: each part registers its function here when it is linked in. A step without a
// registered function is skipped with a trace line, so the program still starts and ends
// in order while a part is missing.

#include <QString>

#include <functional>

struct AppContext;
class QWidget;

namespace phv::hooks {

struct ProgramHooks
{
    // Start-up
    std::function<void(AppContext&)> setTemporaryWorkbookPath;   // "TempPRJ/$_maps_temporal.xlsx"
    std::function<void(AppContext&)> setEmailDefaults;           // worker lock, 5 workers, 25000 ms
    std::function<void(AppContext&)> chooseUpdateServer;         // primary or mirror
    // true when a newer version is to be installed (the program then restarts with "-update")
    std::function<bool(AppContext&)> checkForUpdate;
    std::function<bool(AppContext&)> loadSpreadsheetLibrary;
    std::function<bool(AppContext&, QWidget* browserArea)> startBrowser;
    std::function<void(AppContext&)> loadCurrentProject;         // may offer to restore a run

    // Toolbar and Projects window
    std::function<void(AppContext&)> saveProject;
    std::function<void(AppContext&)> exportCsv;
    std::function<void(AppContext&)> exportXls;
    std::function<void(AppContext&)> exportJsonLines;
    std::function<void(AppContext&)> exportGeoJson;
    std::function<bool(AppContext&, const QString& dataFilePath)> openProject;

    // Shut-down: unloads the browser without killing its child processes.
    std::function<void()> unloadBrowser;
};

ProgramHooks& programHooks();

} // namespace phv::hooks
