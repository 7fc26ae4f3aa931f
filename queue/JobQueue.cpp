#include "queue/JobQueue.h"

#include "common/DuplicateKeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace phv::queue {

namespace {

constexpr int kSchemaVersion = 1;
// Bound values per statement of a many-row insert (old SQLite allows 999).
constexpr int kValuesPerInsert = 900;

QString newConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("phv_queue_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(++counter);
}

QVariant keyValue(int32_t key)
{
    return key == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(key));
}

// A PostgreSQL failure that says the server cannot be reached, not that it refused the
// statement: no SQLSTATE at all (libpq lost the socket), connection exceptions (class 08) and
// the server shutting down or starting up (57P01 to 57P03).
bool isConnectionFailure(const QSqlError& error)
{
    const QString state = error.nativeErrorCode();
    return state.isEmpty() || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

// Opening fails for good on a wrong password, user or database; anything else (refused,
// timed out, the server starting) may pass.
bool isLastingOpenFailure(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("authentication")) || lower.contains(QLatin1String("password")) ||
           lower.contains(QLatin1String("does not exist")) || lower.contains(QLatin1String("permission denied"));
}

JobState stateFromText(const QString& text)
{
    if (text == QLatin1String("leased"))
        return JobState::Leased;
    if (text == QLatin1String("done"))
        return JobState::Done;
    if (text == QLatin1String("given_up"))
        return JobState::GivenUp;
    if (text == QLatin1String("set_aside"))
        return JobState::SetAside;
    return JobState::Waiting;
}

const char* const kJobColumns = "ordinal, keyword_index, keyword, locality_index, locality, state, lease_owner, "
                                "lease_deadline, failed_leases, result_position";

QVariantList rowValues(const QSqlQuery& query)
{
    QVariantList row;
    for (int i = 0; i < query.record().count(); ++i)
        row.append(query.value(i));
    return row;
}

Job jobFromRow(const QVariantList& row)
{
    Job job;
    job.ordinal = row.at(0).toInt();
    job.spec = JobSpec{row.at(1).toInt(), row.at(2).toString(), row.at(3).toInt(), row.at(4).toString()};
    job.state = stateFromText(row.at(5).toString());
    job.leaseOwner = row.at(6).toString();
    job.leaseDeadline = row.at(7).toLongLong();
    job.failedLeases = row.at(8).toInt();
    job.resultPosition = row.at(9).toString();
    return job;
}

} // namespace

QString jobStateText(JobState state)
{
    switch (state) {
    case JobState::Leased:
        return QStringLiteral("leased");
    case JobState::Done:
        return QStringLiteral("done");
    case JobState::GivenUp:
        return QStringLiteral("given_up");
    case JobState::SetAside:
        return QStringLiteral("set_aside");
    case JobState::Waiting:
        break;
    }
    return QStringLiteral("waiting");
}

// Statements with bound values on one connection, and a write transaction around several of
// them: SQLite takes its write lock at once (BEGIN IMMEDIATE), so two claimers never read the
// same waiting job; PostgreSQL relies on row locks (FOR UPDATE) inside the transaction.
class JobQueue::Transaction
{
public:
    explicit Transaction(JobQueue& queue) : m_queue(queue)
    {
        m_open =
            m_queue.write(m_queue.isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) >= 0;
    }
    ~Transaction()
    {
        if (!m_open)
            return;
        // The failure that ended the transaction is the one to report, not the rollback's.
        const QString error = m_queue.m_error;
        const bool lost = m_queue.m_connectionLost;
        m_queue.write(QStringLiteral("ROLLBACK"));
        m_queue.m_error = error;
        m_queue.m_connectionLost = lost;
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (m_queue.write(QStringLiteral("COMMIT")) >= 0)
            return true;
        m_queue.write(QStringLiteral("ROLLBACK"));
        return false;
    }

private:
    JobQueue& m_queue;
    bool m_open = false;
};

JobQueue::JobQueue() = default;

JobQueue::~JobQueue()
{
    close();
}

bool JobQueue::fail(const QString& what, const QString& detail)
{
    m_error = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

QString JobQueue::nowMs() const
{
    return isPostgresql() ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
                          : QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)");
}

QString JobQueue::forUpdate(bool skipLocked) const
{
    if (!isPostgresql())
        return {};
    return skipLocked ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QStringLiteral(" FOR UPDATE");
}

