#pragma once
// The spine of the program: start-up in its fixed order, the main loop that dispatches the
// window commands, the one-second tick with the heartbeat, and the orderly shut-down (also
// on SIGTERM and SIGINT).

#include "app/MainWindow.h"
#include "common/ProgramCommandLines.h"
#include "common/ProgramFolderLock.h"
#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/ProgramParts.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QTimer;

namespace phv::ui {

class AboutWindow;
class ConfigWindow;
class ProjectsWindow;

class Application : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* Version = "2.9p";
    // "v2.9p (64 bits)" on a 64-bit build: the word size of this build, not of the original one.
    static constexpr const char* VersionLong = QT_POINTER_SIZE == 8 ? "v2.9p (64 bits)" : "v2.9p (32 bits)";

    // `commandLine` as main() parsed it (autoinicio, -update); `parts` the project, update and
    // search steps main() made (a missing one is skipped).
    explicit Application(const cli::MainCommandLine& commandLine, ProgramParts parts = {}, QObject* parent = nullptr);
    ~Application() override;

    // Start-up, main loop and shut-down; the process exit code.
    int run();

    // The pieces of run(), for tests.
    enum class StartResult { Ready, AnotherInstance, FolderUnusable, WindowFailed, Restarting };
    StartResult startUp();
    int mainLoop();
    void shutDown();

    // Sets the quit request (the loop ends once no run is active). A running search is
    // asked to stop first.
    void requestQuit();
    bool quitRequested() const { return m_quitRequested; }

    // The start and continue commands (what Start, Continue and autostart do).
    void runSearch(bool continueMode, const std::vector<PlaceRecord>& known = {});
    // The projects window's Refresh: the project's searches made again in the main window as
    // a continued run of the refresh's own folder; a finished run is reported and swapped in.
    void refreshProject(const QString& projectFolder, bool skipUnchanged);

    AppContext& context() { return m_context; }
    LocationChoices& locationChoices() { return m_locations; }
    FilterLists& filterLists() { return m_filters; }
    MainWindow* mainWindow() const { return m_main.get(); }
    ConfigWindow* configWindow() const { return m_config.get(); }
    ProjectsWindow* projectsWindow() const { return m_projects.get(); }

    // The one-second tick: clock and heartbeat.
    void tick();

    // Installs the SIGTERM / SIGINT handlers that end the program like the Exit button.
    void installTerminationHandlers();

protected:
    // Restoring any window from minimised or maximised brings the main window forward.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dispatch(MainWindow::Command command);
    void showToolWindow(QWidget* window);
    void closeToolWindow(QWidget* window);
    void initialiseMainWindow();
    void onTerminationSignal();
    // Quits; a run in progress is asked to stop for `reason` first.
    void quit(phv::StopReason reason);

    // Steps carried out by the other parts of the program (skipped with a trace line when
    // a part is missing).
    void stepSetTemporaryWorkbookPath();
    bool stepUpdateCheck(); // true: restarting for an update
    void stepLoadSpreadsheetLibrary();
    void stepStartBrowser();
    void stepLoadCurrentProject();
    void stepUnloadBrowser();
    void stepSaveProject();
    void stepExportCsv();
    void stepExportXls();
    void stepExportOpenFormat(bool geoJson); // JSON Lines or GeoJSON

    cli::MainCommandLine m_commandLine;
    ProgramParts m_parts;
    QStringList m_endpointProblems; // read before the trace is open, written to it once it is
    AppContext m_context;
    LocationChoices m_locations;
    FilterLists m_filters;
    std::unique_ptr<ProgramFolderLock> m_instanceLock;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<ConfigWindow> m_config;
    std::unique_ptr<ProjectsWindow> m_projects;
    std::unique_ptr<AboutWindow> m_splash;
    QTimer* m_tickTimer = nullptr;
    QSocketNotifier* m_signalNotifier = nullptr;
    bool m_busy = false; // a command or the start-up restore is inside its waits
    bool m_quitRequested = false;
    bool m_shutDownDone = false;
    bool m_windowsUp = false;
};

} // namespace phv::ui
