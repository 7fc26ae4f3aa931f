// The job queue on both databases: the same cases run on a SQLite file and on a real
// PostgreSQL server that the test starts on a loopback port.

#include "queue/JobQueue.h"
#include "common/ProgramEnvironment.h"
#include "queue/PgBouncerServer.h"
#include "queue/PostgresServer.h"
#include "queue/QueueOutage.h"
#include "support/EnvGuard.h"
#include "support/RealParts.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace phv::queue;

namespace {

// PgBouncer: the PostgreSQL server through a pooler in transaction mode with fewer server
// connections than the test has queues, so consecutive statements of one queue reach
// different server sessions.
enum class Backend { Sqlite, Postgresql, PgBouncer };

// All threads leave wait() together, so their next statements race.
class StartLine
{
public:
    // The count must equal the number of threads that will call wait(): with fewer, those that
    // came stay blocked for good.
    explicit StartLine(int count) : m_left(count) {}
    // Serves one meeting only. The counter is not reset, so a further call would take it from 0 to
    // -1 and wait for a 0 that does not come back.
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The decrement happens under the mutex, so exactly one thread sees 0 and wakes the
        // others. With four threads the first three leave 3, 2 and 1 and sleep, and the fourth
        // leaves 0.
        if (--m_left == 0)
            m_all.notify_all();
        else
            m_all.wait(lock, [this] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all;
    int m_left;
};

// The list depends on count alone, so two calls with the same count give equal lists. Tests use
// this to enqueue a run a second time as its own continuation, or to offer a shorter list that no
// longer matches.
QVector<JobSpec> jobSpecs(int count)
{
    QVector<JobSpec> jobs;
    for (int i = 0; i < count; ++i)
        jobs.append(JobSpec{i, QStringLiteral("keyword %1").arg(i), 0, QStringLiteral("{}")});
    return jobs;
}

// Ten minutes in milliseconds, far longer than a test takes, so a lease of this length does not
// lapse during a case.
constexpr qint64 kLongLease = 600000;

// A place told apart by its name alone.
PlaceRecord named(const QString& name)
{
    PlaceRecord record;
    record.name = name;
    return record;
}

class JobQueueTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_project.isValid());
        if (GetParam() != Backend::Sqlite) {
            if (phv_test::PostgresServer::binaryFolder().isEmpty())
                PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql "
                                 "(scripts/setup installs the postgresql package)");
            QString error;
            phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
            ASSERT_TRUE(server) << "PostgreSQL test server did not start: " << error.toStdString();
            m_address = server->newDatabase(&error);
            ASSERT_FALSE(m_address.isEmpty()) << error.toStdString();
            m_rawAddress = m_address;
        }
        if (GetParam() == Backend::PgBouncer) {
            if (!phv_test::PgBouncerServer::installed())
                PHV_MISSING_PART("pgbouncer is missing (scripts/setup installs the pgbouncer package)");
            QString error;
            if (!pooler) {
                pooler = std::make_unique<phv_test::PgBouncerServer>();
                QString serverError;
                ASSERT_TRUE(pooler->start(phv_test::sharedPostgres->server(&serverError)->port(), 2, &error))
                    << error.toStdString();
            }
            m_address = pooler->address(m_address.section(QLatin1Char('/'), -1));
        }
        m_queue = openQueue();
        ASSERT_TRUE(m_queue->isOpen()) << m_queue->lastError().toStdString();
        m_run = m_queue->openRun(folder());
        ASSERT_GT(m_run, 0) << m_queue->lastError().toStdString();
    }

    // The trailing slash is added because callers append file names directly, as in folder() +
    // "hash.txt", and QTemporaryDir::path() ends without one.
    QString folder() const { return m_project.path() + QLatin1Char('/'); }

    // Statements on the queue's database through a connection of the test's own, in order.
    void rawStatements(const QStringList& statements, const QVector<QVariantList>& values = {})
    {
        const QString connection = QStringLiteral("phv_test_raw");
        {
            QSqlDatabase db;
            if (GetParam() != Backend::Sqlite) {
                db = QSqlDatabase::addDatabase("QPSQL", connection);
                const QUrl url(m_rawAddress);
                db.setHostName(url.host());
                db.setPort(url.port());
                db.setUserName(phv_test::PostgresServer::user());
                db.setPassword(phv_test::PostgresServer::password());
                db.setDatabaseName(url.path().mid(1));
            } else {
                db = QSqlDatabase::addDatabase("QSQLITE", connection);
                db.setDatabaseName(folder() + "jobs.sqlite");
            }
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (int i = 0; i < statements.size(); ++i) {
                QSqlQuery query(db);
                bool done = false;
                if (values.value(i).isEmpty()) {
                    done = query.exec(statements.at(i));
                } else if (query.prepare(statements.at(i))) {
                    for (const QVariant& value : values.value(i))
                        query.addBindValue(value);
                    done = query.exec();
                }
                ASSERT_TRUE(done) << statements.at(i).toStdString() << ": " << query.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Each thread needs its own connection.
    std::unique_ptr<JobQueue> openQueue()
    {
        // The result of open() is not passed on; callers look at isOpen() on the returned queue.
        // That lets worker threads report a failed connection in their own way instead of
        // asserting off the main thread.
        auto queue = std::make_unique<JobQueue>();
        queue->open(m_address, folder());
        return queue;
    }

    // A fatal assertion inside a helper leaves only the helper, so after a failed enqueue the
    // calling test still goes on and fails at its next expectations.
    void enqueue(int count) { ASSERT_TRUE(m_queue->enqueue(m_run, jobSpecs(count))) << error(); }

    // Returns -1 both when no job is free and when the claim failed. Where the difference matters,
    // the test looks at lastError() as well.
    int claimOrdinal(const QString& owner, qint64 leaseMs = kLongLease)
    {
        const std::optional<Job> job = m_queue->claim(m_run, owner, leaseMs);
        return job ? job->ordinal : -1;
    }

    // A job that cannot be read comes back as a default Job, so the comparison in the test fails
    // instead of an empty optional being dereferenced.
    Job jobAt(int ordinal)
    {
        const std::optional<Job> job = m_queue->job(m_run, ordinal);
        return job ? *job : Job{};
    }

    QStringList storedLines(PlaceCursor after = {}, int jobLimit = -1, int maxCount = -1)
    {
        QStringList lines;
        const auto places = m_queue->places(m_run, after, jobLimit, maxCount);
        EXPECT_TRUE(places.has_value()) << error();
        for (const StoredPlace& place : places.value_or(QVector<StoredPlace>{}))
            lines << place.record.name;
        return lines;
    }

    std::string error() const { return m_queue->lastError().toStdString(); }

    static void TearDownTestSuite() { pooler.reset(); }
    static inline std::unique_ptr<phv_test::PgBouncerServer> pooler;

    QTemporaryDir m_project;
    QString m_address;
    QString m_rawAddress; // the server itself, for the test's own statements
    std::unique_ptr<JobQueue> m_queue;
    // Stays 0 until openRun() gives the run its number; SetUp accepts only numbers above 0.
    qint64 m_run = 0;
};

// Claims hand out the lowest waiting ordinal. Job 0 is stopped while job 2 has not been claimed
// yet, so the next claim shows whether a returned job keeps its place or goes to the end.
TEST_P(JobQueueTest, ClaimsInJobOrderAndAStoppedJobGoesBackFirst)
{
    enqueue(3);
    EXPECT_EQ(claimOrdinal("w1"), 0);
    EXPECT_EQ(claimOrdinal("w2"), 1);
    // Reading the job back checks that the claim was stored in the database and not merely
    // returned to the claimer.
    const Job leased = jobAt(1);
    EXPECT_EQ(leased.state, JobState::Leased);
    EXPECT_EQ(leased.leaseOwner, "w2");
    EXPECT_EQ(leased.spec.keywordLine, "keyword 1");

    ASSERT_TRUE(m_queue->release(m_run, 0, "w1", JobQueue::Release::Stop)) << error();
    EXPECT_EQ(jobAt(0).state, JobState::Waiting);
    EXPECT_EQ(jobAt(0).failedLeases, 0) << "a stop is no failure";
    EXPECT_EQ(jobAt(0).leaseOwner, "");
    // Jobs 0 and 2 are waiting at this point; 0 comes first because order follows the ordinal, not
    // the time of return.
    EXPECT_EQ(claimOrdinal("w3"), 0);
    EXPECT_EQ(claimOrdinal("w3"), 2);
    // All three jobs are leased now, two of them to w3, since one owner may hold several leases.
    EXPECT_EQ(claimOrdinal("w4"), -1);
    EXPECT_EQ(m_queue->lastError(), "") << "an empty queue is no error";
    const auto counts = m_queue->counts(m_run);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->leased, 3);
    EXPECT_EQ(counts->waiting, 0);
}

TEST_P(JobQueueTest, OnlyTheLeaseOwnerMayRenewCompleteReleaseOrStore)
{
    enqueue(1);
    ASSERT_EQ(claimOrdinal("owner"), 0);
    EXPECT_FALSE(m_queue->renew(m_run, 0, "intruder", kLongLease));
    EXPECT_NE(m_queue->lastError(), "");
    EXPECT_FALSE(m_queue->complete(m_run, 0, "intruder"));
    EXPECT_FALSE(m_queue->release(m_run, 0, "intruder", JobQueue::Release::Stop));
    EXPECT_FALSE(m_queue->release(m_run, 0, "intruder", JobQueue::Release::Failure));
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "intruder", 11, named("stolen")), PlaceResult::Refused);
    EXPECT_EQ(jobAt(0).leaseOwner, "owner");
    EXPECT_EQ(jobAt(0).failedLeases, 0);

    const qint64 before = jobAt(0).leaseDeadline;
    ASSERT_TRUE(m_queue->renew(m_run, 0, "owner", kLongLease * 2, "page 2 place 7")) << error();
    EXPECT_GT(jobAt(0).leaseDeadline, before);
    EXPECT_EQ(jobAt(0).resultPosition, "page 2 place 7");
    ASSERT_TRUE(m_queue->renew(m_run, 0, "owner", kLongLease)) << error();
    EXPECT_EQ(jobAt(0).resultPosition, "page 2 place 7") << "a renewal without a position keeps it";
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "owner", 11, named("mine")), PlaceResult::Stored) << error();

    ASSERT_TRUE(m_queue->complete(m_run, 0, "owner")) << error();
    EXPECT_EQ(jobAt(0).state, JobState::Done);
    EXPECT_FALSE(m_queue->complete(m_run, 0, "owner")) << "a done job has no lease any more";
    EXPECT_FALSE(m_queue->renew(m_run, 0, "owner", kLongLease));
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "owner", 12, named("late")), PlaceResult::Refused);
    EXPECT_EQ(storedLines(), QStringList{"mine"});
}

