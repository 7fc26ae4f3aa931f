#pragma once
// The job queue and results store of a run harvested by several workers at once (see
// docs/JOB_QUEUE.md). One JobQueue is one database connection: use it only on the thread that
// opened it; every worker thread or process opens its own. The proxy holds of the run
// (ProxyLeases.h) use the same connection.
//
// A lease is valid until its deadline, taken from the database's clock so that the machines of a
// run need not agree on the time. Every operation on a leased job (renew, complete, release,
// store a place) is refused unless the job is leased by the caller and its deadline has not
// passed. Failures return false (or an empty result) and leave a text in lastError().

#include "common/PlaceRecord.h"
#include "queue/JobList.h"
#include "queue/QueueAddress.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <cstdint>
#include <optional>

namespace phv::queue {

// SetAside: no one recognised the search's result page; the run goes on without it and a
// continued run (enqueue) makes it again.
enum class JobState { Waiting, Leased, Done, GivenUp, SetAside };

// A lease that runs out this many times gives its job up.
constexpr int kFailedLeasesToGiveUp = 3;

struct Job
{
    int ordinal = 0; // job order in the run
    JobSpec spec;
    JobState state = JobState::Waiting;
    QString leaseOwner;       // empty unless leased
    qint64 leaseDeadline = 0; // milliseconds since the epoch on the database clock; 0 unless leased
    int failedLeases = 0;
    QString resultPosition; // the worker's own note of how far it got, kept across leases
    // The job's place in the run's order (see orderKeyOf); later jobs a job made sort right
    // after it.
    QString orderKey;
    int parentOrdinal = -1; // the job that made this one; -1: one of the run's own jobs
    QString viewResult;     // what a view job's search gave (set when it completes)
};

// The order key of the run's own job `ordinal`, and of the `index`th job made by a job: the
// parent's key and a fixed-width index, so keys compare as texts in the run's order.
QString orderKeyOf(int ordinal);
QString childOrderKey(const QString& parentKey, int index);

struct QueueCounts
{
    int waiting = 0;
    int leased = 0;
    int done = 0;
    int givenUp = 0;
    int setAside = 0;
    qint64 places = 0;
};

// Where the coordinator has read up to: the last place read, in job order.
struct PlaceCursor
{
    int jobOrdinal = -1;
    int placeOrdinal = -1;
};

struct StoredPlace
{
    int jobOrdinal = 0;
    int placeOrdinal = 0;
    int32_t duplicateKey = 0; // 0: the place has no key
    PlaceRecord record;
};

// How far the coordinator has written the run's places into the project (ProjectWriter.h).
struct WrittenPosition
{
    PlaceCursor cursor;      // the last place written, in job order
    qint64 written = 0;      // places of the run written so far
    int partNumber = 1;      // the workbook part in use
    int partRows = 0;        // record rows in it after the last place written
    qint64 storedBefore = 0; // the project's fichasGrabadas before the run wrote its first place
};

struct RunInfo
{
    qint64 id = 0;
    QString projectFolder;
};

enum class PlaceResult {
    Stored,        // new in the run, stored as the job's next place
    Duplicate,     // its key belongs to an earlier job or to the continued project's hash.txt
    StoredEarlier, // this same job stored it in an earlier lease
    Refused,       // the caller holds no valid lease on the job, or the database failed
};

class JobQueue
{
public:
    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Opens the queue at an address (see QueueAddress.h) and creates or checks its schema.
    bool open(const QString& address, const QString& projectFolder);
    bool isOpen() const;
    void close();
    const QueueAddress& address() const { return m_address; }
    QString lastError() const { return m_error; }
    // After a failure: true when the database could not be reached (the server went away, the
    // connection broke), as opposed to a statement the database refused. reopen() then tries
    // the connection again; nothing is lost meanwhile, the statement can simply be repeated.
    bool connectionLost() const { return m_connectionLost; }
    // Opens the connection again with the address and folder of the last open(); false (and
    // connectionLost()) while the database is still away.
    bool reopen();