QSqlQuery JobQueue::run(const QString& sql, const QVariantList& values, bool* ok)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen()) {
        // Closed after a failed reopen (the database still away): no statement to try, and no
        // driver warning on every call.
        *ok = false;
        m_connectionLost = isPostgresql() && !m_addressText.isNull();
        fail(m_connectionLost ? QStringLiteral("The job queue %1 cannot be reached").arg(m_address.displayText())
                              : QStringLiteral("The job queue is not open"),
             m_connectionLost ? QStringLiteral("not connected") : QString());
        return QSqlQuery(db);
    }
    QSqlQuery query(db);
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (done) {
        m_connectionLost = false;
    } else {
        const QSqlError error = query.lastError();
        // One line: the report is a console line and a status line.
        const QString reason = error.text().simplified().isEmpty() ? QStringLiteral("no reason given by the driver")
                                                                   : error.text().simplified();
        m_connectionLost = isPostgresql() && isConnectionFailure(error);
        if (m_connectionLost)
            fail(QStringLiteral("The job queue %1 cannot be reached").arg(m_address.displayText()), reason);
        else
            fail(QStringLiteral("Job queue statement failed"), reason);
    }
    *ok = done;
    return query;
}

int JobQueue::write(const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery query = run(sql, values, &ok);
    return ok ? std::max(0, query.numRowsAffected()) : -1;
}

std::optional<QVariantList> JobQueue::selectRow(const QString& sql, const QVariantList& values, bool* ok)
{
    QSqlQuery query = run(sql, values, ok);
    if (!*ok || !query.next())
        return std::nullopt;
    const QVariantList row = rowValues(query);
    query.finish();
    return row;
}

bool JobQueue::reopen()
{
    if (m_addressText.isNull() && m_projectFolder.isNull())
        return fail(QStringLiteral("The job queue was never opened"), {});
    const QString address = m_addressText;
    const QString folder = m_projectFolder;
    return open(address, folder);
}