TEST_P(JobQueueTest, ExpiredLeasesGoBackAndTheThirdFailureGivesTheJobUp)
{
    enqueue(2);
    ASSERT_EQ(claimOrdinal("crashing", 1), 0);
    ASSERT_EQ(claimOrdinal("healthy"), 1);
    for (int failures = 1; failures <= 2; ++failures) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(m_queue->renew(m_run, 0, "crashing", kLongLease)) << "a lease past its deadline is lost";
        EXPECT_EQ(m_queue->storePlace(m_run, 0, "crashing", 5, named("too late")), PlaceResult::Refused);
        EXPECT_EQ(m_queue->expireLeases(m_run), 1) << error();
        const Job job = jobAt(0);
        EXPECT_EQ(job.state, JobState::Waiting);
        EXPECT_EQ(job.failedLeases, failures);
        EXPECT_EQ(job.leaseOwner, "");
        ASSERT_EQ(claimOrdinal("crashing", failures == 1 ? 1 : kLongLease), 0);
    }
    EXPECT_EQ(m_queue->expireLeases(m_run), 0) << "leases within their deadline stay";
    // A failed search counts as a lost lease: this third failure gives the job up.
    ASSERT_TRUE(m_queue->release(m_run, 0, "crashing", JobQueue::Release::Failure)) << error();
    EXPECT_EQ(jobAt(0).state, JobState::GivenUp);
    EXPECT_EQ(jobAt(0).failedLeases, 3);
    EXPECT_EQ(claimOrdinal("anyone"), -1);
    EXPECT_EQ(jobAt(1).leaseOwner, "healthy");
    const auto counts = m_queue->counts(m_run);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->givenUp, 1);
    EXPECT_EQ(counts->leased, 1);
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 1) << "a given-up job is finished";
}

