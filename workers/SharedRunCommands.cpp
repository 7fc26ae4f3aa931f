#include "workers/SharedRunCommands.h"

#include "browser/host/Environment.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "common/ProgramCommandLines.h"
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/BrowsersPerProxy.h"
#include "core/ConsoleRunView.h"
#include "core/CurrentProject.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/ProgramContext.h"
#include "core/RunProgress.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "core/Wait.h"
#include "project/ContinueProject.h"
#include "proxy/ProxySettings.h"
#include "queue/JobList.h"
#include "queue/QueueOutage.h"
#include "search/RunEnd.h"
#include "search/SearchEngine.h"
#include "update/StartupSteps.h"
#include "workers/Coordinator.h"
#include "workers/JobPace.h"
#include "workers/JobWorker.h"
#include "workers/RunKnownPlaces.h"
#include "workers/WorkerCount.h"
#include "workers/WorkerPool.h"
#include "workers/WorkerProxy.h"

#include <QApplication>
#include <QHostInfo>

#include <csignal>
#include <cstdio>

namespace phv::workers {

namespace {

// Process-wide: set from the signal handler only, read by the run's loops and by the run's
// control, through which the search in hand unwinds at its next wait.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void stopSharedRunOnSignal(int)
{
    g_stopSignal = 1;
}

void catchStopSignals()
{
    std::signal(SIGTERM, stopSharedRunOnSignal);
    std::signal(SIGINT, stopSharedRunOnSignal);
}

void fail(const QString& command, const QString& message)
{
    std::fputs((command + QStringLiteral(": ") + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

// The console of a batch run with several browsers.
class ConsoleView : public CoordinatorView
{
public:
    void progress(const queue::QueueCounts& counts, double placesPerMinute) override
    {
        const QString line = QStringLiteral("progress: jobs done %1, leased %2, waiting %3, given up %4; places %5 "
                                            "(%6 per minute)")
                                 .arg(counts.done)
                                 .arg(counts.leased)
                                 .arg(counts.waiting)
                                 .arg(counts.givenUp)
                                 .arg(counts.places)
                                 .arg(placesPerMinute, 0, 'f', 1) +
                             timeLeftSuffix(counts);
        if (line != m_lastProgress)
            printLine(line);
        m_lastProgress = line;
    }
    void placesWritten(const QVector<queue::StoredPlace>& places, qint64 firstRow) override
    {
        qint64 row = firstRow;
        for (const queue::StoredPlace& place : places)
            printLine(QStringLiteral("place: row %1: %2").arg(row++).arg(place.record.name));
    }
    void workerLine(int worker, const QString& line) override
    {
        printLine(QStringLiteral("worker %1: %2").arg(worker).arg(line));
    }
    void message(const QString& line) override { printLine(QStringLiteral("run: ") + line); }
    // The lines of map views, area summaries and cut lists read as a one-browser run's.
    RunView* searchView() override { return &m_searches; }
    void searchesGivenUp(const QStringList& searches) override
    {
        for (const QString& search : searches)
            printLine(QStringLiteral("given up: ") + search);
        printLine(QStringLiteral("run: %1 given up, %2 places may be missing; --continue tries %3 again")
                      .arg(searches.size() == 1 ? QStringLiteral("1 search")
                                                : QStringLiteral("%1 searches").arg(searches.size()),
                           searches.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"),
                           searches.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    }

private:
    // ", about N min left" once a job of this run has ended; the line's start stays as it was.
    QString timeLeftSuffix(const queue::QueueCounts& counts)
    {
        const QString left = timeLeftText(m_texts, m_pace.next(counts));
        return left.isEmpty() ? left : QStringLiteral(", ") + left;
    }

    QString m_lastProgress;
    JobPace m_pace;
    LanguageTable m_texts; // the built-in English, like every other line of the batch run
    ConsoleRunView m_searches{[](const QString& line) { printLine(line); }};
};

// "--workers auto": the count the machine holds, and the line that says why.
int chosenWorkers(const ProgramEnvironment& environment, qsizetype proxies, int perProxy, qsizetype searches)
{
    WorkerLimits limits;
    limits.memory = readMachineMemory(environment.meminfoFile, &limits.memoryError);
    limits.proxies = proxies;
    limits.browsersPerProxy = perProxy;
    limits.searches = searches;
    const WorkerChoice choice = chooseWorkerCount(limits);
    printLine(QStringLiteral("run: ") + choice.reason);
    return choice.workers;
}

// Several workers on this machine: the same command line, once per worker.
int superviseWorkers(const cli::MainCommandLine& commandLine, int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Each worker is one: "--workers N" stays with the supervisor.
    const QStringList arguments =
        cli::withoutOption(cli::mainProgramSpec(), commandLine.parsed.arguments, QStringLiteral("--workers"));
    // The run's proxies and searches are the coordinator's: here only the memory decides.
    const int workers =
        commandLine.workersAuto ? chosenWorkers(ProgramEnvironment::fromProcess(), 0, 1, 0) : commandLine.workers;
    WorkerPool pool(QCoreApplication::applicationFilePath(), arguments, workers);
    pool.setOutput(
        [](int worker, const QString& line) { printLine(QStringLiteral("worker %1: %2").arg(worker).arg(line)); });
    pool.setRestartWanted([] { return g_stopSignal == 0; });
    catchStopSignals();
    pool.start();
    do {
        responsiveWaitUnscaled(500);
    } while (pool.running() > 0 && g_stopSignal == 0);
    const bool stopped = g_stopSignal != 0;
    pool.stop(60000);
    return stopped ? 3 : 0;
}

// The run's settings, as the coordinator's user chose them, and the places a refresh passes over.
bool takeRunSettings(queue::JobQueue& queue, qint64 runId, AppContext& context, std::vector<PlaceRecord>* known,
                     QString* error)
{
    const auto text = queue.runSettings(runId);
    if (!text) {
        *error = queue.lastError();
        return false;
    }
    *known = knownPlacesIn(*text);
    const QString language = context.config.idiomaPrograma;
    phv::settings::readText(*text, context.config, context.proyecto);
    if (context.config.idiomaPrograma != language)
        context.language.load(context.config.idiomaPrograma, programFolder());
    return true;
}

// A proxy serves one worker at a time (or "browsers per proxy"): said once, before the workers
// start. A gateway line gives every worker a session of its own.
void sayProxyShortage(int workers, const QVector<proxy::ProxyAddress>& list)
{
    if (std::any_of(list.begin(), list.end(), [](const proxy::ProxyAddress& p) { return p.isGateway(); }))
        return;
    const qsizetype proxies = list.size();
    const int perProxy = browsersPerProxy();
    if (perProxy > 1) {
        if (workers > proxies * perProxy)
            printLine(QStringLiteral("run: %1 workers and %2 usable proxies, %3 browsers a proxy: %4 workers wait "
                                     "for a proxy")
                          .arg(workers)
                          .arg(proxies)
                          .arg(perProxy)
                          .arg(workers - proxies * perProxy));
        return;
    }
    if (proxies > 0 && workers > proxies)
        printLine(QStringLiteral("run: %1 workers and %2 usable proxies, one proxy a worker: %3 workers wait for a "
                                 "proxy")
                      .arg(workers)
                      .arg(proxies)
                      .arg(workers - proxies));
}

// The lines before "project:": how the run ended and what to do next, as a single-browser
// batch run says it.
QStringList sharedEndLines(const AppContext& context, CoordinatorOutcome outcome, int setAside,
                           const cli::MainCommandLine& arguments)
{
    const QString workersText = arguments.workersAuto ? QStringLiteral("auto") : QString::number(arguments.workers);
    QStringList continueCommand{QStringLiteral("placeharvest"), QStringLiteral("--batch"), arguments.keywordsFile,
                                QStringLiteral("--workers"), workersText};
    if (!arguments.refreshProject.isEmpty())
        continueCommand =
            QStringList{QStringLiteral("placeharvest"), QStringLiteral("--refresh"), arguments.refreshProject,
                        QStringLiteral("--workers"), workersText};
    if (!arguments.queue.isEmpty())
        continueCommand << QStringLiteral("--queue") << arguments.queue;
    if (!arguments.proxies.isEmpty())
        continueCommand << QStringLiteral("--proxies") << arguments.proxies;
    continueCommand << QStringLiteral("--continue");
    const QString again = search::shellCommand(continueCommand);
    if (outcome == CoordinatorOutcome::GivenUp)
        // One line: the searches are named just above it, where the last lines are read.
        return {QStringLiteral("run: failed: searches given up (named above), their places may be missing; ") + again +
                QStringLiteral(" tries them again")};
    if (outcome == CoordinatorOutcome::NoProxy)
        return {QStringLiteral("run: failed: every proxy of the run cannot be used (unreachable, password refused or "
                               "no way to the map site)"),
                QStringLiteral("run: check them with ") +
                    search::shellCommand(
                        {QStringLiteral("placeharvest"), QStringLiteral("--check-proxies"), arguments.proxies}) +
                    QStringLiteral(", then ") + again + QStringLiteral(" goes on where it stopped")};
    search::RunEnd end;
    end.outcome = outcome == CoordinatorOutcome::Stopped ? search::RunOutcome::Stopped
                  : setAside > 0                         ? search::RunOutcome::SetAside
                                                         : search::RunOutcome::Finished;
    end.stopReason = g_stopSignal != 0 ? StopReason::Signal : StopReason::None;
    for (int i = 0; i < setAside; ++i)
        end.setAside.append(QString());
    return search::batchEndLines(context, end, again);
}

} // namespace

bool runsInWorkers(const cli::MainCommandLine& commandLine)
{
    return commandLine.mode == cli::MainCommandLine::Mode::SharedBatch ||
           (commandLine.mode == cli::MainCommandLine::Mode::Batch && proxiesWanted(commandLine.proxies));
}

int runSharedBatch(const cli::MainCommandLine& arguments, const QString& areaText, int argc, char** argv,
                   const std::vector<PlaceRecord>& known)
{
    const QString command = QStringLiteral("placeharvest --batch");
    QCoreApplication application(argc, argv);
    // Checked before anything is made or read: the address may hold a password, which is
    // refused without being shown.
    QString addressError;
    if (!queue::parseQueueAddress(arguments.queue, QStringLiteral("/"), nullptr, &addressError)) {
        fail(command, addressError);
        return 2;
    }
    CoordinatorOptions options;
    QString keywordError;
    options.keywords = readKeywordFile(arguments.keywordsFile, &keywordError);
    if (options.keywords.isEmpty()) {
        fail(command, keywordError);
        return 2;
    }
    for (const QString& warning : longKeywordWarnings(options.keywords))
        fail(command, warning);
    AppContext context;
    openRunTrace(context, loadProgramContext(context));
    LocationChoices locations;
    restoreLocationChoices(context, locations);
    RecordLines lines;
    if (!phv::project::projectForWindowlessRun(context, lines, arguments.continueRun)) {
        fail(command, QStringLiteral("there is no project to continue"));
        return 2;
    }
    // A refresh searches the localities its project chose, not the last run's.
    if (!arguments.refreshProject.isEmpty())
        restoreLocationChoices(context, locations);
    options.workers = arguments.workers;
    options.queueAddress = arguments.queue;
    options.continueRun = arguments.continueRun;
    options.areaText = areaText;
    options.knownPlaces = known;
    options.localities = locations.buildLocalityList(context.proyecto, context.config);
    options.program = QCoreApplication::applicationFilePath();
    options.leaseMs = context.environment.leaseMs;
    options.proxiesFile =
        prepareRunProxies(context, arguments.proxies, [&command](const QString& problem) { fail(command, problem); });
    const QVector<proxy::ProxyAddress> proxyList =
        options.proxiesFile.isEmpty() ? QVector<proxy::ProxyAddress>{}
                                      : proxy::proxiesForRun(context.config, arguments.proxies).proxies;
    // A gateway line carries as many browsers as it is given sessions: no limit from proxies then.
    const bool gateway = std::any_of(proxyList.begin(), proxyList.end(),
                                     [](const proxy::ProxyAddress& p) { return p.isGateway(); });
    if (arguments.workersAuto)
        options.workers = chosenWorkers(
            context.environment, gateway ? 0 : proxyList.size(), browsersPerProxy(),
            queue::buildJobList(options.keywords, options.localities, context.language.message(msg::EmptyList)).size());
    else if (!proxyList.isEmpty())
        sayProxyShortage(options.workers, proxyList);

    ConsoleView view;
    Coordinator coordinator(context, view, options);
    catchStopSignals();
    const CoordinatorOutcome outcome = coordinator.run([] { return g_stopSignal != 0; });
    if (outcome == CoordinatorOutcome::NotStarted) {
        // A refused start changes nothing: the settings and the current project stay as they were.
        trace::close();
        fail(command, QStringLiteral("the run could not start: ") + coordinator.lastError());
        return 2;
    }
    showRunProxies(context, arguments.proxies, arguments.queue);
    const QString projectFolder = context.proyecto.rutaPROYECTO;
    // A refresh's settings and lines name the project, which its folder becomes at the end.
    if (!arguments.refreshProject.isEmpty())
        context.proyecto.rutaPROYECTO = arguments.refreshProject;
    settings::save(context);
    currentProject::remove();
    trace::close();
    for (const QString& line : sharedEndLines(context, outcome, coordinator.setAsideCount(), arguments))
        printLine(line);
    if (arguments.refreshProject.isEmpty())
        printLine(QStringLiteral("project: ") + projectFolder);
    switch (outcome) {
    case CoordinatorOutcome::Stopped:
        return 3;
    case CoordinatorOutcome::GivenUp:
        return 4;
    case CoordinatorOutcome::NoProxy:
        return 7; // every proxy failed its check: --continue resumes once one works
    default:
        return coordinator.setAsideCount() > 0 ? 4 : 0;
    }
}

int runWorker(const cli::MainCommandLine& arguments, int argc, char** argv)
{
    const QString command = QStringLiteral("placeharvest --worker");
    if (arguments.workersGiven && (arguments.workers > 1 || arguments.workersAuto))
        return superviseWorkers(arguments, argc, argv);

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PLACEHARVEST_NO_DIALOGS", "1");
    browser::prepareEnvironment();
    QApplication application(argc, argv);
    AppContext context;
    loadProgramContext(context);

    catchStopSignals();
    const auto stopRequested = [] { return g_stopSignal != 0; };

    // A queue that is away (restarted, not up yet) is waited for, as during the run.
    queue::JobQueue queue;
    queue::QueueOutage outage(queue, 0, context.environment.leaseMs, printLine, context.environment.queueOutageMs);
    if (!queue.open(arguments.queue, arguments.project) &&
        (!outage.noteFailure() || !outage.waitUntilBack(stopRequested))) {
        if (g_stopSignal != 0)
            return 3;
        fail(command, queue.lastError());
        return 2;
    }
    qint64 runId = 0;
    if (!arguments.project.isEmpty()) {
        runId = queue.openRun(arguments.project);
    } else if (const auto found = queue.runWithWork()) {
        runId = found->id;
        printLine(QStringLiteral("joins the run of ") + found->projectFolder);
    } else if (queue.lastError().isEmpty()) {
        printLine(QStringLiteral("no run has jobs left"));
        return 0;
    }
    QString error = queue.lastError();
    std::vector<PlaceRecord> known;
    if (runId == 0 || !takeRunSettings(queue, runId, context, &known, &error)) {
        fail(command, error);
        return 2;
    }

    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString owner = QHostInfo::localHostName() + QLatin1Char('/') + pid;
    catchStopSignals();
    // One rider of the queue's outages for the proxy's hold and the jobs: said once, ridden once.
    queue::QueueOutage runOutage(queue, runId, context.environment.leaseMs, printLine,
                                 context.environment.queueOutageMs);
    // With proxies this process is bound to one of them before its browser starts.
    WorkerProxyBinding proxyBinding;
    if (const auto exitCode = proxyBinding.bind(
            context, arguments.proxies, runId, owner, queue, runOutage, [] { return g_stopSignal != 0; },
            [&command](const QString& text) { fail(command, text); }))
        return *exitCode;

    FilterLists filters(programFolder());
    filters.loadIgnoreLists();
    search::SearchEngine engine(context);
    engine.setErrorNoticeCheck(update::errorNoticeCheck);
    engine.setBlockPolicy(proxyBinding.blockPolicy());
    engine.setJobKnownPlace(search::knownPlaceAmong(known));
    if (!engine.startHeadlessBrowser()) {
        fail(command, QStringLiteral("the browser could not be started"));
        return 2;
    }
    JobWorker worker(context, engine, filters, queue, runId, owner, context.environment.leaseMs, &runOutage);
    worker.setOutput(printLine);
    worker.setStopRequested(stopRequested);
    context.run.watchSignalFlag(&g_stopSignal);
    const WorkerOutcome outcome = worker.run();
    context.run.watchSignalFlag(nullptr);
    engine.unloadBrowser();
    switch (outcome) {
    case WorkerOutcome::NoWorkLeft:
        printLine(QStringLiteral("no jobs left; %1 done here").arg(worker.jobsDone()));
        return 0;
    case WorkerOutcome::Stopped:
        return 3;
    case WorkerOutcome::Blocked:
        return proxyBinding.switchWanted() ? kWorkerExitNewProxy : 3;
    case WorkerOutcome::Failed:
        fail(command, worker.lastError());
        return 2;
    }
    return 2;
}

} // namespace phv::workers