bool JobQueue::open(const QString& address, const QString& projectFolder)
{
    close();
    m_error.clear();
    m_connectionLost = false;
    m_addressText = address.isNull() ? QStringLiteral("") : address;
    m_projectFolder = projectFolder.isNull() ? QStringLiteral("") : projectFolder;
    if (!parseQueueAddress(address, projectFolder, &m_address, &m_error))
        return false;
    const QString driver = isPostgresql() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(
            QStringLiteral("The Qt SQL driver %1 is missing (Debian package %2)")
                .arg(driver, isPostgresql() ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite")),
            {});
    m_connectionName = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
        if (isPostgresql()) {
            db.setHostName(m_address.host);
            db.setPort(m_address.port);
            db.setUserName(m_address.user);
            db.setDatabaseName(m_address.database);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        } else {
            if (!QFileInfo(QFileInfo(m_address.sqliteFile).absolutePath()).isDir()) {
                db = QSqlDatabase();
                close();
                return fail(QStringLiteral("The project folder of the job queue does not exist"),
                            QFileInfo(m_address.sqliteFile).absolutePath());
            }
            db.setDatabaseName(m_address.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        }
        if (!db.open()) {
            const QString detail = db.lastError().text().simplified();
            db = QSqlDatabase();
            close();
            m_connectionLost = isPostgresql() && !isLastingOpenFailure(detail);
            return fail(QStringLiteral("Cannot open the job queue %1").arg(m_address.displayText()), detail);
        }
    }
    if (!isPostgresql()) {
        bool ok = false;
        const auto mode = selectRow(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &ok);
        if (!mode || mode->value(0).toString().toLower() != QLatin1String("wal")) {
            const QString detail = m_error;
            close();
            return fail(QStringLiteral("The job queue %1 cannot use WAL mode").arg(m_address.displayText()), detail);
        }
    }
    if (!createSchema()) {
        const QString error = m_error;
        const bool lost = m_connectionLost;
        close();
        m_error = error;
        m_connectionLost = lost;
        return false;
    }
    return true;
}

bool JobQueue::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void JobQueue::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool JobQueue::createSchema()
{
    const QString runId = isPostgresql() ? QStringLiteral("id BIGSERIAL PRIMARY KEY")
                                         : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS queue_schema (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS runs (%1, project_folder TEXT NOT NULL UNIQUE, "
                       "created BIGINT NOT NULL)")
            .arg(runId),
        QStringLiteral("CREATE TABLE IF NOT EXISTS jobs (run_id BIGINT NOT NULL, ordinal INTEGER NOT NULL, "
                       "keyword_index INTEGER NOT NULL, keyword TEXT NOT NULL, locality_index INTEGER NOT NULL, "
                       "locality TEXT NOT NULL, state TEXT NOT NULL DEFAULT 'waiting' "
                       "CHECK (state IN ('waiting', 'leased', 'done', 'given_up', 'set_aside')), lease_owner TEXT, "
                       "lease_deadline BIGINT, failed_leases INTEGER NOT NULL DEFAULT 0, "
                       "result_position TEXT NOT NULL DEFAULT '', PRIMARY KEY (run_id, ordinal))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS jobs_by_state ON jobs (run_id, state, ordinal)"),
        // Every duplicate key of a run, once: a place's (job_ordinal set) or the continued
        // project's hash.txt (job_ordinal NULL). The primary key is what stores a place once.
        QStringLiteral("CREATE TABLE IF NOT EXISTS run_keys (run_id BIGINT NOT NULL, duplicate_key BIGINT NOT NULL, "
                       "job_ordinal INTEGER, PRIMARY KEY (run_id, duplicate_key))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS places (run_id BIGINT NOT NULL, job_ordinal INTEGER NOT NULL, "
                       "place_ordinal INTEGER NOT NULL, duplicate_key BIGINT, record_line TEXT NOT NULL, "
                       "PRIMARY KEY (run_id, job_ordinal, place_ordinal), UNIQUE (run_id, duplicate_key))"),
        // The settings the run's workers harvest with (the settings file's text), so that a worker
        // on another machine collects what the coordinator's user chose.
        QStringLiteral("CREATE TABLE IF NOT EXISTS run_settings (run_id BIGINT PRIMARY KEY, settings TEXT NOT NULL)"),
        // How far the places reached the project's workbook parts (one row per run).
        QStringLiteral("CREATE TABLE IF NOT EXISTS written_positions (run_id BIGINT PRIMARY KEY, "
                       "job_ordinal INTEGER NOT NULL, place_ordinal INTEGER NOT NULL, written BIGINT NOT NULL, "
                       "part_number INTEGER NOT NULL, part_rows INTEGER NOT NULL, stored_before BIGINT NOT NULL)"),
        // The one coordinator of a run ("HOST/PID") and until when it holds the run.
        QStringLiteral("CREATE TABLE IF NOT EXISTS run_coordinators (run_id BIGINT PRIMARY KEY, owner TEXT NOT NULL, "
                       "deadline BIGINT NOT NULL)"),
    };
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return false;
    // Workers that start together would otherwise race to create the same tables.
    if (isPostgresql() && write(QStringLiteral("SELECT pg_advisory_xact_lock(7301418)")) < 0)
        return false;
    for (const QString& statement : statements)
        if (write(statement) < 0)
            return false;
    bool ok = false;
    const auto version = selectRow(QStringLiteral("SELECT MAX(version) FROM queue_schema"), {}, &ok);
    if (!ok)
        return false;
    if (!version || version->value(0).isNull()) {
        if (write(QStringLiteral("INSERT INTO queue_schema (version) VALUES (?)"), {kSchemaVersion}) < 0)
            return false;
    } else if (version->value(0).toInt() > kSchemaVersion) {
        return fail(QStringLiteral("The job queue %1 has schema version %2; this program knows version %3 at most")
                        .arg(m_address.displayText())
                        .arg(version->value(0).toInt())
                        .arg(kSchemaVersion),
                    {});
    }
    return transaction.commit();
}

qint64 JobQueue::openRun(const QString& projectFolder)
{
    if (projectFolder.isEmpty()) {
        fail(QStringLiteral("A run needs a project folder"), {});
        return 0;
    }
    if (write(QStringLiteral("INSERT INTO runs (project_folder, created) VALUES (?, %1) "
                             "ON CONFLICT (project_folder) DO NOTHING")
                  .arg(nowMs()),
              {projectFolder}) < 0)
        return 0;
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT id FROM runs WHERE project_folder = ?"), {projectFolder}, &ok);
    return row ? row->value(0).toLongLong() : 0;
}

bool JobQueue::setRunSettings(qint64 runId, const QString& settingsText)
{
    m_error.clear();
    return write(QStringLiteral("INSERT INTO run_settings (run_id, settings) VALUES (?, ?) "
                                "ON CONFLICT (run_id) DO UPDATE SET settings = excluded.settings"),
                 {runId, settingsText}) >= 0;
}

std::optional<QString> JobQueue::runSettings(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT settings FROM run_settings WHERE run_id = ?"), {runId}, &ok);
    if (!ok)
        return std::nullopt;
    if (!row) {
        fail(QStringLiteral("The run has no settings for its workers"), {});
        return std::nullopt;
    }
    return row->value(0).toString();
}

std::optional<RunInfo> JobQueue::runWithWork()
{
    m_error.clear();
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT r.id, r.project_folder FROM runs r WHERE EXISTS (SELECT 1 FROM "
                                              "jobs j WHERE j.run_id = r.id AND j.state IN ('waiting', 'leased')) "
                                              "ORDER BY r.id LIMIT 1"),
                               {}, &ok);
    if (!row)
        return std::nullopt;
    return RunInfo{row->value(0).toLongLong(), row->value(1).toString()};
}