// Four connections claim and complete until nothing is left. Together the claims must be the
// ordinals 0 to 39, each once, and a worker may come away empty-handed only near the end.
TEST_P(JobQueueTest, ConcurrentClaimersNeverGetTheSameJob)
{
    constexpr int kJobs = 40;
    constexpr int kWorkers = 4;
    enqueue(kJobs);
    StartLine start(kWorkers);
    // The vectors get their full size before the threads start and each thread writes only its own
    // element, so no lock is needed. The main thread reads them after the joins.
    std::vector<std::vector<int>> claimed(kWorkers);
    std::vector<std::string> errors(kWorkers);
    // -1 marks a worker that did not reach its count or could not read it, which the check for at
    // least 0 below reports.
    std::vector<int> waitingWhenEmptyHanded(kWorkers, -1);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // The worker number is captured by value because the loop changes w while the threads are
        // starting.
        workers.emplace_back([&, w] {
            // The connection is made before the start line, so the time it takes does not spread
            // out the first claims. A thread whose connection failed still calls wait(), otherwise
            // the others would be held there.
            auto queue = openQueue();
            const QString owner = QStringLiteral("worker %1").arg(w);
            start.wait();
            while (queue->isOpen()) {
                const std::optional<Job> job = queue->claim(m_run, owner, kLongLease);
                if (!job) {
                    // An empty claim can mean an empty queue or an error, so the error text is
                    // kept and must be empty at the end.
                    errors[w] = queue->lastError().toStdString();
                    const auto counts = queue->counts(m_run);
                    // Counted after the claim came back empty. Up to three other workers can have
                    // a claim in flight at that moment, so up to three jobs may still show as
                    // waiting; four or more would mean that free jobs were passed over.
                    waitingWhenEmptyHanded[w] = counts ? counts->waiting : -1;
                    return;
                }
                claimed[w].push_back(job->ordinal);
                if (!queue->complete(m_run, job->ordinal, owner))
                    break;
            }
            // Reached when the queue did not open or a completion failed. The fixed prefix makes
            // the text non-empty even if the queue gives no error, so the check below fails in
            // both cases.
            errors[w] = "stopped early: " + queue->lastError().toStdString();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::vector<int> all;
    for (int w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(errors[w], "") << "worker " << w;
        // Only claims still in flight elsewhere may hide a job from a claimer.
        EXPECT_GE(waitingWhenEmptyHanded[w], 0) << "worker " << w;
        EXPECT_LT(waitingWhenEmptyHanded[w], kWorkers) << "worker " << w << " found no job while jobs were waiting";
        EXPECT_TRUE(std::is_sorted(claimed[w].begin(), claimed[w].end())) << "each worker sees job order";
        all.insert(all.end(), claimed[w].begin(), claimed[w].end());
    }
    // Which worker got which job is left to chance, so the claims are merged and sorted before the
    // comparison. A job claimed twice or missed makes the lists differ.
    std::sort(all.begin(), all.end());
    std::vector<int> expected(kJobs);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(all, expected) << "every job claimed exactly once";
    EXPECT_EQ(m_queue->counts(m_run)->done, kJobs);
}

TEST_P(JobQueueTest, APlaceFoundByTwoJobsAtOnceIsStoredOnceUnderTheEarlierJob)
{
    constexpr int kWorkers = 4;
    constexpr int kRounds = 5;
    enqueue(kWorkers);
    for (int w = 0; w < kWorkers; ++w)
        ASSERT_EQ(claimOrdinal(QStringLiteral("worker %1").arg(w)), w);
    std::vector<std::vector<PlaceResult>> results(kWorkers);
    StartLine start(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            auto queue = openQueue();
            start.wait();
            for (int round = 0; round < kRounds; ++round)
                results[w].push_back(queue->storePlace(m_run, w, QStringLiteral("worker %1").arg(w), 1000 + round,
                                                       named(QStringLiteral("place %1 by job %2").arg(round).arg(w))));
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    const auto places = m_queue->places(m_run);
    ASSERT_TRUE(places) << error();
    ASSERT_EQ(places->size(), kRounds);
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ(places->at(round).record.name, QStringLiteral("place %1 by job 0").arg(round));
        EXPECT_EQ(places->at(round).duplicateKey, 1000 + round);
        EXPECT_EQ(results[0][round], PlaceResult::Stored);
        for (int w = 1; w < kWorkers; ++w)
            EXPECT_TRUE(results[w][round] == PlaceResult::Stored || results[w][round] == PlaceResult::Duplicate);
    }
}

TEST_P(JobQueueTest, PlacesAreReadInJobOrderAndAnEarlierJobTakesOverALaterJobsPlace)
{
    enqueue(3);
    for (const char* owner : {"a", "b", "c"})
        claimOrdinal(owner);
    struct Store
    {
        int job;
        const char* owner;
        int32_t key;
        const char* line;
        PlaceResult expected;
    };
    const Store stores[] = {
        {2, "c", 30, "c1", PlaceResult::Stored},
        {0, "a", 10, "a1", PlaceResult::Stored},
        {1, "b", 20, "b1", PlaceResult::Stored},
        {0, "a", 11, "a2", PlaceResult::Stored},
        {0, "a", 0, "a3 without key", PlaceResult::Stored},
        {0, "a", 0, "a4 without key", PlaceResult::Stored},
        {0, "a", 10, "a1 again", PlaceResult::StoredEarlier},
        {2, "c", 20, "b1 seen by c", PlaceResult::Duplicate},
        {0, "a", -2147483647 - 1, "a5", PlaceResult::Stored},
    };
    for (const Store& s : stores)
        EXPECT_EQ(m_queue->storePlace(m_run, s.job, s.owner, s.key, named(s.line)), s.expected)
            << s.line << " " << error();

    EXPECT_EQ(storedLines(), (QStringList{"a1", "a2", "a3 without key", "a4 without key", "a5", "b1", "c1"}));
    EXPECT_EQ(storedLines({0, 3}), (QStringList{"a5", "b1", "c1"})) << "the coordinator goes on from a cursor";
    EXPECT_EQ(storedLines({}, 1), (QStringList{"a1", "a2", "a3 without key", "a4 without key", "a5"}));
    EXPECT_EQ(storedLines({0, 0}, -1, 2), (QStringList{"a2", "a3 without key"}));

    // Job 1 meets job 2's place: a single browser would have stored it in job 1.
    EXPECT_EQ(m_queue->storePlace(m_run, 1, "b", 30, named("c1 seen by b")), PlaceResult::Stored) << error();
    EXPECT_EQ(m_queue->storePlace(m_run, 2, "c", 30, named("c1 again")), PlaceResult::Duplicate);
    EXPECT_EQ(storedLines({0, 4}), (QStringList{"b1", "c1 seen by b"}));
    EXPECT_EQ(m_queue->counts(m_run)->places, 7);

    EXPECT_EQ(m_queue->finishedPrefix(m_run), 0);
    ASSERT_TRUE(m_queue->complete(m_run, 0, "a"));
    ASSERT_TRUE(m_queue->complete(m_run, 2, "c"));
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 1) << "job 1 still runs";
    ASSERT_TRUE(m_queue->complete(m_run, 1, "b"));
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 3);
}

TEST_P(JobQueueTest, AContinuedRunKeepsItsJobStatesAndPlaces)
{
    const QVector<JobSpec> jobs = buildJobList("pizza\nsushi", {}, "-ListaVacia-");
    ASSERT_TRUE(m_queue->enqueue(m_run, jobs)) << error();
    ASSERT_EQ(claimOrdinal("w"), 0);
    ASSERT_TRUE(m_queue->complete(m_run, 0, "w"));
    ASSERT_EQ(claimOrdinal("w"), 1);
    ASSERT_EQ(m_queue->storePlace(m_run, 1, "w", 7, named("kept")), PlaceResult::Stored);

    auto again = openQueue();
    ASSERT_TRUE(again->isOpen()) << again->lastError().toStdString();
    EXPECT_EQ(again->openRun(folder()), m_run);
    ASSERT_TRUE(again->enqueue(m_run, jobs)) << again->lastError().toStdString();
    EXPECT_EQ(again->job(m_run, 0)->state, JobState::Done);
    EXPECT_EQ(again->job(m_run, 1)->leaseOwner, "w");
    EXPECT_EQ(again->places(m_run)->size(), 1);

    QVector<JobSpec> changed = jobs;
    changed[1].keywordLine = "ramen";
    EXPECT_FALSE(again->enqueue(m_run, changed));
    EXPECT_TRUE(again->lastError().contains("differs")) << again->lastError().toStdString();
    EXPECT_FALSE(again->enqueue(m_run, jobs.mid(0, 1))) << "a stored run with more jobs is another run";
    EXPECT_EQ(again->job(m_run, 1)->spec.keywordLine, "sushi");

    const QVector<JobSpec> more = buildJobList("pizza\nsushi\ntacos", {}, "-ListaVacia-");
    ASSERT_TRUE(again->enqueue(m_run, more)) << again->lastError().toStdString();
    EXPECT_EQ(again->counts(m_run)->waiting, 1) << "jobs added to a run wait, the others keep their states";

    const qint64 otherRun = again->openRun(folder() + "other/");
    EXPECT_NE(otherRun, m_run);
    EXPECT_EQ(again->counts(otherRun)->waiting, 0);
}

