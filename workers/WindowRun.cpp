#include "workers/WindowRun.h"

#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "core/BrowsersAtOnce.h"
#include "core/MainWindowPort.h"
#include "core/Trace.h"
#include "project/WorkbookParts.h"
#include "proxy/ProxySettings.h"
#include "workers/Coordinator.h"

#include <QCoreApplication>

namespace phv::workers {

namespace {

class WindowView : public CoordinatorView
{
public:
    WindowView(AppContext& context, MainWindowPort& port) : m_context(context), m_port(port) {}

    void progress(const queue::QueueCounts& counts, double placesPerMinute) override
    {
        const int jobs = counts.waiting + counts.leased + counts.done + counts.givenUp;
        m_lastProgress = (QStringLiteral("Searches done %1 of %2 (%3 in progress%4); places %5, %6 per minute")
                              .arg(counts.done + counts.givenUp)
                              .arg(jobs)
                              .arg(counts.leased)
                              .arg(counts.givenUp > 0 ? QStringLiteral(", %1 given up").arg(counts.givenUp) : QString())
                              .arg(counts.places)
                              .arg(placesPerMinute, 0, 'f', 1));
        m_port.setStatusLine1(m_lastProgress);
    }

    const QString& lastProgress() const { return m_lastProgress; }

    void placesWritten(const QVector<queue::StoredPlace>& places, qint64 firstRow) override
    {
        RecordLines& lines = m_port.recordLines();
        for (const queue::StoredPlace& place : places) {
            // The list shows the workbook part in use, as in a single-browser run.
            if (m_port.resultRowCount() >= phv::project::RecordsPerPart)
                m_port.rebuildResults();
            PlaceRecord record = phv::place::recordFromLine(place.recordLine);
            record.rowNumber = int(firstRow++ % phv::project::RecordsPerPart);
            phv::place::shortenForDisplay(record, m_context.config.opiniones, m_context.config.iframe);
            const int row = lines.appendRecord(record);
            m_port.resultRowChanged(row, true);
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

private:
    AppContext& m_context;
    MainWindowPort& m_port;
    QString m_lastProgress;
};

} // namespace

void runFromWindow(AppContext& context, MainWindowPort& window, bool continueMode, const QString& workerProgram)
{
    MainWindowPort* port = &window;
    context.config.Cancelado = 0;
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
    options.leaseMs = leaseMilliseconds();
    if (!options.continueRun) {
        context.proyecto.xlsParteNumero = 1;
        port->rebuildResults();
    }
    context.proyecto.keywords = options.keywords;

    proxy::forgetProxyPassword(context.config);
    WindowView view(context, *port);
    Coordinator coordinator(context, view, options);
    const CoordinatorOutcome outcome = coordinator.run([&context] { return context.config.Cancelado != 0; });

    port->setCancelEnabled(false);
    port->setStatusLine1(context.language.message(msg::Waiting));
    // The queue's last figures stay in view beside the end-of-run message.
    port->setStatusLine2(outcome == CoordinatorOutcome::NotStarted ? coordinator.lastError() : view.lastProgress());
    unlockRunControls(window, outcome == CoordinatorOutcome::Stopped);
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
                         const std::function<bool()>& quitRequested)
{
    // Proxies: the browser engine takes its proxy once per process, so the harvest runs in
    // worker processes even with one browser.
    if (browsersAtOnce() > 1 || !proxy::proxiesForRun(context.config, {}).proxies.isEmpty())
        runFromWindow(context, window, continueMode);
    else
        m_single.run(context, window, continueMode, quitRequested);
}

} // namespace phv::workers