std::optional<QVector<int32_t>> JobQueue::projectKeys(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    QSqlQuery query = run(QStringLiteral("SELECT duplicate_key FROM run_keys WHERE run_id = ? AND job_ordinal IS NULL "
                                         "ORDER BY duplicate_key"),
                          {runId}, &ok);
    if (!ok)
        return std::nullopt;
    QVector<int32_t> keys;
    while (query.next())
        keys.append(int32_t(query.value(0).toLongLong()));
    return keys;
}

bool JobQueue::insertRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows,
                          const QString& uniqueColumns)
{
    const QString oneRow = QLatin1Char('(') +
                           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                           QLatin1Char(')');
    const int rowsPerStatement = std::max(1, kValuesPerInsert / int(columns.size()));
    for (int first = 0; first < rows.size(); first += rowsPerStatement) {
        const int count = std::min(rowsPerStatement, int(rows.size()) - first);
        QVariantList values;
        for (int i = first; i < first + count; ++i)
            values += rows.at(i);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT (%4) DO NOTHING")
                                .arg(table, columns.join(QStringLiteral(", ")),
                                     QStringList(count, oneRow).join(QStringLiteral(", ")), uniqueColumns);
        if (write(sql, values) < 0)
            return false;
    }
    return true;
}

bool JobQueue::enqueue(qint64 runId, const QVector<JobSpec>& jobs)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return false;
    QVector<QVariantList> rows;
    for (int ordinal = 0; ordinal < jobs.size(); ++ordinal) {
        const JobSpec& spec = jobs.at(ordinal);
        rows.append({runId, ordinal, spec.keywordIndex, spec.keywordLine, spec.localityIndex, spec.locality});
    }
    if (!insertRows(QStringLiteral("jobs"),
                    {QStringLiteral("run_id"), QStringLiteral("ordinal"), QStringLiteral("keyword_index"),
                     QStringLiteral("keyword"), QStringLiteral("locality_index"), QStringLiteral("locality")},
                    rows, QStringLiteral("run_id, ordinal")))
        return false;
    // Jobs stored by an earlier start of the run kept their rows: they must be this run's jobs.
    bool ok = false;
    QSqlQuery stored =
        run(QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ? ORDER BY ordinal").arg(QLatin1String(kJobColumns)),
            {runId}, &ok);
    if (!ok)
        return false;
    int count = 0;
    while (stored.next()) {
        const Job job = jobFromRow(rowValues(stored));
        // Beyond the list only copies of given-up jobs tried again (retryGivenUp).
        const bool matches = job.ordinal < jobs.size() ? job.spec == jobs.at(job.ordinal)
                                                       : std::find(jobs.begin(), jobs.end(), job.spec) != jobs.end();
        if (!matches)
            return fail(QStringLiteral("Job %1 of the run in the job queue (keyword line %2) differs from this run's: "
                                       "the keywords or localities have changed")
                            .arg(job.ordinal)
                            .arg(job.spec.keywordIndex + 1),
                        {});
        if (job.ordinal < jobs.size())
            ++count;
    }
    stored.finish();
    if (count != jobs.size())
        return fail(QStringLiteral("The run in the job queue has %1 jobs, this run %2").arg(count).arg(jobs.size()),
                    {});
    if (write(QStringLiteral("UPDATE jobs SET state = 'waiting' WHERE run_id = ? AND state = 'set_aside'"), {runId}) <
        0)
        return false;
    return transaction.commit();
}