// The previous version kept each place as its record line; a run continued over such a queue
// reads those places field by field and stores its new ones beside them.
TEST_P(JobQueueTest, AQueueThatKeptRecordLinesIsReadWhenTheRunContinues)
{
    enqueue(2);
    ASSERT_EQ(claimOrdinal("w"), 0);
    m_queue->close();
    PlaceRecord full;
    full.name = "Casa Pepe";
    full.address = "Calle Mayor 3, Madrid";
    full.reviewsText = "<r a=\"5\">bien &amp; barato</r>\rotra";
    full.email = "-";
    full.latitude = "40.4";
    full.rowNumber = 17;
    full.harvestWeekday = 3;
    full.writtenMark = 1;
    full.hash = -123456;
    PlaceRecord bare;
    bare.name = "Sin clave";
    rawStatements({"DROP TABLE places",
                   "CREATE TABLE places (run_id BIGINT NOT NULL, job_ordinal INTEGER NOT NULL, place_ordinal INTEGER "
                   "NOT NULL, duplicate_key BIGINT, record_line TEXT NOT NULL, PRIMARY KEY (run_id, job_ordinal, "
                   "place_ordinal), UNIQUE (run_id, duplicate_key))",
                   "INSERT INTO places VALUES (?, 0, 0, ?, ?)", "INSERT INTO run_keys VALUES (?, ?, 0)",
                   "INSERT INTO places VALUES (?, 0, 1, NULL, ?)", "UPDATE queue_schema SET version = 1"},
                  {{},
                   {},
                   {m_run, full.hash, phv::place::buildRecordLine(full)},
                   {m_run, full.hash},
                   {m_run, phv::place::buildRecordLine(bare)},
                   {}});

    m_queue = openQueue();
    ASSERT_TRUE(m_queue->isOpen()) << error();
    PlaceRecord later = named("later");
    later.phone = "+34 600";
    ASSERT_EQ(m_queue->storePlace(m_run, 0, "w", 99, later), PlaceResult::Stored) << error();
    const auto places = m_queue->places(m_run);
    ASSERT_TRUE(places.has_value()) << error();
    ASSERT_EQ(places->size(), 3);
    const QVector<PlaceRecord> expected{full, bare, later};
    const QVector<int32_t> keys{full.hash, 0, 99};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(places->at(i).placeOrdinal, i);
        EXPECT_EQ(places->at(i).duplicateKey, keys.at(i));
        EXPECT_EQ(phv::place::fieldTexts(places->at(i).record), phv::place::fieldTexts(expected.at(i))) << i;
    }
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", full.hash, named("again")), PlaceResult::StoredEarlier);

    // Opening it again changes nothing more.
    auto again = openQueue();
    ASSERT_TRUE(again->isOpen()) << again->lastError().toStdString();
    EXPECT_EQ(again->places(m_run)->size(), 3);
}

// Jobs a job makes (the quarters of a map view) come right after it in the run's order, and
// before the jobs that followed it: claims, places, the earlier job's claim on a key and the
// finished prefix all follow that order, whatever the ordinals.
TEST_P(JobQueueTest, JobsMadeByAJobFollowItInTheRunsOrder)
{
    enqueue(3);
    ASSERT_EQ(claimOrdinal("a"), 0);
    ASSERT_EQ(claimOrdinal("b"), 1);
    const auto made = [](const char* view) {
        return JobSpec{1, QStringLiteral("keyword 1"), 0, QStringLiteral("{}"), QString::fromLatin1(view)};
    };
    ASSERT_TRUE(m_queue->completeWithJobs(m_run, 1, "b", {made("x"), made("y")}, "{\"listed\":20}")) << error();
    EXPECT_FALSE(m_queue->completeWithJobs(m_run, 1, "b", {made("again")}, {})) << "the job is done already";
    EXPECT_EQ(jobAt(1).viewResult, "{\"listed\":20}");
    EXPECT_EQ(jobAt(3).spec.view, "x");
    EXPECT_EQ(jobAt(3).parentOrdinal, 1);
    ASSERT_EQ(claimOrdinal("c"), 3) << "the made job comes before job 2";
    ASSERT_TRUE(m_queue->completeWithJobs(m_run, 3, "c", {made("x1")}, {})) << error();
    EXPECT_EQ(claimOrdinal("c"), 5);
    EXPECT_EQ(claimOrdinal("d"), 4);
    EXPECT_EQ(claimOrdinal("e"), 2);

    const struct
    {
        int job;
        const char* owner;
        int32_t key;
        const char* name;
        PlaceResult expected;
    } stores[] = {
        {2, "e", 1, "p1 in 2", PlaceResult::Stored},
        {4, "d", 1, "p1 in y", PlaceResult::Stored}, // moved from job 2, which comes later
        {2, "e", 1, "p1 in 2 again", PlaceResult::Duplicate},
        {5, "c", 2, "p2 in x1", PlaceResult::Stored},
        {4, "d", 2, "p2 in y", PlaceResult::Duplicate}, // x1 comes before y
        {0, "a", 3, "p3 in 0", PlaceResult::Stored},
    };
    for (const auto& st : stores)
        EXPECT_EQ(m_queue->storePlace(m_run, st.job, st.owner, st.key, named(st.name)), st.expected)
            << st.name << " " << error();
    EXPECT_EQ(storedLines(), (QStringList{"p3 in 0", "p2 in x1", "p1 in y"}));
    EXPECT_EQ(storedLines({5, 0}), (QStringList{"p1 in y"})) << "a cursor on a made job";

    const auto order = m_queue->jobsInOrder(m_run);
    ASSERT_TRUE(order) << error();
    QVector<int> ordinals;
    for (const Job& job : *order)
        ordinals << job.ordinal;
    EXPECT_EQ(ordinals, (QVector<int>{0, 1, 3, 5, 4, 2}));
    EXPECT_EQ(m_queue->placesPerJob(m_run).value_or(QHash<int, int>{}), (QHash<int, int>{{0, 1}, {5, 1}, {4, 1}}));

    ASSERT_TRUE(m_queue->complete(m_run, 0, "a"));
    ASSERT_TRUE(m_queue->complete(m_run, 5, "c"));
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 4) << "job 4 (y) is the first unfinished one";
    EXPECT_EQ(storedLines({}, m_queue->finishedPrefix(m_run)), (QStringList{"p3 in 0", "p2 in x1"}));
    ASSERT_TRUE(m_queue->complete(m_run, 4, "d"));
    ASSERT_TRUE(m_queue->complete(m_run, 2, "e"));
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 6);
    EXPECT_EQ(storedLines({}, 6).size(), 3);

    // A continued run enqueues its own jobs; the made ones are the run's and stay.
    ASSERT_TRUE(m_queue->enqueue(m_run, jobSpecs(3))) << error();
    EXPECT_EQ(m_queue->jobsInOrder(m_run)->size(), 6);
}

