#include "search/BatchRun.h"

#include "core/AppContext.h"
#include "core/CurrentProject.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/ProgramContext.h"
#include "core/RunEntry.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "browser/host/Environment.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "common/ProjectDataFile.h"
#include "common/RecordJson.h"
#include "project/ContinueProject.h"
#include "search/SearchContext.h"
#include "search/SearchEngine.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace phv::search {

namespace {

volatile int8_t* g_stopFlag = nullptr;

extern "C" void stopOnSignal(int)
{
    if (g_stopFlag)
        *g_stopFlag = 1; // the run unwinds at its next wait, like after Cancel
}

void print(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void fail(const QString& message)
{
    std::fputs(("placeharvest --batch: " + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

struct Arguments
{
    QString keywordsFile;
    bool continueRun = false;
    bool ok = false;
};

Arguments parse(int argc, char** argv)
{
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--batch") && i + 1 < argc)
            arguments.keywordsFile = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--continue"))
            arguments.continueRun = true;
    }
    arguments.ok = !arguments.keywordsFile.isEmpty();
    return arguments;
}

} // namespace

bool isBatchCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--batch") == 0)
            return true;
    return false;
}

int runBatch(int argc, char** argv)
{
    const Arguments arguments = parse(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PLACEHARVEST_NO_DIALOGS", "1");
    phv::browser::prepareEnvironment();
    QApplication application(argc, argv);
    if (!arguments.ok) {
        fail(QStringLiteral("usage: placeharvest --batch KEYWORDS_FILE [--continue]"));
        return 2;
    }

    AppContext context;
    const QStringList problems = phv::loadProgramContext(context);
    const QString folder = phv::programFolder();
    phv::trace::openNew(context.language.message(msg::TraceCreationDate));
    for (const QString& problem : problems)
        phv::trace::line(problem, 0);

    const QString keywords = phv::readKeywordFile(arguments.keywordsFile);
    if (keywords.isEmpty()) {
        fail(QStringLiteral("no keywords in ") + arguments.keywordsFile);
        return 2;
    }

    FilterLists filters(folder);
    filters.loadIgnoreLists();
    LocationChoices locations;
    phv::restoreLocationChoices(context, locations);

    RecordLines lines;
    if (arguments.continueRun && !phv::project::loadProjectToContinue(context, lines)) {
        fail(QStringLiteral("there is no project to continue"));
        return 2;
    }
    // Without --continue no project is loaded: the part number the settings kept is the last
    // project's, and left in place it would ask to keep a project this run does not hold
    // (answered "keep" without dialogs, then nothing to continue). A new run starts a new one.
    if (!arguments.continueRun)
        context.proyecto.xlsParteNumero = 1;

    SearchEngine engine(context);
    if (!engine.startHeadlessBrowser()) {
        fail(QStringLiteral("the browser could not be started"));
        return 2;
    }
    g_stopFlag = &context.config.Cancelado;
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);

    RunObserver observer;
    observer.searchStarted = [](const QString& keyword, const QString& placeText) {
        print(QStringLiteral("search: ") + keyword +
              (placeText.isEmpty() ? QString() : QStringLiteral(" -> ") + placeText));
    };
    observer.pageStarted = [](int page) { print(QStringLiteral("page: ") + QString::number(page)); };
    observer.placeStored = [](const PlaceRecord& record, int read, int stored) {
        print(QStringLiteral("place: read %1, stored %2: %3").arg(read).arg(stored).arg(record.name));
    };

    observer.runEnded = [](const SearchContext& context) {
        print(QStringLiteral("waits: %1 ms prescribed").arg(qint64(context.prescribedWaitMs())));
        const SearchContext::Costs& costs = context.costs();
        print(QStringLiteral("costs: %1 page scripts, element operations %2 ms, wait overruns %3 ms, page loads %4 "
                             "ms, page reads %5 ms")
                  .arg(costs.scripts)
                  .arg(qint64(costs.elementOpsMs))
                  .arg(qint64(costs.waitOverrunMs))
                  .arg(qint64(costs.pageLoadMs))
                  .arg(qint64(costs.pageReadsMs)));
    };

    bool continueRun = arguments.continueRun;
    RunOutcome outcome = RunOutcome::NotStarted;
    phv::run::restartRequest() = 0;
    phv::run::pageFailureCounter() = 0;
    do {
        // A run that gave up turning pages too often asks to be run again in continue mode.
        const bool restarting = phv::run::restartRequest() != 0;
        phv::run::restartRequest() = 0;
        if (restarting) {
            print(QStringLiteral("restart: the site refused to turn pages too often; continuing the run"));
            continueRun = true;
            context.config.Cancelado = 0;
        }
        outcome = engine.run(
            continueRun, lines, locations, filters, [&keywords] { return keywords; }, observer);
    } while (phv::run::restartRequest() != 0 && outcome != RunOutcome::NotStarted);

    g_stopFlag = nullptr;
    engine.unloadBrowser();
    const QString projectFolder = context.proyecto.rutaPROYECTO;
    phv::settings::save(context);
    phv::currentProject::remove();
    phv::trace::close();
    if (outcome == RunOutcome::NotStarted) {
        fail(QStringLiteral("the run could not start (see the trace in LOGS/)"));
        return 2;
    }
    print(QStringLiteral("project: ") + projectFolder);
    return outcome == RunOutcome::Stopped ? 3 : 0;
}

} // namespace phv::search