std::optional<Job> JobQueue::claim(qint64 runId, const QString& owner, qint64 leaseMs)
{
    m_error.clear();
    if (owner.isEmpty()) {
        fail(QStringLiteral("A job can only be leased to a named owner"), {});
        return std::nullopt;
    }
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return std::nullopt;
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT ordinal FROM jobs WHERE run_id = ? AND state = 'waiting' "
                                              "ORDER BY ordinal LIMIT 1%1")
                                   .arg(forUpdate(true)),
                               {runId}, &ok);
    if (!row) {
        if (ok)
            transaction.commit();
        return std::nullopt;
    }
    const int ordinal = row->value(0).toInt();
    if (write(QStringLiteral("UPDATE jobs SET state = 'leased', lease_owner = ?, lease_deadline = %1 + ? "
                             "WHERE run_id = ? AND ordinal = ? AND state = 'waiting'")
                  .arg(nowMs()),
              {owner, leaseMs, runId, ordinal}) != 1)
        return std::nullopt;
    // Read before the commit: a claim that cannot be read back is not left leased.
    const std::optional<Job> leased = job(runId, ordinal);
    if (!leased || !transaction.commit())
        return std::nullopt;
    return leased;
}

QString JobQueue::leaseHeld() const
{
    return QStringLiteral(
               "run_id = ? AND ordinal = ? AND state = 'leased' AND lease_owner = ? AND lease_deadline >= %1")
        .arg(nowMs());
}

bool JobQueue::leaseChange(const QString& assignments, const QVariantList& values, qint64 runId, int ordinal,
                           const QString& owner)
{
    m_error.clear();
    QVariantList all = values;
    all << runId << ordinal << owner;
    const int changed = write(QStringLiteral("UPDATE jobs SET %1 WHERE %2").arg(assignments, leaseHeld()), all);
    if (changed == 1)
        return true;
    if (changed == 0)
        fail(QStringLiteral("Job %1 is not leased by %2, or its lease has run out").arg(ordinal).arg(owner), {});
    return false;
}

bool JobQueue::renew(qint64 runId, int ordinal, const QString& owner, qint64 leaseMs, const QString& position)
{
    if (position.isEmpty())
        return leaseChange(QStringLiteral("lease_deadline = %1 + ?").arg(nowMs()), {leaseMs}, runId, ordinal, owner);
    return leaseChange(QStringLiteral("lease_deadline = %1 + ?, result_position = ?").arg(nowMs()), {leaseMs, position},
                       runId, ordinal, owner);
}

bool JobQueue::complete(qint64 runId, int ordinal, const QString& owner)
{
    return leaseChange(QStringLiteral("state = 'done', lease_owner = NULL, lease_deadline = NULL"), {}, runId, ordinal,
                       owner);
}

bool JobQueue::setAside(qint64 runId, int ordinal, const QString& owner)
{
    return leaseChange(QStringLiteral("state = 'set_aside', lease_owner = NULL, lease_deadline = NULL"), {}, runId,
                       ordinal, owner);
}

std::optional<QVector<Job>> JobQueue::setAsideJobs(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    QSqlQuery query =
        run(QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ? AND state = 'set_aside' ORDER BY ordinal")
                .arg(QLatin1String(kJobColumns)),
            {runId}, &ok);
    if (!ok)
        return std::nullopt;
    QVector<Job> jobs;
    while (query.next())
        jobs.append(jobFromRow(rowValues(query)));
    return jobs;
}

namespace {

// One failed lease more; the third gives the job up.
QString failedLeaseAssignments()
{
    return QStringLiteral("failed_leases = failed_leases + 1, lease_owner = NULL, lease_deadline = NULL, "
                          "state = CASE WHEN failed_leases + 1 >= %1 THEN 'given_up' ELSE 'waiting' END")
        .arg(kFailedLeasesToGiveUp);
}

} // namespace

bool JobQueue::release(qint64 runId, int ordinal, const QString& owner, Release reason)
{
    if (reason == Release::Failure)
        return leaseChange(failedLeaseAssignments(), {}, runId, ordinal, owner);
    return leaseChange(QStringLiteral("state = 'waiting', lease_owner = NULL, lease_deadline = NULL"), {}, runId,
                       ordinal, owner);
}

int JobQueue::expireLeases(qint64 runId)
{
    m_error.clear();
    return write(QStringLiteral("UPDATE jobs SET %1 WHERE run_id = ? AND state = 'leased' AND lease_deadline < %2")
                     .arg(failedLeaseAssignments(), nowMs()),
                 {runId});
}