// A queue of the previous versions ordered its jobs by ordinal alone: opened now, each job gets
// the key of its ordinal, so a continued run goes on in the same order and can make jobs.
TEST_P(JobQueueTest, AnOlderQueueGainsTheRunsOrderWhenOpened)
{
    enqueue(3);
    ASSERT_EQ(claimOrdinal("w"), 0);
    ASSERT_EQ(m_queue->storePlace(m_run, 0, "w", 5, named("kept")), PlaceResult::Stored);
    m_queue->close();
    rawStatements({"DROP INDEX jobs_in_order", "ALTER TABLE jobs DROP COLUMN order_key",
                   "ALTER TABLE jobs DROP COLUMN parent_ordinal", "ALTER TABLE jobs DROP COLUMN view",
                   "ALTER TABLE jobs DROP COLUMN view_result", "UPDATE queue_schema SET version = 2"});

    m_queue = openQueue();
    ASSERT_TRUE(m_queue->isOpen()) << error();
    EXPECT_EQ(jobAt(2).orderKey, orderKeyOf(2));
    ASSERT_TRUE(m_queue->completeWithJobs(m_run, 0, "w", {JobSpec{0, "keyword 0", 0, "{}", "v"}}, {})) << error();
    EXPECT_EQ(claimOrdinal("w"), 3);
    EXPECT_EQ(claimOrdinal("w"), 1);
    EXPECT_EQ(storedLines(), QStringList{"kept"});
    ASSERT_TRUE(m_queue->enqueue(m_run, jobSpecs(3))) << error();
    auto again = openQueue();
    ASSERT_TRUE(again->isOpen()) << again->lastError().toStdString();
    EXPECT_EQ(again->jobsInOrder(m_run)->size(), 4);
}

TEST_P(JobQueueTest, KeysOfTheContinuedProjectRefuseTheirPlaces)
{
    phv_test::writeFile(folder() + "hash.txt", "123\r\n  -45  \r\n\r\n-2147483648\r\n");
    ASSERT_TRUE(m_queue->addProjectKeyFile(m_run, folder())) << error();
    ASSERT_TRUE(m_queue->addProjectKeyFile(m_run, folder())) << "loading the keys twice is harmless: " << error();
    enqueue(1);
    ASSERT_EQ(claimOrdinal("w"), 0);
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", -45, named("old")), PlaceResult::Duplicate);
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", 123, named("old")), PlaceResult::Duplicate);
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", -2147483647 - 1, named("old")), PlaceResult::Duplicate);
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", 45, named("new")), PlaceResult::Stored);
    EXPECT_EQ(storedLines(), QStringList{"new"});

    QVector<int32_t> many;
    for (int32_t key = 1; key <= 1000; ++key)
        many.append(key * 7919);
    ASSERT_TRUE(m_queue->addProjectKeys(m_run, many)) << error();
    EXPECT_EQ(m_queue->storePlace(m_run, 0, "w", 1000 * 7919, named("old")), PlaceResult::Duplicate);

    QTemporaryDir noKeys;
    EXPECT_TRUE(m_queue->addProjectKeyFile(m_run, noKeys.path() + "/")) << "a project without hash.txt has no keys";
    EXPECT_FALSE(QFile::exists(noKeys.path() + "/hash.txt"));
}

// Given up three times, the way a search that kills its worker is.
void giveUp(JobQueue& queue, qint64 run, int ordinal)
{
    for (int failure = 0; failure < kFailedLeasesToGiveUp; ++failure) {
        const std::optional<Job> job = queue.claim(run, "crashing", kLongLease);
        ASSERT_TRUE(job && job->ordinal == ordinal) << queue.lastError().toStdString();
        ASSERT_TRUE(queue.release(run, ordinal, "crashing", JobQueue::Release::Failure));
    }
    ASSERT_EQ(queue.job(run, ordinal)->state, JobState::GivenUp);
}

TEST_P(JobQueueTest, GivenUpJobsAreTriedAgainInPlaceOrAfterTheJobsTheProjectHasAlready)
{
    const QVector<JobSpec> jobs = jobSpecs(3);
    ASSERT_TRUE(m_queue->enqueue(m_run, jobs)) << error();
    giveUp(*m_queue, m_run, 0);
    ASSERT_EQ(claimOrdinal("w"), 1);
    ASSERT_EQ(m_queue->storePlace(m_run, 1, "w", 11, named("found by job 1")), PlaceResult::Stored);
    ASSERT_TRUE(m_queue->complete(m_run, 1, "w"));
    giveUp(*m_queue, m_run, 2);
    // The project holds the places up to job 1: job 0's later places could only come after them.
    WrittenPosition written;
    written.cursor = PlaceCursor{1, 0};
    written.written = 1;
    ASSERT_TRUE(m_queue->setWrittenPosition(m_run, written)) << error();
    const auto givenUp = m_queue->jobsInState(m_run, JobState::GivenUp);
    ASSERT_TRUE(givenUp) << error();
    ASSERT_EQ(givenUp->size(), 2);
    EXPECT_EQ(jobTitle(givenUp->at(0).spec), "keyword 0") << "an entry that names no place: the keyword alone";

    ASSERT_EQ(m_queue->retryGivenUp(m_run), 2) << error();
    EXPECT_TRUE(m_queue->jobsInState(m_run, JobState::GivenUp)->isEmpty());
    EXPECT_EQ(jobAt(2).state, JobState::Waiting) << "not written yet: tried again where it stands";
    EXPECT_EQ(jobAt(2).failedLeases, 0);
    EXPECT_EQ(jobAt(0).state, JobState::Done) << "passed by the writer: its copy is tried instead";
    EXPECT_EQ(jobAt(3).state, JobState::Waiting);
    EXPECT_EQ(jobAt(3).spec, jobs.at(0));
    EXPECT_EQ(m_queue->counts(m_run)->waiting, 2);
    ASSERT_TRUE(m_queue->enqueue(m_run, jobs)) << "the copy belongs to the run: " << error();

    ASSERT_EQ(claimOrdinal("w"), 2);
    ASSERT_EQ(claimOrdinal("w"), 3);
    EXPECT_EQ(m_queue->storePlace(m_run, 3, "w", 11, named("again")), PlaceResult::Duplicate)
        << "the copy comes last: a place of a written job stays there";
    EXPECT_EQ(m_queue->storePlace(m_run, 3, "w", 30, named("late place")), PlaceResult::Stored);
    EXPECT_EQ(storedLines(written.cursor), QStringList{"late place"}) << "read after the written position";
}

