#pragma once
// The coordinator of a run with several browsers: splits the run into jobs in the queue, starts
// the local worker processes, shows the queue's progress, and writes the finished jobs' places
// into the project (workbook parts and "hash.txt", in job order) as they become final and when
// the run ends or is stopped. See docs/JOB_QUEUE.md.

#include "core/LocationChoices.h"
#include "queue/JobQueue.h"

#include <QString>

#include <QStringList>

#include <functional>
#include <optional>

struct AppContext;

namespace phv {
class RunView;
}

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
    // Every check passed and the run's project is ready (a new one when `newProject`): a view
    // clears what the earlier run left in view here, not before, so a refused start changes
    // nothing.
    virtual void runStarted(bool newProject) { (void)newProject; }
    // At the end of a run that gave searches up: their names ("tapas -> Sevilla"), in job order.
    // The default shows one message per search.
    virtual void searchesGivenUp(const QStringList& searches);
    // Where the searches of map views are told, as a one-browser run tells them (a line per
    // view, the area's summary, a list cut at the site's cap); null: nowhere.
    virtual RunView* searchView() { return nullptr; }
    // coverage.geojson (or a locality's coverage file) was written again.
    virtual void coverageWritten(const QString& path) { (void)path; }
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
    // The stored form of the area every keyword is searched over (geo/Area.h); empty: the
    // keyword x locality searches. A continued project keeps the area it was started with.
    QString areaText;
    // A refresh's previous places its workers pass over when their list entry is unchanged
    // (empty: every place is opened).
    std::vector<PlaceRecord> knownPlaces;
};

enum class CoordinatorOutcome {
    Finished,   // every job done
    GivenUp,    // every job finished, some given up (named through the view); --continue tries them again
    Stopped,    // stopped (signal, Cancel, no worker left, the queue away too long); --continue resumes
    NotStarted, // refused before anything was made or changed; lastError() says why
    NoProxy,    // every worker ended because every proxy of the run failed its check; --continue resumes
};

class Coordinator
{
public:
    Coordinator(AppContext& context, CoordinatorView& view, CoordinatorOptions options);

    // Runs until every job is done or given up, or until stopRequested() (polled every
    // second; the waits keep the window alive). Writes the project's data file at the end.
    // A start that is refused leaves the project, the project folder and the current project
    // as they were.
    CoordinatorOutcome run(const std::function<bool()>& stopRequested);
    QString lastError() const { return m_error; }
    // Searches the workers set aside (no one recognised their result page) when the run ended;
    // a continued run makes them again.
    int setAsideCount() const { return m_setAside; }

private:
    bool prepare();
    bool openQueueAndRun(const QString& folder, const QVector<queue::JobSpec>& jobs);
    bool writeFinished();
    void showProgress(const queue::QueueCounts& counts);
    // One second of queue work: expire, count, write, keep the run. False when the queue failed.
    bool tick(std::optional<queue::QueueCounts>* counts);
    void report(const QString& line);
    void reportGivenUp();
    // The done view jobs in the run's order: their lines, summaries and coverage files, as far
    // as the finished prefix reaches (every job at the end).
    void reportViews(bool atEnd, bool quiet = false);
    QVector<queue::JobSpec> runJobs(const QString& areaText) const;
    bool keepStoredPlans(QVector<queue::JobSpec>* jobs);

    AppContext& m_context;
    CoordinatorView& m_view;
    CoordinatorOptions m_options;
    queue::JobQueue m_queue;
    QString m_owner; // this coordinator in the queue: "HOST/PID"
    bool m_holdsRun = false;
    QString m_lastReport;
    qint64 m_runId = 0;
    qint64 m_placesAtStart = -1;
    qint64 m_startMs = 0;
    int m_setAside = 0;
    QString m_areaText;     // the run's area (stored form); empty: none
    int m_viewsPrefix = -1; // the finished prefix the views were last reported for
    int m_reportedJobs = 0; // jobs, in the run's order, whose lines were shown
    QString m_openLocality; // the coverage file of the locality whose views are being told
    QString m_error;
};

// "HOST/PID" of this process: how coordinators and workers name themselves in the queue.
QString processOwnerName();
// True when `owner` names a process of this machine that is no longer running.
bool ownerIsDeadHere(const QString& owner);

} // namespace phv::workers