bool JobQueue::addProjectKeys(qint64 runId, const QVector<int32_t>& keys)
{
    m_error.clear();
    QVector<QVariantList> rows;
    for (int32_t key : keys)
        if (key != 0)
            rows.append({runId, qlonglong(key)});
    Transaction transaction(*this);
    return transaction.isOpen() &&
           insertRows(QStringLiteral("run_keys"), {QStringLiteral("run_id"), QStringLiteral("duplicate_key")}, rows,
                      QStringLiteral("run_id, duplicate_key")) &&
           transaction.commit();
}

bool JobQueue::addProjectKeyFile(qint64 runId, const QString& projectFolder)
{
    const QString path = DuplicateKeys::keyFilePath(projectFolder);
    if (!QFileInfo::exists(path))
        return addProjectKeys(runId, {});
    DuplicateKeys keys;
    if (!keys.load(projectFolder))
        return fail(QStringLiteral("Cannot read the project's key file %1").arg(path), {});
    keys.close();
    return addProjectKeys(runId, keys.keys());
}

PlaceResult JobQueue::storePlace(qint64 runId, int jobOrdinal, const QString& owner, int32_t duplicateKey,
                                 const QString& recordLine)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return PlaceResult::Refused;
    bool ok = false;
    // The job row stays locked to the end, so the lease cannot run out or move in between.
    const auto lease =
        selectRow(QStringLiteral("SELECT ordinal FROM jobs WHERE %1%2").arg(leaseHeld(), forUpdate(false)),
                  {runId, jobOrdinal, owner}, &ok);
    if (!lease) {
        if (ok)
            fail(QStringLiteral("Job %1 is not leased by %2, or its lease has run out").arg(jobOrdinal).arg(owner), {});
        return PlaceResult::Refused;
    }
    if (duplicateKey != 0) {
        const int added = write(QStringLiteral("INSERT INTO run_keys (run_id, duplicate_key, job_ordinal) VALUES "
                                               "(?, ?, ?) ON CONFLICT (run_id, duplicate_key) DO NOTHING"),
                                {runId, qlonglong(duplicateKey), jobOrdinal});
        if (added < 0)
            return PlaceResult::Refused;
        if (added == 0) {
            const auto holder = selectRow(QStringLiteral("SELECT job_ordinal FROM run_keys WHERE run_id = ? AND "
                                                         "duplicate_key = ?%1")
                                              .arg(forUpdate(false)),
                                          {runId, qlonglong(duplicateKey)}, &ok);
            if (!holder)
                return PlaceResult::Refused;
            const QVariant holderJob = holder->value(0);
            if (holderJob.isNull() || holderJob.toInt() < jobOrdinal)
                return transaction.commit() ? PlaceResult::Duplicate : PlaceResult::Refused;
            if (holderJob.toInt() == jobOrdinal)
                return transaction.commit() ? PlaceResult::StoredEarlier : PlaceResult::Refused;
            // A later job got there first; a single-browser run would have stored it here.
            if (write(QStringLiteral("UPDATE run_keys SET job_ordinal = ? WHERE run_id = ? AND duplicate_key = ?"),
                      {jobOrdinal, runId, qlonglong(duplicateKey)}) != 1 ||
                write(QStringLiteral("DELETE FROM places WHERE run_id = ? AND duplicate_key = ?"),
                      {runId, qlonglong(duplicateKey)}) < 0)
                return PlaceResult::Refused;
        }
    }
    if (write(QStringLiteral("INSERT INTO places (run_id, job_ordinal, place_ordinal, duplicate_key, record_line) "
                             "SELECT CAST(? AS BIGINT), CAST(? AS INTEGER), COALESCE(MAX(place_ordinal), -1) + 1, "
                             "CAST(? AS BIGINT), CAST(? AS TEXT) FROM places WHERE run_id = ? AND job_ordinal = ?"),
              {runId, jobOrdinal, keyValue(duplicateKey), recordLine, runId, jobOrdinal}) != 1)
        return PlaceResult::Refused;
    return transaction.commit() ? PlaceResult::Stored : PlaceResult::Refused;
}

std::optional<QueueCounts> JobQueue::counts(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    QSqlQuery query =
        run(QStringLiteral("SELECT state, COUNT(*) FROM jobs WHERE run_id = ? GROUP BY state"), {runId}, &ok);
    if (!ok)
        return std::nullopt;
    QueueCounts counts;
    while (query.next()) {
        const int n = query.value(1).toInt();
        switch (stateFromText(query.value(0).toString())) {
        case JobState::Waiting:
            counts.waiting = n;
            break;
        case JobState::Leased:
            counts.leased = n;
            break;
        case JobState::Done:
            counts.done = n;
            break;
        case JobState::GivenUp:
            counts.givenUp = n;
            break;
        case JobState::SetAside:
            counts.setAside = n;
            break;
        }
    }
    query.finish();
    const auto places = selectRow(QStringLiteral("SELECT COUNT(*) FROM places WHERE run_id = ?"), {runId}, &ok);
    if (!places)
        return std::nullopt;
    counts.places = places->value(0).toLongLong();
    return counts;
}

