#include "workers/WindowRun.h"

#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "core/BrowsersAtOnce.h"
#include "core/MainWindowPort.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "geo/Area.h"
#include "project/files/WorkbookParts.h"
#include "proxy/ProxySettings.h"
#include "search/RunEnd.h"
#include "workers/Coordinator.h"
#include "workers/JobPace.h"

#include <QCoreApplication>

#include <algorithm>

namespace phv::workers {

namespace {

class WindowView : public CoordinatorView
{
public:
    WindowView(AppContext& context, MainWindowPort& port) : m_context(context), m_port(port) {}

    void progress(const queue::QueueCounts& counts, double placesPerMinute) override
    {
        const int jobs = counts.waiting + counts.leased + counts.done + counts.givenUp + counts.setAside;
        m_lastProgress =
            (QStringLiteral("Searches done %1 of %2 (%3 in progress%4); places %5, %6 per minute")
                 .arg(counts.done + counts.givenUp + counts.setAside)
                 .arg(jobs)
                 .arg(counts.leased)
                 .arg((counts.givenUp > 0 ? QStringLiteral(", %1 given up").arg(counts.givenUp) : QString()) +
                      (counts.setAside > 0 ? QStringLiteral(", %1 set aside").arg(counts.setAside) : QString()))
                 .arg(counts.places)
                 .arg(placesPerMinute, 0, 'f', 1));
        m_port.setStatusLine1(m_lastProgress);
        // The bar and the time left from the coordinator's counts.
        const RunProgress bar = m_pace.next(counts);
        m_port.progressChanged(bar);
        // "Total cards extracted" counts the project's places, as in a single-browser run (a
        // new project starts from 0).
        m_port.setTotalText(QString::number(m_context.proyecto.fichasGrabadas));
    }

    const QString& lastProgress() const { return m_lastProgress; }

    void runStarted(bool newProject) override
    {
        if (!newProject)
            return;
        // The new project's list and counter start empty, before its first place.
        m_port.rebuildResults();
        m_port.setTotalText(QStringLiteral("0"));
    }

    void placesWritten(const QVector<queue::StoredPlace>& places, qint64 firstRow) override
    {
        RecordLines& lines = m_port.recordLines();
        for (const queue::StoredPlace& place : places) {
            // The list shows the workbook part in use, as in a single-browser run.
            if (m_port.resultRowCount() >= phv::project::RecordsPerPart)
                m_port.rebuildResults();
            PlaceRecord record = place.record;
            record.rowNumber = int(firstRow++ % phv::project::RecordsPerPart);
            phv::place::shortenForDisplay(record, m_context.config.opiniones, m_context.config.iframe);
            const int row = lines.appendRecord(record);
            m_port.resultRowChanged(row, true);
            m_port.rowWritten(place.record); // a dot on the coverage map
        }
        m_port.setTotalText(QString::number(m_context.proyecto.fichasGrabadas));
        m_port.setFirstColumnTitle(m_context.language.message(msg::Name) + QStringLiteral(" (") +
                                   QString::number(lines.lineCount()) + QLatin1Char(')'));
    }

    void workerLine(int worker, const QString& line) override
    {
        m_port.setStatusLine2(QStringLiteral("Browser %1: %2").arg(worker).arg(line));
    }

    void message(const QString& line) override
    {
        trace::line(line, 0);
        m_port.setStatusLine2(line);
    }

    void searchesGivenUp(const QStringList& searches) override
    {
        for (const QString& search : searches)
            trace::line(QStringLiteral("given up: ") + search, 0);
        m_givenUp =
            QStringLiteral("Searches given up (Continue tries them again): ") + searches.join(QStringLiteral("; "));
        m_port.setStatusLine2(m_givenUp);
    }

    const QString& givenUp() const { return m_givenUp; }