    // The write transactions opened on this connection and the time spent opening them: on
    // SQLite that is the wait for another writer's lock (the busy timeout); on PostgreSQL the
    // waits are on row locks later on and show in pg_stat_activity instead.
    struct LockWaits
    {
        qint64 transactions = 0;
        qint64 waited = 0; // of them, opened after 1 ms or more
        qint64 waitedUs = 0;
    };
    LockWaits lockWaits() const { return m_lockWaits; }

    // The run of a project folder, made when it has none yet; 0 on failure.
    qint64 openRun(const QString& projectFolder);

    // The settings file text the run's workers harvest with (settings::buildText).
    bool setRunSettings(qint64 runId, const QString& settingsText);
    std::optional<QString> runSettings(qint64 runId);
    // The oldest run with jobs waiting or leased: what a worker that joins a queue works on.
    // Nothing (and an empty lastError()) when no run has work left.
    std::optional<RunInfo> runWithWork();
    // The continued project's keys the run was given (addProjectKeys / addProjectKeyFile).
    std::optional<QVector<int32_t>> projectKeys(qint64 runId);

    // Adds the run's jobs in order. A run that already has jobs keeps their states and only gains
    // the missing ones, except that set-aside jobs wait again; a stored job that differs from the
    // given one is an error.
    bool enqueue(qint64 runId, const QVector<JobSpec>& jobs);

    // Leases the first waiting job to owner for leaseMs; nothing when no job waits.
    std::optional<Job> claim(qint64 runId, const QString& owner, qint64 leaseMs);
    // Moves the deadline to now + leaseMs; a non-empty position replaces the job's result position.
    bool renew(qint64 runId, int ordinal, const QString& owner, qint64 leaseMs, const QString& position = {});
    bool complete(qint64 runId, int ordinal, const QString& owner);
    // Completes the job with `result` as its view result and adds `next` as new jobs placed right
    // after it in the run's order (before any job that followed it), in one transaction: a
    // crash leaves either the leased job or the done job and every new one.
    bool completeWithJobs(qint64 runId, int ordinal, const QString& owner, const QVector<JobSpec>& next,
                          const QString& result);
    // Every job of the run in the run's order.
    std::optional<QVector<Job>> jobsInOrder(qint64 runId);
    // The places stored for each job (job ordinal -> count); jobs without places are missing.
    std::optional<QHash<int, int>> placesPerJob(qint64 runId);
    // Sets the job aside (its result page was recognised by nothing): finished for this run, its
    // places stay, no failure counted. Refused by a queue made before this state existed.
    bool setAside(qint64 runId, int ordinal, const QString& owner);
    // The keyword and locality texts of the run's set-aside jobs, in job order.
    std::optional<QVector<Job>> setAsideJobs(qint64 runId);
    // Back to waiting. A stop counts no failure; a failed search counts one, as an expired lease.
    enum class Release { Stop, Failure };
    bool release(qint64 runId, int ordinal, const QString& owner, Release reason = Release::Stop);
    // Jobs whose deadline passed go back to waiting with one failure more, or are given up at the
    // third. Returns how many leases ran out, -1 on failure.
    int expireLeases(qint64 runId);

    // After the database was away: every lease still held runs a full leaseMs from now, so the
    // time nobody could renew is held against no worker. Returns the leases moved, -1 on failure.
    int refreshLeases(qint64 runId, qint64 leaseMs);
    // Every leased job back to waiting without a failure: a continued run's earlier workers are gone.
    int releaseLeases(qint64 runId);
    // Given-up jobs are tried again: back to waiting with no failure counted. A job whose places
    // the project writer has passed already is tried as a copy at the end of the run (the old
    // row counts as done), so the places it finds still reach the project. Returns how many.
    int retryGivenUp(qint64 runId);
    // The jobs in one state, in job order.
    std::optional<QVector<Job>> jobsInState(qint64 runId, JobState state);

    // One coordinator per run. The run is taken when nobody holds it, its holder's lease ran out,
    // the caller holds it already or holds `replacing` (a holder known to be dead). Otherwise
    // false with *holder set and an empty lastError().
    bool claimCoordinator(qint64 runId, const QString& owner, qint64 leaseMs, const QString& replacing,
                          QString* holder);
    // Moves the coordinator's deadline; false when another coordinator took the run (empty
    // lastError()) or on failure.
    bool renewCoordinator(qint64 runId, const QString& owner, qint64 leaseMs);
    bool releaseCoordinator(qint64 runId, const QString& owner);