std::optional<Job> JobQueue::job(qint64 runId, int ordinal)
{
    bool ok = false;
    const auto row = selectRow(
        QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ? AND ordinal = ?").arg(QLatin1String(kJobColumns)),
        {runId, ordinal}, &ok);
    if (!row) {
        if (ok)
            fail(QStringLiteral("The run has no job %1").arg(ordinal), {});
        return std::nullopt;
    }
    return jobFromRow(*row);
}

int JobQueue::finishedPrefix(qint64 runId)
{
    bool ok = false;
    const auto row =
        selectRow(QStringLiteral("SELECT MIN(ordinal), (SELECT COUNT(*) FROM jobs WHERE run_id = ?) "
                                 "FROM jobs WHERE run_id = ? AND state IN ('waiting', 'leased', 'set_aside')"),
                  {runId, runId}, &ok);
    if (!row)
        return -1;
    return row->value(0).isNull() ? row->value(1).toInt() : row->value(0).toInt();
}

std::optional<QVector<StoredPlace>> JobQueue::places(qint64 runId, PlaceCursor after, int jobLimit, int maxCount)
{
    m_error.clear();
    QString sql = QStringLiteral("SELECT job_ordinal, place_ordinal, duplicate_key, record_line FROM places "
                                 "WHERE run_id = ? AND (job_ordinal > ? OR (job_ordinal = ? AND place_ordinal > ?))");
    QVariantList values{runId, after.jobOrdinal, after.jobOrdinal, after.placeOrdinal};
    if (jobLimit >= 0) {
        sql += QStringLiteral(" AND job_ordinal < ?");
        values << jobLimit;
    }
    sql += QStringLiteral(" ORDER BY job_ordinal, place_ordinal");
    if (maxCount >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << maxCount;
    }
    bool ok = false;
    QSqlQuery query = run(sql, values, &ok);
    if (!ok)
        return std::nullopt;
    QVector<StoredPlace> result;
    while (query.next())
        result.append(StoredPlace{query.value(0).toInt(), query.value(1).toInt(), int32_t(query.value(2).toLongLong()),
                                  query.value(3).toString()});
    return result;
}

std::optional<WrittenPosition> JobQueue::writtenPosition(qint64 runId, bool* ok)
{
    m_error.clear();
    const auto row = selectRow(QStringLiteral("SELECT job_ordinal, place_ordinal, written, part_number, part_rows, "
                                              "stored_before FROM written_positions WHERE run_id = ?"),
                               {runId}, ok);
    if (!row)
        return std::nullopt;
    WrittenPosition position;
    position.cursor = PlaceCursor{row->value(0).toInt(), row->value(1).toInt()};
    position.written = row->value(2).toLongLong();
    position.partNumber = row->value(3).toInt();
    position.partRows = row->value(4).toInt();
    position.storedBefore = row->value(5).toLongLong();
    return position;
}

bool JobQueue::setWrittenPosition(qint64 runId, const WrittenPosition& position)
{
    m_error.clear();
    return write(QStringLiteral("INSERT INTO written_positions (run_id, job_ordinal, place_ordinal, written, "
                                "part_number, part_rows, stored_before) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                "ON CONFLICT (run_id) DO UPDATE SET job_ordinal = excluded.job_ordinal, "
                                "place_ordinal = excluded.place_ordinal, written = excluded.written, "
                                "part_number = excluded.part_number, part_rows = excluded.part_rows, "
                                "stored_before = excluded.stored_before"),
                 {runId, position.cursor.jobOrdinal, position.cursor.placeOrdinal, position.written,
                  position.partNumber, position.partRows, position.storedBefore}) >= 0;
}

int JobQueue::refreshLeases(qint64 runId, qint64 leaseMs)
{
    m_error.clear();
    return write(QStringLiteral("UPDATE jobs SET lease_deadline = %1 + ? WHERE run_id = ? AND state = 'leased' AND "
                                "lease_deadline < %1 + ?")
                     .arg(nowMs()),
                 {leaseMs, runId, leaseMs});
}

