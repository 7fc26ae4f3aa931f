// JobQueue: the connection (open, reopen, close), the statements on it and their error and
// connection-loss handling, shared by the other JobQueue*.cpp parts.

#include "queue/JobQueue.h"

#include "common/ProgramEnvironment.h"
#include "queue/InlineValues.h"
#include "queue/JobQueueShared.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace phv::queue {

using namespace detail;

namespace {

// Bound values per statement of a many-row insert (old SQLite allows 999).
constexpr int kValuesPerInsert = 900;

// The database's clock in milliseconds as an SQL expression: leases and cool-downs are compared
// on one clock however far apart the machines' own clocks are.
QString databaseNowMs(bool postgresql)
{
    return postgresql ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
                      : QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)");
}

// Runs `sql` on `query`, binding `values` in order (none: executed as it is). On PostgreSQL the
// values go into the text, quoted by the driver, so that no statement is prepared on the server
// and a pooler in transaction mode may hand each one to any of its connections.
bool execStatement(QSqlQuery& query, const QString& sql, const QVariantList& values, bool postgresql, QString* error)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (postgresql) {
        QString text;
        return inlineValues(*query.driver(), sql, values, &text, error) && query.exec(text);
    }
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

// Qt keeps its connections in one registry for the whole process, and a second addDatabase() under
// a name in use replaces the first connection. The counter alone keeps names apart within the
// process, as each call raises it atomically; the third call gives a name ending in "_3".
QString newConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("phv_queue_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(++counter);
}

// A PostgreSQL failure that says the server cannot be reached, not that it refused the
// statement: no SQLSTATE at all (libpq lost the socket), connection exceptions (class 08) and
// the server shutting down or starting up (57P01 to 57P03).
bool isConnectionFailure(const QSqlError& error)
{
    // For example 08006 counts as lost, while 23505 (a unique violation) is an answer from a
    // working server and does not.
    const QString state = error.nativeErrorCode();
    return state.isEmpty() || state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
           state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

// Opening fails for good on a wrong password, user or database; anything else (refused,
// timed out, the server starting) may pass.
bool isLastingOpenFailure(const QString& text)
{
    // Judged by the message text: one that says "password authentication failed" matches, so
    // open() then leaves connectionLost() false.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("authentication")) || lower.contains(QLatin1String("password")) ||
           lower.contains(QLatin1String("does not exist")) || lower.contains(QLatin1String("permission denied"));
}

} // namespace

// These texts are the values of the state column, and the SQL in the lease code spells them out
// again. Changing one here alone would leave stored rows that no condition matches.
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

JobQueue::JobQueue() = default;

JobQueue::~JobQueue()
{
    close();
}

// The false it gives lets a bool method end with "return fail(...)"; methods with another result
// call it for the text alone. It leaves m_connectionLost to the caller.
bool JobQueue::fail(const QString& what, const QString& detail)
{
    m_error = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

QString JobQueue::nowMs() const
{
    // A piece of SQL, not a time: the database evaluates it within the statement it is put into,
    // so a deadline is set or checked at the moment the statement runs.
    return databaseNowMs(isPostgresql());
}

// SQLite has no such clause and gets an empty text; its write lock covers the whole database. With
// skipLocked a row another transaction holds is passed over instead of waited for.
QString JobQueue::forUpdate(bool skipLocked) const
{
    if (!isPostgresql())
        return {};
    return skipLocked ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QStringLiteral(" FOR UPDATE");
}

QSqlQuery JobQueue::run(const QString& sql, const QVariantList& values, bool* ok, const QString& refused)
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
    QString valuesError;
    const bool done = execStatement(query, sql, values, isPostgresql(), &valuesError);
    if (done) {
        m_connectionLost = false;
    } else if (!valuesError.isEmpty()) {
        m_connectionLost = false;
        fail(refused.isEmpty() ? QStringLiteral("Job queue statement failed") : refused, valuesError);
    } else {
        const QSqlError error = query.lastError();
        // One line: the report is a console line and a status line.
        const QString reason = error.text().simplified().isEmpty() ? QStringLiteral("no reason given by the driver")
                                                                   : error.text().simplified();
        m_connectionLost = isPostgresql() && isConnectionFailure(error);
        if (m_connectionLost)
            fail(QStringLiteral("The job queue %1 cannot be reached").arg(m_address.displayText()), reason);
        else
            fail(refused.isEmpty() ? QStringLiteral("Job queue statement failed") : refused, reason);
    }
    *ok = done;
    return query;
}