    // The window follows the views as with one browser: its coverage map rereads the file.
    RunView* searchView() override { return &m_port; }

private:
    AppContext& m_context;
    MainWindowPort& m_port;
    QString m_lastProgress;
    QString m_givenUp;
    JobPace m_pace;
};

} // namespace

bool runFromWindow(AppContext& context, MainWindowPort& window, bool continueMode, const QString& workerProgram,
                   const QString& areaText, const std::vector<PlaceRecord>& known)
{
    MainWindowPort* port = &window;
    context.run.runStarting();
    lockRunControls(window);
    if (!continueMode)
        port->takeOptionsIntoSettings();
    port->showSettings();

    CoordinatorOptions options;
    options.workers = browsersAtOnce();
    options.keywords = port->keywordText().trimmed();
    options.continueRun = continueMode && !context.proyecto.rutaPROYECTO.isEmpty();
    options.localities = port->locationChoices().buildLocalityList(context.proyecto, context.config);
    options.program = workerProgram.isEmpty() ? QCoreApplication::applicationFilePath() : workerProgram;
    options.leaseMs = context.environment.leaseMs;
    options.areaText = areaText;
    options.knownPlaces = known;
    context.proyecto.keywords = options.keywords;

    proxy::forgetProxyPassword(context.config);
    WindowView view(context, *port);
    Coordinator coordinator(context, view, options);
    const CoordinatorOutcome outcome = coordinator.run(context.run.stopPredicate());

    port->setCancelEnabled(false);
    port->setStatusLine1(context.language.message(msg::Waiting));
    // The queue's last figures stay in view beside the end-of-run message; searches given up
    // are named instead, as they may lack places.
    if (outcome == CoordinatorOutcome::NotStarted)
        port->setStatusLine2(coordinator.lastError());
    else if (!view.givenUp().isEmpty())
        port->setStatusLine2(view.givenUp());
    else if ((outcome == CoordinatorOutcome::Stopped || outcome == CoordinatorOutcome::NoProxy) &&
             !coordinator.lastError().isEmpty())
        port->setStatusLine2(coordinator.lastError());
    else
        port->setStatusLine2(view.lastProgress());
    unlockRunControls(window, outcome == CoordinatorOutcome::Stopped || outcome == CoordinatorOutcome::GivenUp ||
                                  outcome == CoordinatorOutcome::NoProxy);
    // The end of a run that started says so, as with one browser.
    if (outcome == CoordinatorOutcome::NotStarted)
        return false;
    QString text;
    if (outcome == CoordinatorOutcome::NoProxy) {
        text = context.language.message(msg::RunFailed) + QStringLiteral("\r\n\r\n") +
               context.language.message(msg::ProxiesUnusable);
    } else if (outcome == CoordinatorOutcome::GivenUp) {
        text = context.language.message(msg::RunFailed) + QStringLiteral("\r\n\r\n") +
               context.language.message(msg::SearchesGivenUp) + QStringLiteral("\r\n") + view.givenUp();
    } else {
        search::RunEnd end;
        end.outcome = outcome == CoordinatorOutcome::Stopped ? search::RunOutcome::Stopped
                      : coordinator.setAsideCount() > 0      ? search::RunOutcome::SetAside
                                                             : search::RunOutcome::Finished;
        text = search::runEndText(context.language, end);
    }
    context.dialogs->inform(QStringLiteral("Info"), text);
    return outcome == CoordinatorOutcome::Finished && coordinator.setAsideCount() == 0;
}

bool WindowRunSteps::startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea)
{
    return m_single.startBrowser(context, window, browserArea);
}

void WindowRunSteps::unloadBrowser()
{
    m_single.unloadBrowser();
}

void WindowRunSteps::run(AppContext& context, MainWindowPort& window, bool continueMode,
                         const std::function<bool()>& quitRequested, const std::vector<PlaceRecord>& known)
{
    // Proxies: the browser engine takes its proxy once per process, so the harvest runs in
    // worker processes even with one browser.
    if (browsersAtOnce() > 1 || !proxy::proxiesForRun(context.config, {}).proxies.isEmpty()) {
        // A bad area is refused before anything starts, as with one browser.
        geo::Area area;
        QString error;
        const QString areaInput = window.areaInput().trimmed();
        if (!areaInput.isEmpty() && !geo::Area::parse(areaInput, &area, &error)) {
            context.dialogs->inform(context.language.message(msg::AreaRefused), error, dialogs::Icon::Error);
            m_lastFinished = false;
            return;
        }
        m_lastFinished =
            runFromWindow(context, window, continueMode, {}, area.isNone() ? QString() : area.text(), known);
    } else {
        m_single.run(context, window, continueMode, quitRequested, known);
        m_lastFinished = m_single.lastRunFinished();
    }
}

} // namespace phv::workers