int JobQueue::releaseLeases(qint64 runId)
{
    m_error.clear();
    return write(QStringLiteral("UPDATE jobs SET state = 'waiting', lease_owner = NULL, lease_deadline = NULL "
                                "WHERE run_id = ? AND state = 'leased'"),
                 {runId});
}

int JobQueue::retryGivenUp(qint64 runId)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return -1;
    bool ok = false;
    const auto position =
        selectRow(QStringLiteral("SELECT job_ordinal FROM written_positions WHERE run_id = ?"), {runId}, &ok);
    if (!ok)
        return -1;
    // Places of jobs below the writer's job are in the project already; a later place of such a
    // job would never be read, so the job is tried again as a copy after the last job.
    const int writtenJob = position ? position->value(0).toInt() : -1;
    const auto last = selectRow(QStringLiteral("SELECT MAX(ordinal) FROM jobs WHERE run_id = ?"), {runId}, &ok);
    if (!last)
        return -1;
    int next = last->value(0).isNull() ? 0 : last->value(0).toInt() + 1;
    const auto givenUp = jobsInState(runId, JobState::GivenUp);
    if (!givenUp)
        return -1;
    for (const Job& job : *givenUp) {
        if (job.ordinal >= writtenJob) {
            if (write(QStringLiteral("UPDATE jobs SET state = 'waiting', failed_leases = 0, lease_owner = NULL, "
                                     "lease_deadline = NULL WHERE run_id = ? AND ordinal = ?"),
                      {runId, job.ordinal}) != 1)
                return -1;
            continue;
        }
        if (write(QStringLiteral("INSERT INTO jobs (run_id, ordinal, keyword_index, keyword, locality_index, "
                                 "locality) VALUES (?, ?, ?, ?, ?, ?)"),
                  {runId, next, job.spec.keywordIndex, job.spec.keywordLine, job.spec.localityIndex,
                   job.spec.locality}) != 1 ||
            write(
                QStringLiteral("UPDATE jobs SET state = 'done', result_position = ? WHERE run_id = ? AND ordinal = ?"),
                {QStringLiteral("tried again as job %1").arg(next), runId, job.ordinal}) != 1)
            return -1;
        ++next;
    }
    return transaction.commit() ? int(givenUp->size()) : -1;
}

std::optional<QVector<Job>> JobQueue::jobsInState(qint64 runId, JobState state)
{
    bool ok = false;
    QSqlQuery query = run(QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ? AND state = ? ORDER BY ordinal")
                              .arg(QLatin1String(kJobColumns)),
                          {runId, jobStateText(state)}, &ok);
    if (!ok)
        return std::nullopt;
    QVector<Job> jobs;
    while (query.next())
        jobs.append(jobFromRow(rowValues(query)));
    return jobs;
}

bool JobQueue::claimCoordinator(qint64 runId, const QString& owner, qint64 leaseMs, const QString& replacing,
                                QString* holder)
{
    m_error.clear();
    if (owner.isEmpty())
        return fail(QStringLiteral("A run can only be coordinated by a named owner"), {});
    const int taken =
        write(QStringLiteral("INSERT INTO run_coordinators (run_id, owner, deadline) VALUES (?, ?, %1 + ?) "
                             "ON CONFLICT (run_id) DO UPDATE SET owner = excluded.owner, "
                             "deadline = excluded.deadline WHERE run_coordinators.owner = excluded.owner "
                             "OR run_coordinators.owner = ? OR run_coordinators.deadline < %1")
                  .arg(nowMs()),
              {runId, owner, leaseMs, replacing.isEmpty() ? owner : replacing});
    if (taken < 0)
        return false;
    if (taken > 0)
        return true;
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT owner FROM run_coordinators WHERE run_id = ?"), {runId}, &ok);
    if (holder)
        *holder = row ? row->value(0).toString() : QString();
    return false;
}

bool JobQueue::renewCoordinator(qint64 runId, const QString& owner, qint64 leaseMs)
{
    m_error.clear();
    return write(QStringLiteral("UPDATE run_coordinators SET deadline = %1 + ? WHERE run_id = ? AND owner = ?")
                     .arg(nowMs()),
                 {leaseMs, runId, owner}) == 1;
}

bool JobQueue::releaseCoordinator(qint64 runId, const QString& owner)
{
    m_error.clear();
    return write(QStringLiteral("DELETE FROM run_coordinators WHERE run_id = ? AND owner = ?"), {runId, owner}) >= 0;
}

} // namespace phv::queue
