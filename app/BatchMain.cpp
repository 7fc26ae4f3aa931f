#include "app/BatchMain.h"

#include "app/QtDiagnostics.h"
#include "app/RefreshCommand.h"

#include "core/AppContext.h"
#include "core/ConsoleRunView.h"
#include "core/CurrentProject.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/ProgramContext.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "browser/host/Environment.h"
#include "common/ProgramCommandLines.h"
#include "common/ProgramFolder.h"
#include "geo/Area.h"
#include "project/ContinueProject.h"
#include "proxy/ProxyCheckCommand.h"
#include "proxy/ProxySettings.h"
#include "search/RunEnd.h"
#include "search/SearchEngine.h"
#include "update/StartupSteps.h"
#include "workers/SharedRunCommands.h"

#include <QApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace phv::ui {

namespace {

// Set by the signal handler only; the run's control sees it at the run's next wait and the
// run unwinds, like after Cancel.
volatile std::sig_atomic_t g_stopSignal = 0;

// Only a flag is set because little else is allowed in a signal handler; C linkage matches what
// std::signal() expects.
extern "C" void stopOnSignal(int)
{
    g_stopSignal = 1;
}

void fail(const QString& message)
{
    std::fputs(("placeharvest --batch: " + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

int batchExitCode(phv::search::RunOutcome outcome)
{
    switch (outcome) {
    case phv::search::RunOutcome::Stopped:
    case phv::search::RunOutcome::RestartRequested:
        return 3;
    case phv::search::RunOutcome::SetAside:
        return 4; // searches set aside: --continue makes them again
    case phv::search::RunOutcome::Blocked:
        return 5; // the site refused a search: --continue makes it again
    case phv::search::RunOutcome::SiteUnreachable:
        return 6; // the map site could not be reached: --continue makes the search again
    case phv::search::RunOutcome::NotStarted:
        return 2;
    case phv::search::RunOutcome::Finished:
        break;
    }
    return 0;
}

// "--batch" with one browser; `areaText` is the stored form of --area (empty: none).
// `known`: the places a refresh passes over (empty: every place is opened).
int runBatch(const phv::cli::MainCommandLine& arguments, const QString& areaText, int argc, char** argv,
             const phv::search::KnownPlace& known = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PLACEHARVEST_NO_DIALOGS", "1");
    phv::browser::prepareEnvironment();
    QApplication application(argc, argv);

    AppContext context;
    phv::openRunTrace(context, phv::loadProgramContext(context));
    // A list without a usable proxy runs without proxy (with proxies the run is a shared one).
    for (const QString& problem : phv::proxy::proxiesForRun(context.config, arguments.proxies).problems)
        fail(problem);
    QString keywordError;
    const QString keywords = phv::readKeywordFile(arguments.keywordsFile, &keywordError);
    if (keywords.isEmpty()) {
        fail(keywordError);
        return 2;
    }
    for (const QString& warning : phv::longKeywordWarnings(keywords))
        fail(warning);
    FilterLists filters(phv::programFolder());
    filters.loadIgnoreLists();
    LocationChoices locations;
    phv::restoreLocationChoices(context, locations);
    RecordLines lines;
    if (!phv::project::projectForWindowlessRun(context, lines, arguments.continueRun)) {
        fail(QStringLiteral("there is no project to continue"));
        return 2;
    }
    // A refresh searches the localities its project chose, not the last run's.
    if (!arguments.refreshProject.isEmpty())
        phv::restoreLocationChoices(context, locations);

    phv::search::SearchEngine engine(context);
    engine.setErrorNoticeCheck(phv::update::errorNoticeCheck);
    if (!engine.startHeadlessBrowser()) {
        fail(QStringLiteral("the browser could not be started"));
        return 2;
    }
    context.run.watchSignalFlag(&g_stopSignal);
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);

    // The run's figures are for developers: the trace keeps them, --verbose prints them too.
    const auto figure = [&arguments](const QString& line) {
        phv::trace::line(line, -1);
        if (arguments.verbose)
            printLine(line);
    };
    ConsoleRunView view({}, figure);
    phv::search::RunInputs inputs{lines, locations, filters, [&keywords] { return keywords; }};
    inputs.areaText = areaText;
    inputs.knownPlace = known;
    const phv::search::RunOutcome outcome = engine.run(arguments.continueRun, inputs, view);

    context.run.watchSignalFlag(nullptr);
    engine.unloadBrowser();
    const QString projectFolder = context.proyecto.rutaPROYECTO;
    // A refresh's settings and lines name the project, which its folder becomes at the end.
    if (!arguments.refreshProject.isEmpty())
        context.proyecto.rutaPROYECTO = arguments.refreshProject;
    phv::settings::save(context);
    phv::currentProject::remove();
    if (outcome == phv::search::RunOutcome::NotStarted) {
        phv::trace::close();
        fail(QStringLiteral("the run could not start (see the trace in LOGS/)"));
        return 2;
    }
    const QString continueCommand = phv::search::shellCommand(
        arguments.refreshProject.isEmpty() ? QStringList{QStringLiteral("placeharvest"), QStringLiteral("--batch"),
                                                         arguments.keywordsFile, QStringLiteral("--continue")}
                                           : QStringList{QStringLiteral("placeharvest"), QStringLiteral("--refresh"),
                                                         arguments.refreshProject, QStringLiteral("--continue")});
    const QStringList endLines = phv::search::batchEndLines(context, engine.lastEnd(), continueCommand);
    phv::trace::close();
    for (const QString& line : endLines)
        printLine(line);
    if (arguments.refreshProject.isEmpty())
        printLine(QStringLiteral("project: ") + projectFolder);
    return batchExitCode(outcome);
}

} // namespace

int runCommandWithoutWindows(const phv::cli::MainCommandLine& commandLine, int argc, char** argv)
{
    using Mode = phv::cli::MainCommandLine::Mode;
    switch (commandLine.mode) {
    case Mode::CheckProxies:
        return phv::proxy::runCheckProxies(commandLine.proxyList, argc, argv);
    case Mode::Worker:
        return phv::workers::runWorker(commandLine, argc, argv);
    case Mode::SharedBatch:
    case Mode::Batch: {
        // Standard output and error carry the run's own lines; Qt's warnings go to the trace.
        sendQtDiagnosticsToTrace(false);
        // A bad area is refused before anything is read or made.
        phv::geo::Area area;
        QString areaError;
        if (!commandLine.area.isEmpty() && !phv::geo::Area::parse(commandLine.area, &area, &areaError)) {
            fail(areaError);
            return 2;
        }
        if (!commandLine.refreshProject.isEmpty())
            return runRefresh(
                commandLine, [&](const phv::cli::MainCommandLine& run, const std::vector<PlaceRecord>& known) {
                    return phv::workers::runsInWorkers(run)
                               ? phv::workers::runSharedBatch(run, QString(), argc, argv, known)
                               : runBatch(run, QString(), argc, argv, phv::search::knownPlaceAmong(known));
                });
        if (phv::workers::runsInWorkers(commandLine))
            return phv::workers::runSharedBatch(commandLine, area.isNone() ? QString() : area.text(), argc, argv);
        return runBatch(commandLine, area.isNone() ? QString() : area.text(), argc, argv);
    }
    case Mode::Window:
        break;
    }
    return 2;
}

} // namespace phv::ui
