/*
 * Carries the program from start to exit: run() installs the signal handlers, then goes through
 * startUp, mainLoop and shutDown in that order. startUp loads the shared context, takes the folder
 * lock and builds the windows, whose commands then reach dispatch. Work on projects, updates and
 * searches goes through the pointers in m_parts, and a step whose part is null is skipped. The run
 * flag in the context and m_busy keep commands from overlapping, while m_quitRequested carries a
 * wish to quit across the places where no event loop is there to hear it.
 */
#include "app/Application.h"

#include "app/AboutWindow.h"
#include "app/ConfigWindow.h"
#include "app/DeskMemory.h"
#include "app/DialogPresenters.h"
#include "app/ProjectsWindow.h"
#include "app/UiStyle.h"
#include "app/WindowRefresh.h"
#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "common/ProgramFolderFault.h"
#include "common/RecordJson.h"
#include "core/CurrentProject.h"
#include "core/MapSiteLanguages.h"
#include "core/ProgramContext.h"
#include "core/ProgramParts.h"
#include "core/RunEntry.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "core/Watchdog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace phv::ui {

namespace {

// The signal handler writes to end 1 and the notifier watches end 0; both are -1 while no pair is
// open. The pair lives outside the class because a signal handler receives no object.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // The value of the byte is not looked at; its arrival is the message. If the socket is full
    // the write fails without blocking, which loses nothing, since the bytes already waiting wake
    // the main loop.
    const char byte = 1;
    // Only async-signal-safe work here: the main loop reads the pipe.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

QString versionText()
{
    return QString::fromLatin1(Application::VersionLong);
}

void centre(QWidget* window)
{
    // With no primary screen the window stays where it is. Only the area free of panels and task
    // bars counts.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// Pins a window on top for `milliseconds`, then releases it.
void pinOnTop(QWidget* window, double milliseconds, double waitScale)
{
    // No window flag is changed here: showToolWindow sets and clears the stay-on-top flag round
    // this call, and closeToolWindow relies on raising alone.
    window->raise();
    window->activateWindow();
    responsiveWait(milliseconds, waitScale);
}

// Marks the program busy for the waits of a command or of the start-up restore: commands
// that arrive meanwhile are dropped, and the main window shows a busy cursor.
class BusyScope
{
public:
    // Scopes must not be nested, because the destructor sets the flag to false and does not bring
    // back an earlier value. dispatch keeps to this by returning early while m_busy is set.
    BusyScope(bool& busy, QWidget* window) : m_busy(busy), m_window(window)
    {
        m_busy = true;
        if (m_window)
            m_window->setCursor(Qt::WaitCursor);
    }
    ~BusyScope()
    {
        m_busy = false;
        // The QPointer turns null if the window was destroyed during the wait, so the cursor is
        // reset only on a living window.
        if (m_window)
            m_window->unsetCursor();
    }
    // A copy would clear the flag at its own end, while the first scope is still waiting.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
    QPointer<QWidget> m_window;
};

// Commands that only open a window or start a run (which keeps its own state) do not mark
// the program busy; everything else waits on files or outside programs.
bool commandShowsBusy(MainWindow::Command command)
{
    using Command = MainWindow::Command;
    // A command added later counts as busy until it is listed here, which is the cautious side:
    // others are dropped while it works.
    switch (command) {
    case Command::LoadProject:
    case Command::Configuration:
    case Command::Localities:
    case Command::Start:
    case Command::Continue:
    case Command::About:
    case Command::Exit:
        return false;
    default:
        return true;
    }
}

} // namespace

Application::Application(const cli::MainCommandLine& commandLine, ProgramParts parts, QObject* parent)
    : QObject(parent)
    , m_commandLine(commandLine)
    , m_parts(parts)
{
}

Application::~Application()
{
    if (m_signalNotifier) {
        // The default handlers come back before the sockets are closed, so that a late signal
        // cannot write to a closed descriptor or to one reused for something else. The notifier is
        // switched off first for the same reason.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        m_signalNotifier->setEnabled(false);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

// Only a Ready start goes on to mainLoop and shutDown, so the saving done in shutDown does not
// happen after the other results. The exit code is 2 for an unusable folder and 0 for another
// instance or a restart.
int Application::run()
{
    installTerminationHandlers();
    switch (startUp()) {
    case StartResult::Ready:
        break;
    case StartResult::AnotherInstance:
        return 0;
    case StartResult::FolderUnusable:
        return 2;
    case StartResult::WindowFailed:
    case StartResult::Restarting:
        return 0;
    }
    const int code = mainLoop();
    shutDown();
    return code;
}

void Application::installTerminationHandlers()
{
    if (m_signalNotifier)
        return;
    // If no socket pair can be made, the signals keep their earlier handling and m_signalNotifier
    // stays null, which also tells the destructor that there is nothing to undo. The writing end
    // is made non-blocking so that the handler can never hang.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    // The notifier turns the waiting byte into a call on the main thread, where tracing and
    // stopping a run are allowed; inside the handler they are not.
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &Application::onTerminationSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls carry on where possible instead of failing with
    // EINTR in unrelated code.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void Application::onTerminationSignal()
{
    // Reading empties the socket; left unread, the byte would make the notifier fire again and
    // again. Up to 16 signals that arrived close together are taken as one request.
    char buffer[16];
    [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], buffer, sizeof buffer);
    trace::line(QStringLiteral("SEÑAL DE TERMINACIÓN RECIBIDA: cierre ordenado"), 0);
    quit(phv::StopReason::Signal);
}

void Application::requestQuit()
{
    quit(phv::StopReason::UserCancel);
}

void Application::quit(phv::StopReason reason)
{
    // The flag is set before anything else because exit() has no effect when no event loop is
    // running. mainLoop, startUp and the running search look at the flag instead.
    m_quitRequested = true;
    if (m_context.flags.runActive)
        m_context.run.requestStop(reason);
    QCoreApplication::exit(0);
}

Application::StartResult Application::startUp()
{
    const QString folder = programFolder();
    // Nothing is written into a folder that cannot be used: the box names why.
    if (const FolderFault fault = programFolderFault(folder); fault != FolderFault::None) {
        // loadProgramContext has not run on this path, so the defaults and the language are set up
        // here, just far enough to word the message. The dialog presenters are installed early for
        // the same reason.
        applyConfigDefaults(m_context.config);
        readProgramFolder(m_context); // the user's language, when the folder can be read
        std::fprintf(stderr, "placeharvest: %s\n", folderFaultText(fault, folder).toLocal8Bit().constData());
        installDialogPresenters(*m_context.dialogs);
        m_context.dialogs->inform(m_context.language.message(msg::Notice),
                                  m_context.language.message(folderFaultMessageId(fault)).arg(folder));
        return StartResult::FolderUnusable;
    }

    // 2. The switch to the outside download tool.
    m_context.flags.useWget = state::wgetFilesPresent(folder);

    // 4. Autostart mode.
    m_context.flags.autostartMode = m_commandLine.autostart;

    // 5. The version marker.
    const QString versionFile = folder + QStringLiteral("lastVersion.txt");
    // A missing file has size 0 and gets the marker, as does one of 1 or 2 bytes. The 4 bytes of
    // "2.9p" pass the test at the next start, and a longer marker already there is left as it is.
    if (QFileInfo(versionFile).size() < 3)
        writeFileAtomically(versionFile, QByteArray(Version));

    // 3, 6, 7, 9, 10. Folders, country data, settings, the addresses of the map site and the
    // update servers, captions and language: the start-up every way of running shares.
    m_endpointProblems = loadProgramContext(m_context);
    // Has to follow loadProgramContext, which fills the language table these texts are taken from.
    m_locations.setTexts(LocationTexts::fromLanguage(m_context.language));

    // 8. The images are drawn at their scaled size when the windows are built.
    installFontSubstitutions();

    // 11, 12 (the e-mail workers keep their own defaults).
    stepSetTemporaryWorkbookPath();

    // 13. (The restart request and the page-failure counter live in each run.)
    responsiveWait(1500, m_context.environment.waitScale);

    // 14. One instance at a time.
    const bool skipInstanceCheck = m_commandLine.afterUpdate || m_context.flags.autostartMode;
    // The lock object is kept even when tryLock fails and the start goes on, because tick() uses
    // it to try again every second.
    m_instanceLock = std::make_unique<ProgramFolderLock>(folder, ProgramFolderLock::Holder::Window);
    const bool locked = m_instanceLock->tryLock();
    // A restarted copy ("autoinicio", "-update") runs even when a window holds the lock, but
    // takes the lock when it is free so that a later manual start is still kept out. A batch
    // run or a coordinator on the folder keeps every window out.
    if (!skipInstanceCheck || !m_instanceLock->heldByWindow()) {
        // After "-update" with a window still holding the lock, both halves of the outer test are
        // false and the start goes on without the lock. With a batch run holding it,
        // heldByWindow() is false, so this test is reached and the start ends. A manual start
        // always comes here and needs the lock.
        if (!locked) {
            // The text is fetched before the reset, since the lock object supplies it.
            const QString inUse = m_instanceLock->inUseText();
            m_instanceLock.reset();
            std::fprintf(stderr, "placeharvest: %s\n", inUse.toLocal8Bit().constData());
            installDialogPresenters(*m_context.dialogs);
            m_context.dialogs->inform(m_context.language.message(msg::Notice),
                                      QStringLiteral("Placeharvest ") + m_context.language.message(msg::AlreadyOpen));
            return StartResult::AnotherInstance;
        }
    }

    // 15. The watchdog of a previous run is ended; this run writes its first heartbeat.
    if (!m_context.flags.autostartMode) {
        // An autostarted copy leaves a running watchdog alone, and its first heartbeat comes from
        // the tick() call further down.
        watchdog::endRunningWatchdogs(folder);
        watchdog::writeHeartbeat(folder);
    }

    // 16. Windows.
    installDialogPresenters(*m_context.dialogs);
    // Windows are hidden and closed during start-up and between commands, so Qt must not end the
    // loop by itself when none is visible. The program ends through quit().
    QApplication::setQuitOnLastWindowClosed(false);
    m_main = std::make_unique<MainWindow>(m_context, m_locations, m_filters);
    if (!m_main)
        return StartResult::WindowFailed;
    centre(m_main.get());
    // Comes after centre(), so that centring cannot undo anything the desk memory sets.
    m_main->restoreDesk(readDeskMemory(deskMemoryPath()));
    connect(m_main.get(), &MainWindow::commandRequested, this, &Application::dispatch);
    connect(m_main.get(), &MainWindow::closeRequested, this, &Application::requestQuit);

    // 17. The one-second tick.
    tick();
    // The timer fires for the first time a second after its start, which is why tick() is called
    // once by hand. Timeouts are delivered only while events are processed, so long steps without
    // a wait delay the heartbeat.
    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(1000);
    connect(m_tickTimer, &QTimer::timeout, this, &Application::tick);
    m_tickTimer->start();

    // 18.
    initialiseMainWindow();
    // Tells a start-up that was broken off from one that was completed. If the user asks to quit
    // during the waits but the windows were finished, the result is still Ready: mainLoop then
    // returns at once and shutDown does its saving.
    if (m_quitRequested && !m_windowsUp)
        return StartResult::Restarting;

    // 19. The watchdog.
    if (!watchdog::start(folder))
        trace::line(QStringLiteral("CENTINELA: no se pudo iniciar ") + folder + watchdog::executableName(), 0);

    // 20. Autostart continues the current project's run at once.
    if (m_context.flags.autostartMode) {
        // The flag stays set throughout this call and is cleared afterwards, so that searches
        // started later by hand do not count as autostarted.
        runSearch(true);
        m_context.flags.autostartMode = false;
    }
    return StartResult::Ready;
}

// Fills the windows in an order where later steps use what earlier ones loaded. Each early return
// leaves m_quitRequested set and m_windowsUp false, which startUp reads as a start that was broken
// off.
void Application::initialiseMainWindow()
{
    LanguageTable& language = m_context.language;
    const QString folder = programFolder();

    // 1. Trace.
    trace::cleanUp(60, language.message(msg::TraceCreationDate));
    trace::line(QStringLiteral("PLACEHARVEST ") + versionText() + QStringLiteral(" - inicio"), 0);
    for (const QString& problem : m_endpointProblems)
        trace::line(problem, 0);
    m_context.dialogs->setTraceSink([](const QString& text) { trace::line(text); });

    // 2. Results list, news line hidden.
    m_main->rebuildResults();
    // The object names must match those the main window gives its children: findChild returns null
    // for an unknown name, and the result is used directly.
    m_main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_HyperLinkNoticias"))->hide();
    m_main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_ButtonNoticiasCerrar"))->hide();
    responsiveWait(50, m_context.environment.waitScale);

    // 3. Splash.
    m_splash = std::make_unique<AboutWindow>(m_context);
    m_splash->showAsSplash();
    responsiveWait(250, m_context.environment.waitScale);

    // 4. Projects and configuration windows.
    m_projects = std::make_unique<ProjectsWindow>(m_context);
    centre(m_projects.get());
    // The callbacks use the context, the parts and the main window through this object. Those
    // members are declared before m_projects and so are destroyed after it.
    m_projects->setOpenProject([this](const QString& dataFile) {
        if (!m_parts.project) {
            trace::line(QStringLiteral("ABRIR PROYECTO: apertura de proyectos no disponible (") + dataFile
                            + QLatin1Char(')'),
                        0);
            return false;
        }
        return m_parts.project->openProject(m_context, *m_main, dataFile);
    });
    m_projects->setRefreshProject([this](const QString& folder, bool skipUnchanged) {
        // The projects window goes first, because showToolWindow left the main window disabled and
        // the refresh works in the main window.
        closeToolWindow(m_projects.get());
        refreshProject(folder, skipUnchanged);
    });
    m_projects->fillProjectLists(false);
    connect(m_projects.get(), &ProjectsWindow::closeRequested, this,
            [this] { closeToolWindow(m_projects.get()); });
    m_config = std::make_unique<ConfigWindow>(m_context, m_locations, m_filters);
    centre(m_config.get());
    m_projects->installEventFilter(this);
    m_config->installEventFilter(this);
    connect(m_config.get(), &ConfigWindow::closeRequested, this, [this] { closeToolWindow(m_config.get()); });
    m_main->setConfigWindow(m_config.get());
    m_config->fillProgramLanguageChoice();

    // 5.
    m_main->setEnabled(false);
    // The main window was just disabled and stays so until step 12, because these waits let events
    // through and the user must not act on half-filled controls.
    responsiveWait(10, m_context.environment.waitScale);
    m_main->setWindowTitle(QStringLiteral("Placeharvest - ") + versionText());
    responsiveWait(10, m_context.environment.waitScale);
    m_main->setStatusLine1(language.message(msg::Waiting));
    m_main->setStatusLine2(language.message(msg::Waiting));
    m_main->setStartEnabled(false);
    m_main->setContinueEnabled(false);
    m_main->setCancelEnabled(false);

    // 6. Map-site languages, countries.
    m_config->fillMapSiteLanguageChoice(mapSiteLanguages());
    responsiveWait(10, m_context.environment.waitScale);
    m_config->fillCountryChoice();
    // The first country gives the lists a valid starting choice, as the settings have not been
    // read yet. Step 8 puts the stored location in its place; with no country data the choice is
    // skipped.
    if (!m_locations.countries().isEmpty())
        m_locations.chooseCountry(0, m_context.config, m_context.proyecto, *m_context.dialogs, folder);
    m_config->showLocationChoices();
    m_locations.takeInto(m_context.proyecto);

    // 7. Defaults, then the settings file over them; ignore lists.
    applyConfigDefaults(m_context.config);
    settings::read(m_context);
    m_main->showSettings();
    m_filters.loadIgnoreLists();
    m_config->showFilterLists();

    // 8. The stored location, a fresh run position, an empty results list.
    m_locations.restoreFrom(m_context.proyecto, m_context.config, *m_context.dialogs, folder);
    // Shown a second time because step 6 could only show the first country; the stored location is
    // known only after settings::read.
    m_config->showLocationChoices();
    resetRunPosition(m_context.proyecto);
    m_main->rebuildResults();
    m_main->showSettings();
    m_main->setColumnWidths();

    // 9. Show the main window.
    m_main->hide();
    m_main->show();
    QCoreApplication::processEvents();
    m_main->bringToFront();
    responsiveWait(100, m_context.environment.waitScale);

    // 10. Updates.
    if (stepUpdateCheck()) {
        // The new copy has already been started by stepUpdateCheck, so this one only has to leave;
        // the flag makes startUp return Restarting.
        m_quitRequested = true;
        return;
    }
    // A step told the user that the program closes: the start-up ends here, in order.
    if (m_parts.update && m_parts.update->programEndAsked(m_context)) {
        requestQuit();
        return;
    }

    // 11. Spreadsheet library and browser.
    stepLoadSpreadsheetLibrary();
    stepStartBrowser();
    if (m_parts.search && m_parts.search->programEndAsked()) {
        requestQuit();
        return;
    }

    // 12.
    m_main->setInitialisingVisible(false);
    // The keywords of the last session; the example keyword on a first start.
    m_main->setKeywordText(readDeskMemory(deskMemoryPath()).keywords.value_or(language.message(msg::SampleKeyword)));
    m_main->setStatusLine1(language.message(msg::Waiting));
    m_main->setEnabled(true);
    responsiveWait(10, m_context.environment.waitScale);

    // 13. End of the splash; the population filter stays hidden from here on.
    m_splash->close();
    m_splash.reset();
    m_config->setPopulationVisible(false);
    responsiveWait(50, m_context.environment.waitScale);

    // 14. News line.
    QFile news(folder + QStringLiteral("phvnoticia.txt"));
    // Cleared first, so a missing or unreadable file leaves no news. Only the first line counts:
    // "Hello|target" gives the text "Hello" and the address "target", and a line without a bar
    // gives an empty address.
    m_context.config.MarqueeTxt.clear();
    m_context.config.MarqueeUrl.clear();
    if (news.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString first = QString::fromUtf8(news.readLine()).trimmed();
        m_context.config.MarqueeTxt = first.section(QLatin1Char('|'), 0, 0);
        m_context.config.MarqueeUrl = first.section(QLatin1Char('|'), 1, 1);
    }
    m_main->startNews();
    m_main->bringToFront();

    // 15, 16.
    m_main->takeOptionsIntoSettings();
    {
        // The main window has been enabled since step 12, so commands can already arrive while the
        // project loads; this scope makes dispatch drop them.
        const BusyScope busy(m_busy, m_main.get());
        stepLoadCurrentProject();
    }
    m_main->setColumnWidths();
    m_main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_EditorKeywords"))->setFocus();
    // Must stay the last statement, as it vouches for every step above.
    m_windowsUp = true;
}

int Application::mainLoop()
{
    // A quit asked for during start-up came before exec(), where exit() is lost. Without this test
    // the loop would start and wait for a second request.
    if (m_quitRequested)
        return 0;
    return QApplication::exec();
}

void Application::shutDown()
{
    // A second call does nothing, so the settings are saved and the lock is released just once.
    if (m_shutDownDone)
        return;
    m_shutDownDone = true;
    trace::line(QStringLiteral("FIN DE PLACEHARVEST: cierre ordenado"), 0);
    // 1.
    if (m_tickTimer) {
        // The timer has to stop before the heartbeat is removed, or the next tick would write it
        // again.
        m_tickTimer->stop();
        disconnect(m_tickTimer, nullptr, this, nullptr);
    }
    // 2.
    watchdog::removeHeartbeat(programFolder());
    // 3.
    stepUnloadBrowser();
    // 4.
    if (m_main) {
        settings::LocationChoices choices;
        choices.countryText = m_locations.countryText();
        // A level without a selection may give a negative index; qMax stores it as 0, so -1
        // becomes 0 and 3 stays 3.
        choices.communityIndex = qMax(0, m_locations.selected(LocationLevel::Region));
        choices.provinceIndex = qMax(0, m_locations.selected(LocationLevel::Province));
        choices.localityIndex = qMax(0, m_locations.selected(LocationLevel::Locality));
        settings::save(m_context, choices);
        QString deskError;
        if (!writeDeskMemory(deskMemoryPath(), m_main->desk(), &deskError))
            trace::line(deskError, 0);
        m_main->hide();
    } else {
        // Without a main window the location lists were never filled, so no choices are passed
        // along.
        settings::save(m_context);
    }
    // With no current project left, stepUpdateCheck at the next start goes on to look for an
    // update instead of returning early.
    currentProject::remove();
    trace::close();
    // Released last, so that another copy cannot start while this one is still writing its files.
    // A restarted copy that never got the lock has nothing to release.
    if (m_instanceLock && m_instanceLock->isLocked())
        m_instanceLock->unlock();
}

// The test of m_shutDownDone keeps a late tick from taking back the lock that shutDown has just
// released.
void Application::tick()
{
    if (m_main)
        m_main->showClock();
    watchdog::writeHeartbeat(programFolder());
    // A restarted copy takes the one-instance lock as soon as the copy before it is gone.
    if (m_instanceLock && !m_instanceLock->isLocked() && !m_shutDownDone)
        m_instanceLock->tryLock();
}

void Application::dispatch(MainWindow::Command command)
{
    // Toolbar commands are not queued: they are dropped while a run, another command or the
    // start-up restore is inside its waits (an export's wait must not see the project saved
    // away or a run started under it).
    if (m_context.flags.runActive || m_busy)
        return;
    // Declared outside the switch so that the scope, when there is one, lasts until dispatch
    // returns and covers the whole step.
    std::optional<BusyScope> busy;
    if (commandShowsBusy(command))
        busy.emplace(m_busy, m_main.get());
    using Command = MainWindow::Command;
    switch (command) {
    case Command::LoadProject:
        // Passing the present selection back in keeps the list on temporary projects if that was
        // the user's last choice.
        m_projects->fillProjectLists(m_projects->temporarySelected());
        showToolWindow(m_projects.get());
        break;
    case Command::SaveProject:
        stepSaveProject();
        break;
    case Command::ExportCsv:
        stepExportCsv();
        break;
    case Command::ExportXls:
        stepExportXls();
        break;
    case Command::ExportJsonLines:
    case Command::ExportGeoJson:
        stepExportOpenFormat(command == Command::ExportGeoJson);
        break;
    case Command::Localities:
        m_config->selectFirstTab();
        showToolWindow(m_config.get());
        break;
    case Command::Configuration:
        showToolWindow(m_config.get());
        break;
    case Command::Start:
        runSearch(false);
        break;
    case Command::Continue:
        runSearch(true);
        break;
    case Command::About: {
        // A fresh window for each command, apart from the start-up splash. runModal returns only
        // after it is closed, so a local object is enough.
        AboutWindow about(m_context);
        centre(&about);
        about.installEventFilter(this);
        about.runModal();
        m_main->bringToFront();
        break;
    }
    case Command::Exit:
        // Like the other commands, this one is dropped during a run. The main window's
        // closeRequested signal goes straight to requestQuit and so gets through even then.
        requestQuit();
        break;
    }
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The main window handles its own restore; here the other windows bring it forward too.
    if (event->type() == QEvent::WindowStateChange && m_main && watched != m_main.get()) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const auto* window = qobject_cast<QWidget*>(watched);
        // Minimised to normal and maximised to normal both pass. Normal to maximised fails the
        // first test, and maximised to minimised fails the second. The call is queued so that the
        // window finishes its own change before the main window is raised.
        if (window && (change->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
            !(window->windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(m_main.get(), &MainWindow::bringToFront, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void Application::showToolWindow(QWidget* window)
{
    // Disabling the main window makes the tool window act as modal without a nested event loop;
    // closeToolWindow enables it again.
    m_main->setEnabled(false);
    window->setEnabled(true);
    window->show();
    // Changing a window flag hides a visible window in Qt, so show() has to follow both the
    // setting and the clearing.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    pinOnTop(window, 50, m_context.environment.waitScale);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window->show();
}

void Application::closeToolWindow(QWidget* window)
{
    window->hide();
    // Disabled as well as hidden, which is why showToolWindow enables the window before showing
    // it.
    window->setEnabled(false);
    m_main->setEnabled(true);
    pinOnTop(m_main.get(), 200, m_context.environment.waitScale);
    m_main->bringToFront();
    responsiveWait(200, m_context.environment.waitScale);
}

void Application::runSearch(bool continueMode, const std::vector<PlaceRecord>& known)
{
    if (m_context.flags.runActive)
        return;
    if (!m_parts.search) {
        trace::line(QStringLiteral("PLACEHARVEST_INICIAR(): el motor de búsqueda no está disponible en esta compilación"),
                    0);
        return;
    }
    m_main->showChangesFilter(false); // the list is the run's now
    {
        // The inner block ends the active mark as soon as the search returns, before the quit
        // tests below. The search polls m_quitRequested through the callback, so a quit in the
        // middle of a run can reach it.
        run::ActiveRun active(m_context.flags);
        m_parts.search->run(
            m_context, *m_main, continueMode, [this] { return m_quitRequested; }, known);
    }
    if (m_parts.search->programEndAsked())
        m_quitRequested = true;
    // Repeated here for an end asked for by the search itself, which did not pass through quit().
    if (m_quitRequested)
        QCoreApplication::exit(0);
}

void Application::refreshProject(const QString& projectFolder, bool skipUnchanged)
{
    if (m_context.flags.runActive || !m_parts.project || !m_parts.search)
        return;
    WindowRefreshSteps steps;
    steps.open = [this](const QString& dataFile) { return m_parts.project->openProject(m_context, *m_main, dataFile); };
    steps.skipUnchanged = skipUnchanged;
    // Counts as success only if the run finished and nobody asked to quit, so refreshInWindow can
    // tell a complete run from one that was cut short.
    steps.runContinued = [this](const std::vector<PlaceRecord>& known) {
        runSearch(true, known);
        return !m_quitRequested && m_parts.search->lastRunFinished();
    };
    QString counts;
    QString error;
    switch (refreshInWindow(m_context, *m_main, projectFolder, steps, &counts, &error)) {
    case WindowRefreshEnd::Refreshed:
        trace::line(QStringLiteral("REFRESH: ") + projectFolder + QLatin1Char(' ') + counts, 1);
        m_context.dialogs->inform(QStringLiteral("Info"), counts);
        break;
    case WindowRefreshEnd::Failed:
        trace::line(QStringLiteral("REFRESH: ") + error, 1);
        m_context.dialogs->inform(QStringLiteral("Error"), error, dialogs::Icon::Error);
        break;
    // A stopped refresh gets no message, unlike the two other ends.
    case WindowRefreshEnd::Stopped:
        break;
    }
}

// Steps of other parts

void Application::stepSetTemporaryWorkbookPath()
{
    // No trace line when the part is missing, unlike the other steps: this runs before
    // initialiseMainWindow has set up the trace.
    if (m_parts.project)
        m_parts.project->setTemporaryWorkbookPath(m_context);
}

bool Application::stepUpdateCheck()
{
    if (m_parts.update)
        m_parts.update->chooseUpdateServer(m_context);
    else
        trace::line(QStringLiteral("ACTUALIZACIÓN: elección de servidor no disponible; paso omitido"), 0);
    // A current project with content is left to stepLoadCurrentProject, and no restart for an
    // update gets in its way. An empty file does not count as one.
    if (currentProject::exists() && QFileInfo(currentProject::defaultPath()).size() > 0)
        return false;
    if (!m_parts.update) {
        trace::line(QStringLiteral("ACTUALIZACIÓN: comprobación no disponible; paso omitido"), 0);
        return false;
    }
    if (!m_parts.update->checkForUpdate(m_context, [this](const QString& text) { m_main->setStatusLine1(text); }))
        return false;
    const QString folder = programFolder();
    // A missing or empty file is left alone. QFile::rename does not overwrite, so if the new name
    // is already taken both files stay.
    const QFileInfo test(folder + QStringLiteral("_test.txt"));
    if (test.exists() && test.size() > 0)
        QFile::rename(test.filePath(), folder + QStringLiteral("_test.txt_"));
    // The copy is detached and outlives this process. It needs "-update" because this process
    // still holds the folder lock, which would otherwise turn the copy away.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-update")}, folder);
    responsiveWait(200, m_context.environment.waitScale);
    return true;
}

void Application::stepLoadSpreadsheetLibrary()
{
    if (m_parts.project)
        m_parts.project->loadSpreadsheetLibrary(m_context);
    else
        trace::line(QStringLiteral("LIBRERÍA DE HOJAS DE CÁLCULO: no disponible; paso omitido"), 0);
}

void Application::stepStartBrowser()
{
    // Needs the main window, since the browser is given an area inside it.
    if (m_parts.search)
        m_parts.search->startBrowser(m_context, *m_main, m_main->browserArea());
    else
        trace::line(QStringLiteral("NAVEGADOR: no disponible; paso omitido"), 0);
}

void Application::stepLoadCurrentProject()
{
    if (m_parts.project)
        m_parts.project->loadCurrentProject(m_context, *m_main);
    else
        trace::line(QStringLiteral("PROYECTO ACTUAL: carga no disponible; paso omitido"), 0);
}

void Application::stepUnloadBrowser()
{
    // shutDown calls this while the main window still exists, because the browser was started in
    // an area of that window.
    if (m_parts.search)
        m_parts.search->unloadBrowser();
    else
        trace::line(QStringLiteral("NAVEGADOR: nada que descargar"), 0);
}

void Application::stepSaveProject()
{
    // dispatch holds a BusyScope round this step and the exports, so no other command can change
    // the project during their waits.
    if (m_parts.project)
        m_parts.project->saveProject(m_context, *m_main);
    else
        trace::line(QStringLiteral("GRABAR PROYECTO: no disponible en esta compilación"), 0);
}

void Application::stepExportCsv()
{
    if (m_parts.project)
        m_parts.project->exportCsv(m_context, *m_main);
    else
        trace::line(QStringLiteral("EXPORTAR CSV: no disponible en esta compilación"), 0);
}

void Application::stepExportXls()
{
    if (m_parts.project)
        m_parts.project->exportXls(m_context, *m_main);
    else
        trace::line(QStringLiteral("EXPORTAR XLS: no disponible en esta compilación"), 0);
}

void Application::stepExportOpenFormat(bool geoJson)
{
    // The format is tested together with the part, so the second branch is JSON Lines and the last
    // one means that the part is missing, whatever the format.
    if (m_parts.project && geoJson)
        m_parts.project->exportGeoJson(m_context, *m_main);
    else if (m_parts.project)
        m_parts.project->exportJsonLines(m_context, *m_main);
    else
        trace::line(geoJson ? QStringLiteral("EXPORTAR GEOJSON: no disponible en esta compilación")
                            : QStringLiteral("EXPORTAR JSONL: no disponible en esta compilación"),
                    0);
}

} // namespace phv::ui
