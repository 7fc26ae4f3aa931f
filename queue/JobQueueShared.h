#pragma once
// Inside the queue library only: what the parts of JobQueue (connection, schema, jobs and
// leases, places and keys, run settings and positions) share - the write transaction on the
// one connection and the reading of job rows.

#include "queue/JobQueue.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace phv::queue {

namespace detail {

inline JobState stateFromText(const QString& text)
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

inline const char* const kJobColumns =
    "ordinal, keyword_index, keyword, locality_index, locality, state, lease_owner, "
    "lease_deadline, failed_leases, result_position, order_key, parent_ordinal, view, "
    "view_result";

// A text column that is NOT NULL: a null text is bound as the empty text, not as NULL.
inline QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

inline QVariantList rowValues(const QSqlQuery& query)
{
    QVariantList row;
    for (int i = 0; i < query.record().count(); ++i)
        row.append(query.value(i));
    return row;
}

inline Job jobFromRow(const QVariantList& row)
{
    Job job;
    job.ordinal = row.at(0).toInt();
    job.spec = JobSpec{row.at(1).toInt(), row.at(2).toString(), row.at(3).toInt(), row.at(4).toString(),
                       row.at(12).toString()};
    job.state = stateFromText(row.at(5).toString());
    job.leaseOwner = row.at(6).toString();
    job.leaseDeadline = row.at(7).toLongLong();
    job.failedLeases = row.at(8).toInt();
    job.resultPosition = row.at(9).toString();
    job.orderKey = row.at(10).toString();
    job.parentOrdinal = row.at(11).isNull() ? -1 : row.at(11).toInt();
    job.viewResult = row.at(13).toString();
    return job;
}

} // namespace detail

// Statements with bound values on one connection, and a write transaction around several of
// them: SQLite takes its write lock at once (BEGIN IMMEDIATE), so two claimers never read the
// same waiting job; PostgreSQL relies on row locks (FOR UPDATE) inside the transaction.
class JobQueue::Transaction
{
public:
    explicit Transaction(JobQueue& queue) : m_queue(queue)
    {
        QElapsedTimer opening;
        opening.start();
        m_open =
            m_queue.write(m_queue.isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) >= 0;
        const qint64 us = opening.nsecsElapsed() / 1000;
        JobQueue::LockWaits& waits = m_queue.m_lockWaits;
        ++waits.transactions;
        waits.waitedUs += us;
        if (us >= 1000)
            ++waits.waited;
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

} // namespace phv::queue
