#pragma once
// A worker's job loop: claims the run's jobs one by one, makes each job's search with the
// worker's own browser exactly as a single-browser run makes it, and stores the places in the
// queue as the search stores them (with e-mails, once each is complete). The lease is renewed
// while the search goes on; a lost lease abandons the job (another worker takes it again). When
// the queue's database goes away the worker waits for it (queue/QueueOutage.h) and goes on where
// it was; past the outage limit it gives up with Failed.

#include "core/AreaSettings.h"
#include "queue/JobQueue.h"
#include "queue/QueueOutage.h"
#include "workers/ViewJobs.h"

#include <QString>

#include <functional>
#include <memory>

struct AppContext;
struct PlaceRecord;
class FilterLists;

namespace phv::search {
class SearchEngine;
struct JobAnswer;
}

namespace phv::workers {

enum class WorkerOutcome {
    NoWorkLeft, // every job of the run is done or given up
    Stopped,    // stopRequested() became true: the job in hand went back to the queue
    Failed,     // the queue failed or stayed away past the limit; lastError() says how
    Blocked,    // the block policy ended a search (a proxy switch): the job went back uncounted
};

class JobWorker
{
public:
    // `outage`: the process's rider of the queue's outages when its proxy shares it (null: its own).
    JobWorker(AppContext& context, search::SearchEngine& engine, const FilterLists& filters, queue::JobQueue& queue,
              qint64 runId, QString owner, qint64 leaseMs, queue::QueueOutage* outage = nullptr);

    // Progress lines ("job 3: pizza -> Madrid", "job 3 done: 12 places").
    void setOutput(std::function<void(const QString&)> output) { m_output = std::move(output); }
    // Polled between jobs; during a job the renewal timer passes it to the run's control, which
    // the search asks at its waits.
    void setStopRequested(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    WorkerOutcome run();
    QString lastError() const { return m_error; }
    int jobsDone() const { return m_jobsDone; }

private:
    enum class JobEnd { Done, LeaseLost, Stopped, Failed, QueueGone, Blocked };
    // After a failed queue call: waits for the queue when it is only away. True once it is back;
    // false for any other failure (lastError() set), past the limit (set) or on a stop (empty).
    bool rideOut();
    JobEnd work(const queue::Job& job);
    bool startKeys();
    bool nextJobs(const queue::Job& job, const LocalityEntry& entry, const std::optional<ViewJob>& viewJob,
                  const geo::Area& area, const search::JobAnswer& answer, const QString& cut,
                  QVector<queue::JobSpec>* next, QString* result) const;
    // Stores the place under the job; false once the job can store no more.
    bool storePlace(int jobOrdinal, const PlaceRecord& record);
    void say(const QString& line) const;
    bool stopping() const { return m_stopRequested && m_stopRequested(); }

    AppContext& m_context;
    search::SearchEngine& m_engine;
    const FilterLists& m_filters;
    queue::JobQueue& m_queue;
    qint64 m_runId;
    QString m_owner;
    qint64 m_leaseMs;
    std::function<void(const QString&)> m_output;
    std::function<bool()> m_stopRequested;
    std::optional<QVector<int32_t>> m_projectKeys; // the continued project's, read once
    bool m_leaseLost = false;
    bool m_queueGone = false; // the queue stayed away past the limit during the job
    std::unique_ptr<queue::QueueOutage> m_ownOutage;
    queue::QueueOutage* m_outage = nullptr;
    int m_storedInJob = 0;
    int m_jobsDone = 0;
    // The views a located locality's cut list is made again over (placeharvest.ini).
    AreaSettings m_views = areaSettings();
    QString m_error;
};

} // namespace phv::workers
