#pragma once
// The parts of the program that the windows call, made by main() and handed to Application:
// the project steps (project/), the update steps (update/) and the search (search/, workers/).
// The window passes itself (MainWindowPort: its run view and what it owns) to the calls that
// show something. A part left out (tests, tools) makes its steps be skipped with a trace line.

#include "common/PlaceRecord.h"

#include <QString>

#include <functional>
#include <vector>

struct AppContext;
class QWidget;

namespace phv {

class MainWindowPort;

class ProjectSteps
{
public:
    virtual ~ProjectSteps() = default;
    virtual void setTemporaryWorkbookPath(AppContext& context) = 0; // "TempPRJ/$_maps_temporal.xlsx"
    virtual bool loadSpreadsheetLibrary(AppContext& context) = 0;
    // May offer to restore an interrupted run (and start it in autostart mode).
    virtual void loadCurrentProject(AppContext& context, MainWindowPort& window) = 0;
    virtual bool openProject(AppContext& context, MainWindowPort& window, const QString& dataFilePath) = 0;
    virtual void saveProject(AppContext& context, MainWindowPort& window) = 0;
    virtual void exportCsv(AppContext& context, MainWindowPort& window) = 0;
    virtual void exportXls(AppContext& context, MainWindowPort& window) = 0;
    virtual void exportJsonLines(AppContext& context, MainWindowPort& window) = 0;
    virtual void exportGeoJson(AppContext& context, MainWindowPort& window) = 0;
};

class UpdateSteps
{
public:
    virtual ~UpdateSteps() = default;
    virtual void chooseUpdateServer(AppContext& context) = 0; // primary or mirror
    // True when a newer version is to be installed (the program then restarts with "-update").
    // The companion-file repair shows its progress through showProgress.
    virtual bool checkForUpdate(AppContext& context, const std::function<void(const QString&)>& showProgress) = 0;
    // True when a step has told the user that the program closes: the program ends in order.
    virtual bool programEndAsked(const AppContext& /*context*/) const { return false; }
};

class SearchSteps
{
public:
    virtual ~SearchSteps() = default;
    virtual bool startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea) = 0;
    // Unloads the browser without killing its child processes.
    virtual void unloadBrowser() = 0;
    // True when the browser cannot work here and the user has been told the program closes.
    virtual bool programEndAsked() const { return false; }
    // Start (continueMode off) or Continue: returns when the run ends or is cancelled. A run
    // the site stopped (too many refused page turns) starts again in continue mode inside,
    // unless quitRequested() says the program is closing. `known`: a refresh's previous places
    // it passes over when their list entry is unchanged (empty: every place is opened).
    virtual void run(AppContext& context, MainWindowPort& window, bool continueMode,
                     const std::function<bool()>& quitRequested, const std::vector<PlaceRecord>& known) = 0;
    // Whether the last run went through to its end (a refresh is swapped in only then).
    virtual bool lastRunFinished() const { return false; }
};

struct ProgramParts
{
    ProjectSteps* project = nullptr;
    UpdateSteps* update = nullptr;
    SearchSteps* search = nullptr;
};

} // namespace phv
