#include "workers/JobWorker.h"

#include "common/MessageIds.h"
#include "project/files/DuplicateKeys.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "core/RunView.h"
#include "core/Wait.h"
#include "search/SearchEngine.h"
#include "workers/JobPlaceSink.h"

#include "geo/LocalityArea.h"

#include <QDateTime>
#include <QTimer>

namespace phv::workers {

namespace {
// A search that gives up turning pages too often is made again, as the single-browser run
// continues itself; the places it stored before are recognised and not stored twice.
constexpr int kSearchAttempts = 3;

// A worker shows nothing of its searches but why it pauses: its places go to its sink.
class WorkerView final : public RunView
{
public:
    explicit WorkerView(std::function<void(const QString&)> say) : m_say(std::move(say)) {}
    // A worker's pause before a refused search is tried again can be long: the run shows why.
    void searchBlocked(const QString& search, const QString& answer, const QDateTime& nextTry) override
    {
        m_say(QStringLiteral("blocked: the site is refusing this address (%1) for '%2'; next try at %3")
                  .arg(answer, search, nextTry.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    // The coordinator tells a list the site cut in the run's order, from the job's result.
    void searchCut(const QString& search, int) override { m_cut = search; }
    const QString& cut() const { return m_cut; }

private:
    std::function<void(const QString&)> m_say;
    QString m_cut;
};
constexpr int kIdlePollMs = 1000;
} // namespace

JobWorker::JobWorker(AppContext& context, search::SearchEngine& engine, const FilterLists& filters,
                     queue::JobQueue& queue, qint64 runId, QString owner, qint64 leaseMs, queue::QueueOutage* outage)
    : m_context(context), m_engine(engine), m_filters(filters), m_queue(queue), m_runId(runId),
      m_owner(std::move(owner)), m_leaseMs(leaseMs), m_outage(outage)
{
    if (!m_outage) {
        m_ownOutage = std::make_unique<queue::QueueOutage>(
            m_queue, m_runId, m_leaseMs, [this](const QString& line) { say(line); }, m_context.environment.queueOutageMs);
        m_outage = m_ownOutage.get();
    }
}

bool JobWorker::rideOut()
{
    if (!m_outage->noteFailure()) {
        m_error = m_queue.lastError();
        return false;
    }
    if (m_outage->waitUntilBack(m_stopRequested))
        return true;
    if (!stopping())
        m_error = QStringLiteral("the job queue %1 stayed unreachable for %2 s")
                      .arg(m_queue.address().displayText())
                      .arg(m_outage->elapsedMs() / 1000);
    return false;
}

void JobWorker::say(const QString& line) const
{
    if (m_output)
        m_output(line);
}

WorkerOutcome JobWorker::run()
{
    while (!stopping()) {
        const auto failed = [this] { return m_error.isEmpty() ? WorkerOutcome::Stopped : WorkerOutcome::Failed; };
        const std::optional<queue::Job> job = m_queue.claim(m_runId, m_owner, m_leaseMs);
        if (!job) {
            if (!m_queue.lastError().isEmpty()) {
                if (!rideOut())
                    return failed();
                continue;
            }
            const auto counts = m_queue.counts(m_runId);
            if (!counts) {
                if (!rideOut())
                    return failed();
                continue;
            }
            if (counts->waiting == 0 && counts->leased == 0)
                return WorkerOutcome::NoWorkLeft;
            // Jobs leased by others may still come back (a worker that died): wait for them.
            if (m_queue.expireLeases(m_runId) < 0) {
                if (!rideOut())
                    return failed();
                continue;
            }
            responsiveWaitUnscaled(kIdlePollMs);
            continue;
        }
        switch (work(*job)) {
        case JobEnd::Done:
            ++m_jobsDone;
            break;
        case JobEnd::LeaseLost:
            break;
        case JobEnd::Stopped:
            return WorkerOutcome::Stopped;
        case JobEnd::Blocked:
            return WorkerOutcome::Blocked;
        case JobEnd::Failed:
            if (!m_error.isEmpty())
                return WorkerOutcome::Failed;
            break;
        case JobEnd::QueueGone:
            return failed();
        }
    }
    return WorkerOutcome::Stopped;
}

// Each search starts with the continued project's keys (read from the queue once), so that the
// job skips the places that project has, as the single-browser run would.
bool JobWorker::startKeys()
{
    if (!m_projectKeys) {
        auto keys = m_queue.projectKeys(m_runId);
        while (!keys && rideOut())
            keys = m_queue.projectKeys(m_runId);
        if (!keys)
            return false;
        m_projectKeys = std::move(*keys);
    }
    m_engine.keys().setKeys(*m_projectKeys);
    return true;
}

bool JobWorker::storePlace(int jobOrdinal, const PlaceRecord& record)
{
    if (m_leaseLost || m_queueGone)
        return false;
    const int32_t key = DuplicateKeys::keyFor(record.name, record.address);
    queue::PlaceResult result = m_queue.storePlace(m_runId, jobOrdinal, m_owner, key, record);
    // The queue away: the search holds still on this place until it is back.
    while (result == queue::PlaceResult::Refused && m_queue.connectionLost()) {
        if (!rideOut()) {
            m_queueGone = !stopping();
            m_context.run.requestStop(StopReason::LeaseLost);
            return false;
        }
        result = m_queue.storePlace(m_runId, jobOrdinal, m_owner, key, record);
    }
    if (result == queue::PlaceResult::Refused) {
        // The lease ran out or the queue failed: the job goes to another worker.
        m_leaseLost = true;
        m_context.run.requestStop(StopReason::LeaseLost);
        return false;
    }
    if (result == queue::PlaceResult::Stored)
        ++m_storedInJob;
    return true;
}

JobWorker::JobEnd JobWorker::work(const queue::Job& job)
{
    LocalityEntry entry;
    if (!queue::localityEntryFromText(job.spec.locality, &entry)) {
        say(QStringLiteral("job %1: its locality cannot be read; given back").arg(job.ordinal));
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        return JobEnd::Failed;
    }
    const std::optional<ViewJob> viewJob = viewJobFromText(job.spec.view);
    geo::Area area;
    if (!job.spec.view.isEmpty() && (!viewJob || !geo::Area::parse(viewJob->areaText, &area))) {
        say(QStringLiteral("job %1: its map view cannot be read; given back").arg(job.ordinal));
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        return JobEnd::Failed;
    }
    if (!startKeys()) {
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Stop);
        return m_error.isEmpty() || m_queue.connectionLost() ? JobEnd::QueueGone : JobEnd::Failed;
    }
    // A run without location choices searches one place-holder locality, whose name is internal.
    QString place = entry.locality.isEmpty() ? entry.province : entry.locality;
    if (place.isEmpty() || place == m_context.language.message(msg::EmptyList))
        place = QStringLiteral("(no locality)");
    if (viewJob && viewJob->view)
        place = QStringLiteral("view ") + viewJob->view->id();
    else if (viewJob)
        place = QStringLiteral("the area's first views");
    say(QStringLiteral("job %1: %2 -> %3").arg(job.ordinal).arg(job.spec.keywordLine, place));
    m_leaseLost = false;
    m_queueGone = false;
    m_storedInJob = 0;
    m_context.run.runStarting();

    QTimer renewal;
    renewal.setInterval(int(std::max<qint64>(1000, m_leaseMs / 3)));
    QObject::connect(&renewal, &QTimer::timeout, [&] {
        if (stopping()) {
            m_context.run.requestStop(StopReason::Signal);
            return;
        }
        if (m_leaseLost || m_queueGone || m_queue.renew(m_runId, job.ordinal, m_owner, m_leaseMs))
            return;
        if (!m_outage->noteFailure()) {
            m_leaseLost = true;
            m_context.run.requestStop(StopReason::LeaseLost);
            return;
        }
        // The queue is away: the search goes on; the lease is renewed once it is back (the
        // leases of the time away are given back first), or the job stops past the limit.
        if (m_outage->overLimit()) {
            m_queueGone = true;
            m_context.run.requestStop(StopReason::LeaseLost);
        } else if (m_outage->tryAgain() && !m_queue.renew(m_runId, job.ordinal, m_owner, m_leaseMs) &&
                   !m_outage->noteFailure()) {
            m_leaseLost = true;
            m_context.run.requestStop(StopReason::LeaseLost);
        }
    });
    renewal.start();

    WorkerView view([this](const QString& line) { say(line); });
    JobPlaceSink places(m_context.config.email,
                        [&](const PlaceRecord& record) { return storePlace(job.ordinal, record); });
    search::JobAnswer answer;
    search::JobScope scope{{entry}, &places};
    scope.answer = &answer;
    if (viewJob) {
        scope.view = viewJob->view;
        scope.area = &area;
        scope.measureOnly = !viewJob->view;
    } else {
        scope.measureWhenCut = entry.located;
    }
    search::RunOutcome outcome = search::RunOutcome::NotStarted;
    for (int attempt = 0; attempt < kSearchAttempts; ++attempt) {
        outcome = m_engine.runJob(scope, job.spec.keywordLine, m_filters, view);
        places.flush();
        if (outcome != search::RunOutcome::RestartRequested || m_leaseLost || stopping())
            break;
        say(QStringLiteral("job %1: the site refused to turn pages too often; searching again").arg(job.ordinal));
        if (!startKeys())
            break;
    }
    renewal.stop();

    if (m_queueGone) {
        m_error = QStringLiteral("the job queue %1 stayed unreachable for %2 s")
                      .arg(m_queue.address().displayText())
                      .arg(m_outage->elapsedMs() / 1000);
        say(QStringLiteral("job %1: left to the queue, which stayed away too long").arg(job.ordinal));
        return JobEnd::QueueGone;
    }
    if (m_leaseLost) {
        say(QStringLiteral("job %1: its lease was lost; another worker takes it").arg(job.ordinal));
        return JobEnd::LeaseLost;
    }
    if (stopping()) {
        if (m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Stop))
            say(QStringLiteral("job %1: stopped, given back with %2 places kept").arg(job.ordinal).arg(m_storedInJob));
        else
            say(QStringLiteral("job %1: stopped with %2 places kept; it could not be given back (%3), so it waits "
                               "for its lease to run out")
                    .arg(job.ordinal)
                    .arg(m_storedInJob)
                    .arg(m_queue.lastError()));
        return JobEnd::Stopped;
    }
    if (outcome == search::RunOutcome::Blocked) {
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Stop);
        say(QStringLiteral("job %1: the site blocked this browser; given back with %2 places kept")
                .arg(job.ordinal)
                .arg(m_storedInJob));
        return JobEnd::Blocked;
    }
    if (outcome == search::RunOutcome::SiteUnreachable) {
        // A failure, so that a site no browser reaches ends the run with its searches given up
        // instead of handing them round for ever.
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        say(QStringLiteral("job %1: the map site cannot be reached (%2); given back")
                .arg(job.ordinal)
                .arg(m_engine.lastEnd().unreachable));
        return JobEnd::Failed;
    }
    if (outcome == search::RunOutcome::NotStarted || !m_error.isEmpty()) {
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        say(QStringLiteral("job %1: the search could not start; given back").arg(job.ordinal));
        return JobEnd::Failed;
    }
    if (outcome == search::RunOutcome::SetAside) {
        // A queue made before jobs could be set aside refuses the state: a failure then, so the
        // search is given up after its third try instead of being tried for ever.
        if (!m_queue.setAside(m_runId, job.ordinal, m_owner))
            m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        say(QStringLiteral("job %1 set aside: its result page is not recognised; %2 places")
                .arg(job.ordinal)
                .arg(m_storedInJob));
        return JobEnd::Done;
    }
    QVector<queue::JobSpec> next;
    QString result;
    if (!nextJobs(job, entry, viewJob, area, answer, view.cut(), &next, &result)) {
        m_queue.release(m_runId, job.ordinal, m_owner, queue::JobQueue::Release::Failure);
        say(QStringLiteral("job %1: the page's size could not be read for its map views; given back").arg(job.ordinal));
        return JobEnd::Failed;
    }
    bool completed = m_queue.completeWithJobs(m_runId, job.ordinal, m_owner, next, result);
    while (!completed && m_queue.connectionLost() && rideOut())
        completed = m_queue.completeWithJobs(m_runId, job.ordinal, m_owner, next, result);
    if (!completed && !m_error.isEmpty()) {
        say(QStringLiteral("job %1: left to the queue: %2").arg(job.ordinal).arg(m_error));
        return JobEnd::QueueGone;
    }
    if (!completed) {
        say(QStringLiteral("job %1: could not be marked done: %2").arg(job.ordinal).arg(m_queue.lastError()));
        return JobEnd::LeaseLost;
    }
    if (next.isEmpty())
        say(QStringLiteral("job %1 done: %2 places").arg(job.ordinal).arg(m_storedInJob));
    else
        say(QStringLiteral("job %1 done: %2 places, %3 map views follow")
                .arg(job.ordinal)
                .arg(m_storedInJob)
                .arg(next.size()));
    return JobEnd::Done;
}

// What follows a searched job in the run's order: an area's start views, a saturated view's
// quarters, the views of a located locality whose list the site cut; and what the job gave.
bool JobWorker::nextJobs(const queue::Job& job, const LocalityEntry& entry, const std::optional<ViewJob>& viewJob,
                         const geo::Area& area, const search::JobAnswer& answer, const QString& cut,
                         QVector<queue::JobSpec>* next, QString* result) const
{
    const bool measured = answer.viewport.width > 0 && answer.viewport.height > 0;
    JobResult given{answer.listed, false, false, cut};
    if (viewJob && !viewJob->view) {
        if (!measured)
            return false;
        ViewJob base = *viewJob;
        base.viewport = answer.viewport;
        *next = viewJobs(job.spec, base, startViewsOf(area, answer.viewport, base.deepestZoom));
    } else if (viewJob) {
        given.saturated = answer.listed >= m_context.endpoints.resultCap;
        if (given.saturated)
            *next = viewJobs(job.spec, *viewJob, quartersOf(*viewJob, area));
        given.split = !next->isEmpty();
    } else if (measured) {
        ViewJob base;
        const geo::Area locality = geo::localityArea({entry.latitude, entry.longitude}, entry.population);
        base.areaText = locality.text();
        base.viewport = answer.viewport;
        base.deepestZoom = m_views.deepestZoom;
        base.split = m_views.split;
        base.ofLocality = true;
        *next = viewJobs(job.spec, base, startViewsOf(locality, answer.viewport, base.deepestZoom));
    }
    *result = jobResultText(given);
    return true;
}

} // namespace phv::workers
