#include "workers/Coordinator.h"

#include "common/MessageIds.h"
#include "common/ProjectDataFile.h"
#include "core/AppContext.h"
#include "core/CurrentProject.h"
#include "core/Settings.h"
#include "core/Wait.h"
#include "project/TemporaryWorkbook.h"
#include "queue/ProjectWriter.h"
#include "workers/WorkerPool.h"

#include <QDateTime>
#include <QDir>

namespace phv::workers {

namespace {
constexpr int kTickMs = 1000;
// Workers given back their jobs on a stop need a moment to release them.
constexpr int kStopGraceMs = 60000;
// Ticks without any worker process while work is left before the run gives up waiting.
constexpr int kIdleTicksWithoutWorkers = 15;
} // namespace

qint64 leaseMilliseconds()
{
    bool ok = false;
    const qint64 seconds = qEnvironmentVariable("PLACEHARVEST_LEASE_SECONDS").toLongLong(&ok);
    return ok && seconds >= 5 && seconds <= 3600 ? seconds * 1000 : 60000;
}

Coordinator::Coordinator(AppContext& context, CoordinatorView& view, CoordinatorOptions options)
    : m_context(context), m_view(view), m_options(std::move(options))
{}

bool Coordinator::prepare()
{
    STRProyecto& project = m_context.proyecto;
    if (!m_options.continueRun && !phv::project::prepareNewProject(m_context)) {
        m_error = QStringLiteral("The project folder %1 cannot be made").arg(project.rutaPROYECTO);
        return false;
    }
    const QString folder = project.rutaPROYECTO;
    phv::currentProject::write(folder);
    if (!m_queue.open(m_options.queueAddress, folder)) {
        m_error = m_queue.lastError();
        return false;
    }
    m_runId = m_queue.openRun(folder);
    const QVector<queue::JobSpec> jobs =
        queue::buildJobList(m_options.keywords, m_options.localities, m_context.language.message(msg::EmptyList));
    if (m_runId == 0 || (m_options.continueRun && !m_queue.addProjectKeyFile(m_runId, folder)) ||
        !m_queue.enqueue(m_runId, jobs) ||
        !m_queue.setRunSettings(m_runId,
                                phv::settings::buildText(m_context.config, project, QDateTime::currentDateTime()))) {
        m_error = m_queue.lastError();
        return false;
    }
    // The data file names the project and its keywords from the start, so a crash of the
    // coordinator leaves a project that --continue finds.
    phv::datafile::write(m_context.config, project, m_options.keywords);
    m_view.message(QStringLiteral("%1 jobs, %2 workers, queue %3")
                       .arg(jobs.size())
                       .arg(m_options.workers)
                       .arg(m_queue.address().displayText()));
    return true;
}

bool Coordinator::writeFinished()
{
    queue::ProjectWriter writer(m_queue, m_runId, m_context);
    writer.setPlacesWritten([this](const QVector<queue::StoredPlace>& places, qint64 firstRow) {
        m_view.placesWritten(places, firstRow);
    });
    if (writer.writeFinished() < 0) {
        m_error = writer.lastError();
        return false;
    }
    return true;
}

void Coordinator::showProgress(const queue::QueueCounts& counts)
{
    if (m_placesAtStart < 0) {
        m_placesAtStart = counts.places;
        m_startMs = QDateTime::currentMSecsSinceEpoch();
    }
    const double minutes = (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 60000.0;
    const double perMinute = minutes > 0.05 ? (counts.places - m_placesAtStart) / minutes : 0.0;
    m_view.progress(counts, perMinute);
}

CoordinatorOutcome Coordinator::run(const std::function<bool()>& stopRequested)
{
    if (!prepare())
        return CoordinatorOutcome::NotStarted;

    QStringList arguments{QStringLiteral("--worker"), QStringLiteral("--project"), m_context.proyecto.rutaPROYECTO};
    if (!m_options.queueAddress.isEmpty())
        arguments << QStringLiteral("--queue") << m_options.queueAddress;
    if (!m_options.proxiesFile.isEmpty())
        arguments << QStringLiteral("--proxies") << m_options.proxiesFile;
    WorkerPool pool(m_options.program, arguments, m_options.workers);
    pool.setOutput([this](int worker, const QString& line) { m_view.workerLine(worker, line); });
    bool workLeft = true;
    pool.setRestartWanted([&workLeft] { return workLeft; });
    pool.start();

    CoordinatorOutcome outcome = CoordinatorOutcome::Finished;
    int idleTicks = 0;
    while (true) {
        responsiveWaitUnscaled(kTickMs);
        if (stopRequested && stopRequested()) {
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
        if (m_queue.expireLeases(m_runId) < 0)
            m_view.message(m_queue.lastError());
        const auto counts = m_queue.counts(m_runId);
        if (!counts) {
            m_view.message(m_queue.lastError());
            continue;
        }
        showProgress(*counts);
        if (!writeFinished())
            m_view.message(m_error);
        workLeft = counts->waiting + counts->leased > 0;
        if (!workLeft)
            break;
        idleTicks = pool.running() > 0 ? 0 : idleTicks + 1;
        if (idleTicks >= kIdleTicksWithoutWorkers) {
            m_error = QStringLiteral("Every worker ended while jobs were left; --continue takes them up again");
            m_view.message(m_error);
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
    }
    // Finished: the workers end on their own once they find no job. Stopped: they give their
    // jobs back and keep the places they stored.
    if (outcome == CoordinatorOutcome::Finished)
        for (int waited = 0; pool.running() > 0 && waited < kStopGraceMs / 2; waited += kTickMs)
            responsiveWaitUnscaled(kTickMs);
    pool.stop(kStopGraceMs);
    m_queue.expireLeases(m_runId);
    if (const auto counts = m_queue.counts(m_runId)) {
        showProgress(*counts);
        if (outcome == CoordinatorOutcome::Finished && counts->waiting + counts->leased > 0)
            outcome = CoordinatorOutcome::Stopped;
    }
    if (!writeFinished()) {
        m_view.message(m_error);
        outcome = CoordinatorOutcome::Stopped;
    }
    phv::datafile::write(m_context.config, m_context.proyecto, m_options.keywords);
    return outcome;
}

} // namespace phv::workers
