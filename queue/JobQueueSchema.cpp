// JobQueue: creating and checking the tables of the queue.

#include "queue/JobQueueShared.h"

#include "common/RecordJson.h"

#include <QSqlQuery>

namespace phv::queue {

using namespace detail;

namespace {

// 2: a place's fields as a JSON object (version 1 stored its record line).
// 3: jobs keep their place in the run's order and may make jobs of their own (map views).
constexpr int kSchemaVersion = 3;

} // namespace

// The columns of the run's order. On PostgreSQL the key compares byte by byte (collation "C"),
// as on SQLite, whatever the database's locale.
QStringList JobQueue::jobOrderColumns() const
{
    const QString collation = isPostgresql() ? QStringLiteral(" COLLATE \"C\"") : QString();
    return {QStringLiteral("order_key TEXT%1 NOT NULL DEFAULT ''").arg(collation),
            QStringLiteral("parent_ordinal INTEGER"), QStringLiteral("view TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("view_result TEXT NOT NULL DEFAULT ''")};
}

bool JobQueue::hasColumn(const QString& table, const QString& column, bool* ok)
{
    const QString sql = isPostgresql()
                            ? QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                             "current_schema() AND table_name = ? AND column_name = ?")
                            : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?");
    const auto found = selectRow(sql, {table, column}, ok);
    return *ok && found && found->value(0).toInt() > 0;
}

// A queue before version 3 ordered its jobs by ordinal alone: each job's key is its ordinal's.
bool JobQueue::upgradeJobOrder()
{
    bool ok = false;
    if (hasColumn(QStringLiteral("jobs"), QStringLiteral("order_key"), &ok))
        return true;
    if (!ok)
        return false;
    for (const QString& column : jobOrderColumns())
        if (write(QStringLiteral("ALTER TABLE jobs ADD COLUMN ") + column) < 0)
            return false;
    QVector<QVariantList> rows;
    {
        QSqlQuery query = run(QStringLiteral("SELECT run_id, ordinal FROM jobs"), {}, &ok);
        if (!ok)
            return false;
        while (query.next())
            rows.append(rowValues(query));
    }
    for (const QVariantList& row : std::as_const(rows))
        if (write(QStringLiteral("UPDATE jobs SET order_key = ? WHERE run_id = ? AND ordinal = ?"),
                  {orderKeyOf(row.at(1).toInt()), row.at(0), row.at(1)}) != 1)
            return false;
    return true;
}

bool JobQueue::createSchema()
{
    const QString runId = isPostgresql() ? QStringLiteral("id BIGSERIAL PRIMARY KEY")
                                         : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList orderColumns = jobOrderColumns();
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
                       "result_position TEXT NOT NULL DEFAULT '', %1, PRIMARY KEY (run_id, ordinal))")
            .arg(orderColumns.join(QStringLiteral(", "))),
        QStringLiteral("CREATE INDEX IF NOT EXISTS jobs_by_state ON jobs (run_id, state, ordinal)"),
        // Every duplicate key of a run, once: a place's (job_ordinal set) or the continued
        // project's hash.txt (job_ordinal NULL). The primary key is what stores a place once.
        QStringLiteral("CREATE TABLE IF NOT EXISTS run_keys (run_id BIGINT NOT NULL, duplicate_key BIGINT NOT NULL, "
                       "job_ordinal INTEGER, PRIMARY KEY (run_id, duplicate_key))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS places (run_id BIGINT NOT NULL, job_ordinal INTEGER NOT NULL, "
                       "place_ordinal INTEGER NOT NULL, duplicate_key BIGINT, fields TEXT NOT NULL, "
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
        // The run's proxies: who holds each and until when, and how long the site blocks it
        // (ProxyLeases.h).
        QStringLiteral("CREATE TABLE IF NOT EXISTS run_proxies (run_id BIGINT NOT NULL, proxy TEXT NOT NULL, "
                       "holder TEXT, held_until BIGINT, blocked_until BIGINT NOT NULL DEFAULT 0, "
                       "blocked_reason TEXT NOT NULL DEFAULT '', blocks INTEGER NOT NULL DEFAULT 0, "
                       "last_taken BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (run_id, proxy))"),
    };
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return false;
    // Workers that start together would otherwise race to create the same tables.
    if (isPostgresql() && write(QStringLiteral("SELECT pg_advisory_xact_lock(7301418)")) < 0)
        return false;
    // The server's notices ("relation … already exists, skipping") would reach standard error.
    if (isPostgresql() && write(QStringLiteral("SET LOCAL client_min_messages TO warning")) < 0)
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
    } else if (version->value(0).toInt() < kSchemaVersion) {
        if (!upgradePlaces() || !upgradeJobOrder() ||
            write(QStringLiteral("UPDATE queue_schema SET version = ?"), {kSchemaVersion}) < 0)
            return false;
    }
    // Made after the upgrade, which adds the column to an older table.
    if (write(QStringLiteral("CREATE INDEX IF NOT EXISTS jobs_in_order ON jobs (run_id, order_key)")) < 0)
        return false;
    return transaction.commit();
}

// A queue of the first version keeps each place as its record line: the lines become fields,
// so a continued run reads its places like any other.
bool JobQueue::upgradePlaces()
{
    bool ok = false;
    if (!hasColumn(QStringLiteral("places"), QStringLiteral("record_line"), &ok))
        return ok;
    if (write(QStringLiteral("ALTER TABLE places ADD COLUMN fields TEXT")) < 0)
        return false;
    QVector<QVariantList> rows;
    {
        QSqlQuery query =
            run(QStringLiteral("SELECT run_id, job_ordinal, place_ordinal, record_line FROM places"), {}, &ok);
        if (!ok)
            return false;
        while (query.next())
            rows.append(rowValues(query));
    }
    for (const QVariantList& row : std::as_const(rows)) {
        const QString fields = recordToJson(phv::place::recordFromLine(row.at(3).toString()));
        if (write(QStringLiteral("UPDATE places SET fields = ? WHERE run_id = ? AND job_ordinal = ? AND "
                                 "place_ordinal = ?"),
                  {fields, row.at(0), row.at(1), row.at(2)}) != 1)
            return false;
    }
    return write(QStringLiteral("ALTER TABLE places DROP COLUMN record_line")) >= 0;
}

} // namespace phv::queue