int JobQueue::write(const QString& sql, const QVariantList& values, const QString& refused)
{
    bool ok = false;
    QSqlQuery query = run(sql, values, &ok, refused);
    return ok ? std::max(0, query.numRowsAffected()) : -1;
}

// An empty result has two meanings, told apart by *ok: true when the statement ran and found no
// row, false when it failed.
std::optional<QVariantList> JobQueue::selectRow(const QString& sql, const QVariantList& values, bool* ok)
{
    QSqlQuery query = run(sql, values, ok);
    if (!*ok || !query.next())
        return std::nullopt;
    // The values are copied out first, as finish() discards the result. Ending the SELECT matters
    // on SQLite, where one left active keeps its read lock.
    const QVariantList row = rowValues(query);
    query.finish();
    return row;
}

bool JobQueue::reopen()
{
    if (m_addressText.isNull() && m_projectFolder.isNull())
        return fail(QStringLiteral("The job queue was never opened"), {});
    // Copies, because open() takes references and assigns these same members.
    const QString address = m_addressText;
    const QString folder = m_projectFolder;
    return open(address, folder);
}

// Each failure after the connection is added closes it again, so a false return leaves no
// half-open queue. The address and folder are kept first, so that reopen() can repeat even an
// attempt that failed.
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
        // The block ends the life of db before later code can call close(): removeDatabase() needs
        // every handle on the connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
        if (isPostgresql()) {
            db.setHostName(m_address.host);
            db.setPort(m_address.port);
            db.setUserName(m_address.user);
            db.setDatabaseName(m_address.database);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        } else {
            // SQLite creates a missing file but not a missing folder; checking first gives a
            // clearer message than the driver's.
            if (!QFileInfo(QFileInfo(m_address.sqliteFile).absolutePath()).isDir()) {
                // Drops this handle before close() removes the connection; the same is done when
                // db.open() fails.
                db = QSqlDatabase();
                close();
                return fail(QStringLiteral("The project folder of the job queue does not exist"),
                            QFileInfo(m_address.sqliteFile).absolutePath());
            }
            db.setDatabaseName(m_address.sqliteFile);
            // Milliseconds: a statement that meets another connection's lock waits up to 30
            // seconds before it fails as busy. The PostgreSQL timeout above is in seconds.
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

// Tells the state of the local handle only; a server that has gone away shows when the next
// statement fails.
bool JobQueue::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void JobQueue::close()
{
    if (m_connectionName.isEmpty())
        return;
    // Benchmarks name a file to add up the lock waits of every process of a run.
    const QString waitsFile = ProgramEnvironment::fromProcess().queueLockWaitsFile;
    if (!waitsFile.isEmpty() && m_lockWaits.transactions > 0) {
        QFile file(waitsFile);
        if (file.open(QIODevice::Append))
            file.write(QStringLiteral("%1 %2 %3 %4\n")
                           .arg(QCoreApplication::applicationPid())
                           .arg(m_lockWaits.transactions)
                           .arg(m_lockWaits.waited)
                           .arg(m_lockWaits.waitedUs)
                           .toUtf8());
        m_lockWaits = {};
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

// columns must not be empty, since its size is a divisor, and each row needs one value per column
// in the same order. No rows means no statement and true. The statements are not atomic together,
// so a caller that needs all or nothing, such as enqueue(), opens a transaction around the call.
bool JobQueue::insertRows(const QString& table, const QStringList& columns, const QVector<QVariantList>& rows,
                          const QString& uniqueColumns)
{
    const QString oneRow = QLatin1Char('(') +
                           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                           QLatin1Char(')');
    // With the six columns of a job this is 900 / 6 = 150 rows, so 1000 jobs take seven
    // statements, the last with 100 rows.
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

} // namespace phv::queue
