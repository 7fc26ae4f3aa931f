// JobQueue: the run's places and their duplicate keys, the continued project's keys included.

#include "queue/JobQueueShared.h"

#include "project/files/DuplicateKeys.h"
#include "common/RecordJson.h"

#include <QFileInfo>

namespace phv::queue {

using namespace detail;

namespace {

// Keeps each non-zero duplicate key at most once per run and hands the run's places back in the
// run's order. The table run_keys decides who owns a key: a row without a job belongs to the
// continued project, any other to the job named in it. Project keys are added in bulk, while
// storePlace claims a key for a job, settles a conflict by the jobs' order keys and writes the
// place in the same transaction. A key of 0 means the place has none, so it skips that check.
QVariant keyValue(int32_t key)
{
    // A typed NULL, because places has UNIQUE (run_id, duplicate_key) and NULLs never collide
    // there: a run can hold many places without a key, but two stored zeros would clash.
    return key == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(key));
}

} // namespace

// An empty vector means the project brought no keys; nullopt means the query failed.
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

bool JobQueue::addProjectKeys(qint64 runId, const QVector<int32_t>& keys)
{
    m_error.clear();
    QVector<QVariantList> rows;
    // Zero stands for "no key" and must not enter run_keys as if it were one.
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
    // A project without a key file counts as one with no keys, whereas a file that exists but does
    // not load is an error.
    if (!QFileInfo::exists(path))
        return addProjectKeys(runId, {});
    DuplicateKeys keys;
    if (!keys.load(projectFolder))
        return fail(QStringLiteral("Cannot read the project's key file %1").arg(path), {});
    keys.close();
    return addProjectKeys(runId, keys.keys());
}

PlaceResult JobQueue::storePlace(qint64 runId, int jobOrdinal, const QString& owner, int32_t duplicateKey,
                                 const PlaceRecord& record)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return PlaceResult::Refused;
    // The job row stays locked to the end, so the lease cannot run out or move in between.
    const std::optional<QString> jobKey = heldOrderKey(runId, jobOrdinal, owner);
    if (!jobKey)
        return PlaceResult::Refused;
    bool ok = false;
    // The insert's row count is the answer: 1 means this job now owns the key, 0 that it was
    // already taken, a negative count that the statement failed.
    if (duplicateKey != 0) {
        const int added = write(QStringLiteral("INSERT INTO run_keys (run_id, duplicate_key, job_ordinal) VALUES "
                                               "(?, ?, ?) ON CONFLICT (run_id, duplicate_key) DO NOTHING"),
                                {runId, qlonglong(duplicateKey), jobOrdinal});
        if (added < 0)
            return PlaceResult::Refused;
        // The outcome does not depend on who arrives first. With order keys "a" < "b", if job b
        // stored key 77 before a, the key moves to a and b's place is deleted, which also frees
        // the unique key in places for the insert below. If a came first, b gets Duplicate.
        if (added == 0) {
            const auto holder = selectRow(QStringLiteral("SELECT job_ordinal FROM run_keys WHERE run_id = ? AND "
                                                         "duplicate_key = ?%1")
                                              .arg(forUpdate(false)),
                                          {runId, qlonglong(duplicateKey)}, &ok);
            if (!holder)
                return PlaceResult::Refused;
            const QVariant holderJob = holder->value(0);
            // Earlier and later in the run's order, which jobs made by jobs keep too.
            const auto holderKey =
                holderJob.isNull() ? std::optional<QString>(QString()) : orderKey(runId, holderJob.toInt());
            if (!holderKey)
                return PlaceResult::Refused;
            // A project key beats every job, whatever its position.
            if (holderJob.isNull() || *holderKey < *jobKey)
                return transaction.commit() ? PlaceResult::Duplicate : PlaceResult::Refused;
            // The same job sending a key again leaves the place it stored first unchanged.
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
    bool serialised = false;
    const QString fields = recordToJson(record, &serialised);
    if (!serialised)
        return fail(QStringLiteral("The place %1 cannot be stored: its fields do not convert").arg(record.name), {}),
               PlaceResult::Refused;
    // Numbers the place within its job: none stored gives -1 + 1 = 0, a highest ordinal of 4 gives
    // 5. MAX without GROUP BY yields a row even for an empty job, so exactly one row is inserted.
    // The CASTs give PostgreSQL the types of the bare parameters.
    if (write(QStringLiteral("INSERT INTO places (run_id, job_ordinal, place_ordinal, duplicate_key, fields) "
                             "SELECT CAST(? AS BIGINT), CAST(? AS INTEGER), COALESCE(MAX(place_ordinal), -1) + 1, "
                             "CAST(? AS BIGINT), CAST(? AS TEXT) FROM places WHERE run_id = ? AND job_ordinal = ?"),
              {runId, jobOrdinal, keyValue(duplicateKey), fields, runId, jobOrdinal}) != 1)
        return PlaceResult::Refused;
    return transaction.commit() ? PlaceResult::Stored : PlaceResult::Refused;
}

// Returns the places strictly after the cursor, so a caller can page by passing the last place it
// received: after job 4, place 2 comes place 3 of job 4, then the jobs later in order. Jobs from
// jobLimit onwards are left out; a negative jobLimit or maxCount sets no bound.
std::optional<QVector<StoredPlace>> JobQueue::places(qint64 runId, PlaceCursor after, int jobLimit, int maxCount)
{
    m_error.clear();
    // The cursor's and the limit's jobs by their order keys; no such job: before every key, and
    // no limit.
    const QString keyOf =
        QStringLiteral("COALESCE((SELECT k.order_key FROM jobs k WHERE k.run_id = ? AND k.ordinal = ?), '')");
    QString sql = QStringLiteral("SELECT p.job_ordinal, p.place_ordinal, p.duplicate_key, p.fields FROM places p "
                                 "JOIN jobs j ON j.run_id = p.run_id AND j.ordinal = p.job_ordinal "
                                 "WHERE p.run_id = ? AND (j.order_key > %1 OR (j.order_key = %1 AND "
                                 "p.place_ordinal > ?))")
                      .arg(keyOf);
    // Must follow the placeholders in the text: the run, then a run and job pair for each of the
    // two uses of keyOf, then the place ordinal.
    QVariantList values{runId, runId, after.jobOrdinal, runId, after.jobOrdinal, after.placeOrdinal};
    if (jobLimit >= 0) {
        sql += QStringLiteral(" AND (%1 = '' OR j.order_key < %1)").arg(keyOf);
        values << runId << jobLimit << runId << jobLimit;
    }
    // The same two columns the cursor compares; another order would make paging skip or repeat
    // places.
    sql += QStringLiteral(" ORDER BY j.order_key, p.place_ordinal");
    if (maxCount >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << maxCount;
    }
    bool ok = false;
    QSqlQuery query = run(sql, values, &ok);
    if (!ok)
        return std::nullopt;
    QVector<StoredPlace> result;
    while (query.next()) {
        // A NULL key reads back as 0, the reverse of keyValue.
        StoredPlace place{query.value(0).toInt(), query.value(1).toInt(), int32_t(query.value(2).toLongLong()), {}};
        // One unreadable record fails the whole call, so the caller never takes a shortened list
        // for a complete one.
        if (!recordFromJson(query.value(3).toString(), place.record))
            return fail(QStringLiteral("The place %1 of job %2 cannot be read")
                            .arg(place.placeOrdinal)
                            .arg(place.jobOrdinal),
                        {}),
                   std::nullopt;
        result.append(place);
    }
    return result;
}

} // namespace phv::queue