// Two connections compete for one run. A refusal is an ordinary answer: the call returns false,
// names the current holder and leaves lastError() empty, so callers can tell it from a database
// error.
TEST_P(JobQueueTest, OneCoordinatorHoldsARunUntilItLeavesDiesOrItsLeaseRunsOut)
{
    QString holder;
    ASSERT_TRUE(m_queue->claimCoordinator(m_run, "hostA/1", kLongLease, {}, &holder)) << error();
    EXPECT_TRUE(m_queue->claimCoordinator(m_run, "hostA/1", kLongLease, {}, &holder)) << "its own run again";
    auto other = openQueue();
    EXPECT_FALSE(other->claimCoordinator(m_run, "hostB/2", kLongLease, {}, &holder));
    EXPECT_EQ(holder, "hostA/1");
    EXPECT_TRUE(other->lastError().isEmpty()) << other->lastError().toStdString();
    // Naming a dead holder helps only if that name still holds the run. Here hostA/1 does, so a
    // claim based on hostC/3 must not push it out.
    EXPECT_FALSE(other->claimCoordinator(m_run, "hostB/2", kLongLease, "hostC/3", &holder)) << "another dead holder";

    // A holder known to be dead is replaced; the old one then finds its run taken.
    ASSERT_TRUE(other->claimCoordinator(m_run, "hostB/2", kLongLease, "hostA/1", &holder)) << error();
    EXPECT_FALSE(m_queue->renewCoordinator(m_run, "hostA/1", kLongLease));
    EXPECT_TRUE(m_queue->lastError().isEmpty()) << error();
    // One millisecond, so the lease lapses during the sleep below and the next claim succeeds
    // without naming a dead holder.
    EXPECT_TRUE(other->renewCoordinator(m_run, "hostB/2", 1));

    // A lapsed lease (a coordinator that lost its machine) frees the run, and so does leaving.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(m_queue->claimCoordinator(m_run, "hostA/4", kLongLease, {}, &holder)) << error();
    ASSERT_TRUE(m_queue->releaseCoordinator(m_run, "hostA/4"));
    EXPECT_TRUE(other->claimCoordinator(m_run, "hostB/5", kLongLease, {}, &holder)) << other->lastError().toStdString();
}

// Covers the two ways of dealing with leases in bulk: refreshing keeps the owners and gives them a
// new deadline, releasing takes the jobs away from them. Both leave the failure count at 0.
TEST_P(JobQueueTest, RefreshedAndReleasedLeasesCountNoFailure)
{
    enqueue(3);
    ASSERT_EQ(claimOrdinal("away", 1), 0);
    ASSERT_EQ(claimOrdinal("busy"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // After an outage every lease held runs a full lease again: the worker goes on with its job.
    EXPECT_EQ(m_queue->refreshLeases(m_run, kLongLease), 2) << error();
    EXPECT_EQ(m_queue->expireLeases(m_run), 0);
    EXPECT_TRUE(m_queue->renew(m_run, 0, "away", kLongLease)) << error();
    EXPECT_EQ(jobAt(0).failedLeases, 0);

    // A continued run: the earlier start's workers are gone, their jobs wait again.
    EXPECT_EQ(m_queue->releaseLeases(m_run), 2) << error();
    for (int ordinal : {0, 1}) {
        EXPECT_EQ(jobAt(ordinal).state, JobState::Waiting);
        EXPECT_EQ(jobAt(ordinal).failedLeases, 0);
    }
    // Job 2 was waiting all along, but the released job 0 is ahead of it by ordinal.
    EXPECT_EQ(claimOrdinal("next"), 0);
}

// A job whose result page nobody recognised: finished for this run without a failure, holding
// back the later jobs' places, and waiting again when the run is continued.
TEST_P(JobQueueTest, ASetAsideJobIsNotGivenUpAndAContinuedRunMakesItAgain)
{
    enqueue(2);
    ASSERT_EQ(claimOrdinal("w"), 0);
    EXPECT_FALSE(m_queue->setAside(m_run, 0, "other")) << "only the lease owner sets a job aside";
    ASSERT_TRUE(m_queue->setAside(m_run, 0, "w")) << error();
    EXPECT_EQ(jobAt(0).state, JobState::SetAside);
    EXPECT_EQ(jobAt(0).failedLeases, 0);
    ASSERT_EQ(claimOrdinal("w"), 1) << "a set-aside job is not claimed again in the run";
    ASSERT_TRUE(m_queue->complete(m_run, 1, "w"));
    // Job 1 is done and job 0 set aside, so nothing is left to claim.
    EXPECT_FALSE(m_queue->claim(m_run, "w", 60000));
    const auto counts = m_queue->counts(m_run);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->setAside, 1);
    EXPECT_EQ(counts->done, 1);
    EXPECT_EQ(counts->givenUp, 0);
    // Job 1 is done, yet the prefix stays at 0. A given-up job counts as finished here and a
    // set-aside one does not.
    EXPECT_EQ(m_queue->finishedPrefix(m_run), 0) << "later places wait for the set-aside job";
    const auto setAside = m_queue->setAsideJobs(m_run);
    ASSERT_TRUE(setAside);
    ASSERT_EQ(setAside->size(), 1);
    EXPECT_EQ(setAside->first().ordinal, 0);

    // Enqueueing the equal list is what continues the run: it returns the set-aside job to waiting
    // and leaves the done job alone.
    ASSERT_TRUE(m_queue->enqueue(m_run, jobSpecs(2))) << error();
    EXPECT_EQ(jobAt(0).state, JobState::Waiting);
    EXPECT_EQ(jobAt(1).state, JobState::Done);
    EXPECT_EQ(claimOrdinal("w"), 0);
}

// Values go into PostgreSQL statements as quoted text: quotes, backslashes and placeholders in
// them come back as given and change no statement.
TEST_P(JobQueueTest, TextsWithQuotesBackslashesAndPlaceholdersComeBackAsGiven)
{
    const QString awkward = QStringLiteral("O'Brien's \"bar\" ? \\' -- ; DROP TABLE jobs; ?");
    ASSERT_TRUE(m_queue->enqueue(m_run, {JobSpec{0, awkward, 0, QStringLiteral("{\"a\":\"'?'\"}")}})) << error();
    ASSERT_EQ(claimOrdinal(awkward), 0) << error();
    EXPECT_EQ(m_queue->storePlace(m_run, 0, awkward, 7, named(awkward)), PlaceResult::Stored) << error();
    EXPECT_EQ(m_queue->storePlace(m_run, 0, awkward, 8, named(QStringLiteral("Ca'n ?"))), PlaceResult::Stored)
        << error();
    EXPECT_EQ(storedLines(), (QStringList{awkward, QStringLiteral("Ca'n ?")}));
    const Job job = jobAt(0);
    EXPECT_EQ(job.spec.keywordLine, awkward);
    EXPECT_EQ(job.spec.locality, QStringLiteral("{\"a\":\"'?'\"}"));
    EXPECT_EQ(job.leaseOwner, awkward);
}

INSTANTIATE_TEST_SUITE_P(Databases, JobQueueTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql, Backend::PgBouncer),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Sqlite       ? "Sqlite"
                                    : info.param == Backend::Postgresql ? "Postgresql"
                                                                        : "PgBouncer";
                         });

