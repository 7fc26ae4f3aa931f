#pragma once
// The coordinator of a run with several browsers: splits the run into jobs in the queue, starts
// the local worker processes, shows the queue's progress, and writes the finished jobs' places
// into the project (workbook parts and "hash.txt", in job order) as they become final and when
// the run ends or is stopped. See docs/JOB_QUEUE.md.

#include "core/LocationChoices.h"
#include "queue/JobQueue.h"

#include <QString>

#include <functional>

struct AppContext;

namespace phv::workers {

// What the coordinator shows while it runs: the console of a batch run or the main window.
class CoordinatorView
{
public:
    virtual ~CoordinatorView() = default;
    virtual void progress(const queue::QueueCounts& counts, double placesPerMinute) = 0;
    // Places that reached the project, in job order, with their row in the project (from 0).
    virtual void placesWritten(const QVector<queue::StoredPlace>& places, qint64 firstRow) = 0;
    virtual void workerLine(int worker, const QString& line) = 0;
    virtual void message(const QString& line) = 0;
};

struct CoordinatorOptions
{
    int workers = 1;                   // local worker processes
    QString queueAddress;              // empty: SQLite "jobs.sqlite" in the project folder
    bool continueRun = false;          // the project of `context` is continued (already loaded)
    QString keywords;                  // the keyword box
    QVector<LocalityEntry> localities; // the run's locality list (empty: loop off)
    QString program;                   // the executable the workers run ("--worker")
    qint64 leaseMs = 60000;
    QString proxiesFile;               // --proxies FILE handed on to the workers (empty: none)
};

enum class CoordinatorOutcome { Finished, Stopped, NotStarted };

class Coordinator
{
public:
    Coordinator(AppContext& context, CoordinatorView& view, CoordinatorOptions options);

    // Runs until every job is done or given up, or until stopRequested() (polled every
    // second; the waits keep the window alive). Writes the project's data file at the end.
    CoordinatorOutcome run(const std::function<bool()>& stopRequested);
    QString lastError() const { return m_error; }

private:
    bool prepare();
    bool writeFinished();
    void showProgress(const queue::QueueCounts& counts);

    AppContext& m_context;
    CoordinatorView& m_view;
    CoordinatorOptions m_options;
    queue::JobQueue m_queue;
    qint64 m_runId = 0;
    qint64 m_placesAtStart = -1;
    qint64 m_startMs = 0;
    QString m_error;
};

// The lease time of the run's jobs: PLACEHARVEST_LEASE_SECONDS when set (5 to 3600), else 60 s.
qint64 leaseMilliseconds();

} // namespace phv::workers