    // Loads the continued project's duplicate keys: places with these keys are refused.
    bool addProjectKeys(qint64 runId, const QVector<int32_t>& keys);
    // The same from the project's "hash.txt".
    bool addProjectKeyFile(qint64 runId, const QString& projectFolder);

    // Stores a place for a job leased by owner. A key seen before in the run refuses the place;
    // when a later job holds it, it moves to this earlier job, as a single-browser run would
    // have stored it. Key 0 stands for no key: such a place is always stored.
    PlaceResult storePlace(qint64 runId, int jobOrdinal, const QString& owner, int32_t duplicateKey,
                           const PlaceRecord& record);

    std::optional<QueueCounts> counts(qint64 runId);
    std::optional<Job> job(qint64 runId, int ordinal);
    // The first job, in the run's order, that is not done or given up (the job count when there
    // is none): the places of the jobs before it are final; places() takes it as its limit.
    // With the run's own jobs only, that is the number of jobs from the first on that are done.
    // A set-aside job is not: it will be made again, and the places of later jobs wait for it so
    // that the project keeps the single-browser order.
    int finishedPrefix(qint64 runId);
    // Places after the cursor in the run's order (the job's order key, place ordinal), of jobs
    // ordered before job jobLimit (all when negative or no such job), at most maxCount (all
    // when negative).
    std::optional<QVector<StoredPlace>> places(qint64 runId, PlaceCursor after = {}, int jobLimit = -1,
                                               int maxCount = -1);

    // The written position of the run; nothing (and *ok true) before the first one is kept.
    std::optional<WrittenPosition> writtenPosition(qint64 runId, bool* ok);
    bool setWrittenPosition(qint64 runId, const WrittenPosition& position);

private:
    // The proxy holds of a run live in this queue's database and go through its connection.
    friend class ProxyLeases;
    class Transaction;
    bool isPostgresql() const { return m_address.kind == QueueAddress::Kind::Postgresql; }
    bool createSchema();
    bool upgradePlaces();
    bool upgradeJobOrder();
    QStringList jobOrderColumns() const;
    bool hasColumn(const QString& table, const QString& column, bool* ok);
    // The order key of a job, or the empty text (before every key) for no such job.
    std::optional<QString> orderKey(qint64 runId, int ordinal);
    // The order key of a job leased by owner, its row locked to the transaction's end; nothing
    // (and the reason) when the lease is not held.
    std::optional<QString> heldOrderKey(qint64 runId, int ordinal, const QString& owner);
    // The run's jobs meeting `condition` (" AND …", bound after the run), in the run's order.
    std::optional<QVector<Job>> selectJobs(const QString& condition, const QVariantList& values);
    bool fail(const QString& what, const QString& detail);
    // SQL of the database clock in milliseconds, and the row-lock suffix (PostgreSQL only).
    QString nowMs() const;
    QString forUpdate(bool skipLocked) const;
    // Condition on run_id, ordinal and lease_owner (bound in that order): a lease still valid.
    QString leaseHeld() const;
    bool leaseChange(const QString& assignments, const QVariantList& values, qint64 runId, int ordinal,
                     const QString& owner);
    // Statements with bound values: run() keeps the query for reading; write() gives the rows
    // changed (-1 on failure); selectRow() the first row, if any.
    // `refused` names a statement the database refused ("Job queue statement failed" if empty).
    QSqlQuery run(const QString& sql, const QVariantList& values, bool* ok, const QString& refused = {});
    // INSERT of many rows in few statements; rows whose unique columns exist already are kept.
    bool insertRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows,
                    const QString& uniqueColumns);
    int write(const QString& sql, const QVariantList& values = {}, const QString& refused = {});
    std::optional<QVariantList> selectRow(const QString& sql, const QVariantList& values, bool* ok);

    QString m_connectionName;
    QueueAddress m_address;
    QString m_addressText; // as given to open(), for reopen()
    QString m_projectFolder;
    QString m_error;
    bool m_connectionLost = false;
    LockWaits m_lockWaits;
};

QString jobStateText(JobState state);

} // namespace phv::queue