TEST(JobQueueOpen, SqliteQueueIsAWalFileInTheProjectFolder)
{
    QTemporaryDir project;
    JobQueue queue;
    ASSERT_TRUE(queue.open("", project.path())) << queue.lastError().toStdString();
    EXPECT_TRUE(QFile::exists(project.filePath("jobs.sqlite")));
    // A connection name of its own keeps this check apart from the connection that the still open
    // queue uses.
    const QString connection = "phv_test_wal_check";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(project.filePath("jobs.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // SQLite keeps WAL mode in the database file, so a second connection sees the mode that
        // the queue set.
        ASSERT_TRUE(query.exec("PRAGMA journal_mode") && query.next());
        EXPECT_EQ(query.value(0).toString(), "wal");
        // A queue written by a newer program is refused, not misread.
        ASSERT_TRUE(query.exec("UPDATE queue_schema SET version = 99"));
        // Ends the statement before the connection closes. The block around it matters as well: db
        // and query must be gone before removeDatabase(), because Qt requires that nothing still
        // uses the connection.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    JobQueue newer;
    EXPECT_FALSE(newer.open("", project.path()));
    EXPECT_TRUE(newer.lastError().contains("schema version 99")) << newer.lastError().toStdString();
}

// The wait for another writer's lock is counted, and written out at close for a benchmark.
TEST(JobQueueOpen, SqliteLockWaitsAreCountedAndWrittenAtClose)
{
    QTemporaryDir project;
    const QString waitsFile = project.filePath("waits.txt");
    phv_test::EnvGuard waitsEnv("PLACEHARVEST_QUEUE_LOCK_WAITS", waitsFile.toUtf8());
    JobQueue queue;
    ASSERT_TRUE(queue.open("", project.path())) << queue.lastError().toStdString();
    const qint64 runId = queue.openRun(project.path());
    ASSERT_GT(runId, 0) << queue.lastError().toStdString();
    const JobQueue::LockWaits before = queue.lockWaits();

    std::mutex mutex;
    std::condition_variable changed;
    bool locked = false;
    std::thread writer([&] {
        const QString connection = "phv_test_lock_holder";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
            db.setDatabaseName(project.filePath("jobs.sqlite"));
            QSqlQuery query(db);
            const bool began = db.open() && query.exec("BEGIN IMMEDIATE");
            {
                std::lock_guard<std::mutex> lock(mutex);
                locked = true;
            }
            changed.notify_all();
            if (began) {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                query.exec("COMMIT");
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return locked; });
    }
    queue.claim(runId, "w1", 60000);
    writer.join();
    const JobQueue::LockWaits after = queue.lockWaits();
    EXPECT_EQ(after.transactions, before.transactions + 1);
    EXPECT_EQ(after.waited, before.waited + 1);
    EXPECT_GE(after.waitedUs - before.waitedUs, 300000);

    queue.close();
    QFile file(waitsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList fields = QString::fromUtf8(file.readAll()).trimmed().split(' ');
    ASSERT_EQ(fields.size(), 4) << fields.join(' ').toStdString();
    EXPECT_EQ(fields.at(0).toLongLong(), QCoreApplication::applicationPid());
    EXPECT_EQ(fields.at(1).toLongLong(), after.transactions);
    EXPECT_EQ(fields.at(2).toLongLong(), after.waited);
    EXPECT_EQ(fields.at(3).toLongLong(), after.waitedUs);
}

TEST(JobQueueOpen, UnreachableOrMissingQueuesGiveClearErrors)
{
    JobQueue queue;
    EXPECT_FALSE(queue.open("", "/nonexistent/project/"));
    EXPECT_TRUE(queue.lastError().contains("does not exist")) << queue.lastError().toStdString();

    // Nothing listens on this loopback port once the probe socket is closed.
    phv_test::EnvGuard password("PGPASSWORD", "secret-from-environment");
    const QString address = QStringLiteral("postgresql://nobody@127.0.0.1:%1/none").arg(1);
    EXPECT_FALSE(queue.open(address, {}));
    EXPECT_TRUE(queue.lastError().contains(address)) << queue.lastError().toStdString();
    EXPECT_FALSE(queue.lastError().contains("secret")) << queue.lastError().toStdString();
    EXPECT_FALSE(queue.isOpen());
}

// Leaves an environment variable unset for the life of the guard.
class UnsetEnv
{
public:
    // The members are set in their declared order before the body runs, so the old value is read
    // before the variable is removed. The name is kept as a pointer and must outlive the guard;
    // the callers pass literals.
    explicit UnsetEnv(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~UnsetEnv()
    {
        // Restores only a variable that existed, which keeps one that was set but empty apart from
        // one that was not set.
        if (m_had)
            qputenv(m_name, m_old);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// First a wrong PGPASSWORD must fail, which shows that the server really checks passwords. Then
// the variable is removed and the right password is supplied through a password file alone.
TEST(JobQueuePostgres, ThePasswordComesFromPgpasswordOrPgpassAndNeverShows)
{
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_TRUE(server) << error.toStdString();
    const QString address = server->newDatabase(&error);
    ASSERT_FALSE(address.isEmpty()) << error.toStdString();
    UnsetEnv noPasswordFile("PGPASSFILE");
    {
        phv_test::EnvGuard wrong("PGPASSWORD", "not-the-password");
        JobQueue queue;
        EXPECT_FALSE(queue.open(address, {}));
        EXPECT_TRUE(queue.lastError().contains(address)) << queue.lastError().toStdString();
        EXPECT_FALSE(queue.lastError().contains("not-the-password")) << queue.lastError().toStdString();
    }
    // libpq prefers PGPASSWORD to a password file, so the file is used only while the variable is
    // unset.
    UnsetEnv noPassword("PGPASSWORD");
    QTemporaryDir home;
    const QString passFile = home.filePath("pgpass");
    // The fields are host, port, database, user and password. The star matches whatever name
    // newDatabase() chose. User and password go in with one arg() call, so a percent sign in the
    // first cannot be taken for the next placeholder.
    phv_test::writeFile(passFile, QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                                      .arg(server->port())
                                      .arg(phv_test::PostgresServer::user(), phv_test::PostgresServer::password())
                                      .toUtf8());
    QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner); // libpq ignores a readable pgpass
    phv_test::EnvGuard passwordFile("PGPASSFILE", passFile.toUtf8());
    JobQueue queue;
    EXPECT_TRUE(queue.open(address, {})) << queue.lastError().toStdString();
}

// A database that goes away (here: stopped, as a restart or an outage looks to its clients) is
// a lost connection, reported once with the driver's reason; the queue goes on once it is back,
// and no lease counts as failed for the time it was away.
TEST(JobQueuePostgres, ALostDatabaseIsReportedOnceAndTheQueueGoesOnWhenItIsBack)
{
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
    phv_test::PostgresServer server; // its own: this test stops it
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    phv_test::EnvGuard password("PGPASSWORD", phv_test::PostgresServer::password().toUtf8());
    const QString address = server.newDatabase(&error);
    ASSERT_FALSE(address.isEmpty()) << error.toStdString();
    JobQueue queue;
    ASSERT_TRUE(queue.open(address, {})) << queue.lastError().toStdString();
    const qint64 run = queue.openRun("/projects/outage/");
    ASSERT_TRUE(queue.enqueue(run, jobSpecs(2))) << queue.lastError().toStdString();
    // The lease of 1500 ms is shorter than the 1600 ms sleep during the outage, so it would have
    // lapsed by the time the server is back.
    ASSERT_TRUE(queue.claim(run, "worker", 1500));

    QStringList said;
    QueueOutage outage(
        queue, run, kLongLease, [&said](const QString& line) { said << line; }, 10000);
    EXPECT_FALSE(outage.noteFailure()) << "no failure yet";
    ASSERT_TRUE(server.stopNow(&error)) << error.toStdString();
    // Repeats the failure as a polling caller would. Each pass must recognise the outage and fail
    // to reconnect, yet the message list may hold just one line afterwards.
    for (int tick = 0; tick < 3; ++tick) {
        // The loss is noticed by a statement that fails, so a call to the database has to come
        // before connectionLost() is asked.
        EXPECT_FALSE(queue.counts(run));
        EXPECT_TRUE(queue.connectionLost()) << queue.lastError().toStdString();
        EXPECT_TRUE(outage.noteFailure());
        EXPECT_FALSE(outage.tryAgain());
    }
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(address + " cannot be reached: ")) << said[0].toStdString();
    EXPECT_FALSE(said[0].contains('\n')) << "one line, with the driver's reason";
    EXPECT_FALSE(said[0].contains(phv_test::PostgresServer::password())) << said[0].toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(1600)); // the worker's lease runs out meanwhile
    ASSERT_TRUE(server.startAgain(&error)) << error.toStdString();

    // An empty stop function means that the wait ends only with the database's return or the
    // limit.
    ASSERT_TRUE(outage.waitUntilBack({})) << queue.lastError().toStdString();
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[1].contains("reachable again")) << said[1].toStdString();
    EXPECT_FALSE(queue.connectionLost());
    EXPECT_EQ(queue.expireLeases(run), 0) << "the time away counts against no lease";
    // A lease past its deadline cannot be renewed, so this success shows that the return gave the
    // worker a fresh lease.
    EXPECT_TRUE(queue.renew(run, 0, "worker", kLongLease)) << queue.lastError().toStdString();
    EXPECT_EQ(queue.job(run, 0)->failedLeases, 0);

    // A statement the database refuses is no outage.
    EXPECT_FALSE(queue.enqueue(run, jobSpecs(1)));
    EXPECT_FALSE(queue.connectionLost());
    EXPECT_FALSE(outage.noteFailure());
}

TEST(JobQueueOutage, AQueueAwayPastTheLimitIsGivenUpAndAWaitEndsOnStop)
{
    JobQueue queue;
    // Nothing listens on port 1: the queue is away from the start.
    EXPECT_FALSE(queue.open("postgresql://nobody@127.0.0.1:1/none", {}));
    EXPECT_TRUE(queue.connectionLost()) << queue.lastError().toStdString();
    QStringList said;
    QueueOutage outage(
        queue, 0, kLongLease, [&said](const QString& line) { said << line; }, 1500);
    ASSERT_TRUE(outage.noteFailure());
    int polls = 0;
    EXPECT_FALSE(outage.waitUntilBack([&polls] { return ++polls > 3; })) << "a stop ends the wait";
    EXPECT_FALSE(outage.overLimit());
    EXPECT_FALSE(outage.waitUntilBack({}));
    EXPECT_TRUE(outage.overLimit());
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[1].contains("stayed unreachable")) << said[1].toStdString();
    {
        phv_test::EnvGuard limit("PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "42");
        EXPECT_EQ(phv::ProgramEnvironment::fromProcess().queueOutageMs, 42000);
    }
    {
        phv_test::EnvGuard limit("PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "3");
        EXPECT_EQ(phv::ProgramEnvironment::fromProcess().queueOutageMs, 900000) << "below 10 s the default holds";
    }
}

// One row of the address table below. The folder matters only for the SQLite file, so the
// PostgreSQL rows leave it empty.
struct AddressCase
{
    const char* text;
    const char* projectFolder;
    bool valid;
    const char* shown; // the display text, or a part of the error text
};

class QueueAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(QueueAddressTest, ParsesOrExplains)
{
    const AddressCase& c = GetParam();
    QueueAddress address;
    QString error;
    // Fatal, because the checks below read either the address or the error, depending on the
    // expected outcome.
    ASSERT_EQ(parseQueueAddress(c.text, c.projectFolder, &address, &error), c.valid) << error.toStdString();
    if (c.valid)
        EXPECT_EQ(address.displayText(), c.shown);
    else
        EXPECT_TRUE(error.contains(c.shown)) << error.toStdString();
    // Runs for every row; hunter2 is the password in those rows that contain one.
    EXPECT_FALSE(error.contains("hunter2")) << "a password never reaches a message";
}

// An empty text selects jobs.sqlite in the project folder, and a missing port is shown as 5432.
// Passwords are also caught when encoded: %253A decodes to %3A and then to a colon. In
// "harvest:hunter2/x@db" the slash ends the host part, so hunter2 stands where a port belongs and
// the error speaks of the port, still without quoting it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, QueueAddressTest,
    ::testing::Values(
        AddressCase{"", "/p/TempPRJ/1/", true, "/p/TempPRJ/1/jobs.sqlite"},
        AddressCase{"  ", "", false, "project folder"},
        AddressCase{"postgresql://harvest@db.example:6543/runs", "", true, "postgresql://harvest@db.example:6543/runs"},
        AddressCase{"postgresql://harvest@10.0.0.5/runs", "", true, "postgresql://harvest@10.0.0.5:5432/runs"},
        AddressCase{"postgresql://harvest@[::1]:5433/runs", "", true, "postgresql://harvest@[::1]:5433/runs"},
        AddressCase{"postgresql://harvest:hunter2@db:5432/runs", "", false, "PGPASSWORD"},
        // Every spelling of a password is refused and never shown.
        AddressCase{"postgresql://harvest%3Ahunter2@db:5432/runs", "", false, "PGPASSWORD"},
        AddressCase{"postgresql://harvest%3ahunter2@db:5432/runs", "", false, "PGPASSWORD"},
        AddressCase{"postgresql://harvest%253Ahunter2@db:5432/runs", "", false, "PGPASSWORD"},
        AddressCase{"postgresql://harvest:hunter2@x@db:5432/runs", "", false, "PGPASSWORD"},
        AddressCase{"postgresql://harvest:hunter2/x@db:5432/runs", "", false, "port"},
        AddressCase{"postgresql://harvest@db:5432/runs?password=hunter2", "", false, "options"},
        AddressCase{"postgresql://db:5432/runs", "", false, "no user"},
        AddressCase{"postgresql://harvest@db:99999/runs", "", false, "port"},
        AddressCase{"postgresql://harvest@db:port/runs", "", false, "port"},
        AddressCase{"postgresql://harvest@db:5432", "", false, "database name"},
        AddressCase{"postgresql://harvest@db:5432/runs/more", "", false, "database name"},
        AddressCase{"postgresql://harvest@db:5432/runs?sslmode=disable", "", false, "options"},
        AddressCase{"mysql://harvest@db:3306/runs", "", false, "Unknown job queue address"},
        AddressCase{"jobs.sqlite", "/p/", false, "Unknown job queue address"}));

} // namespace
