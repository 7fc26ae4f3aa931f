// JobQueue: the jobs of a run and their leases - enqueue, claim, renew, complete, release,
// expire, give up, set aside - and the one coordinator lease per run.

#include "queue/JobQueueShared.h"

namespace phv::queue {

using namespace detail;

// Moves the jobs of a run through their states with SQL statements, so that workers on separate
// connections can share one jobs table. A job starts as waiting, is claimed in order-key order,
// and its owner can then extend the lease, finish the job, set it aside or hand it back, as long
// as owner and deadline still match. Leases that run out send the job back to waiting until the
// failure limit gives it up. Changes of several statements run inside a Transaction and return
// before commit() when a step fails. The coordinator's lease is a row of its own per run, measured
// on the same database clock.
QString orderKeyOf(int ordinal)
{
    // Zero-padded to ten digits so that text order equals number order: 9 gives "0000000009" and
    // 10 gives "0000000010", whereas "10" would sort before "9".
    return QStringLiteral("%1").arg(ordinal, 10, 10, QLatin1Char('0'));
}

// Extending the parent's key puts a child after its parent and before the next job. Child 1 of job
// 3 gets "0000000003" + "0001", which sorts after "0000000003" and before "0000000004". Four
// digits keep this order for indexes up to 9999.
QString childOrderKey(const QString& parentKey, int index)
{
    return parentKey + QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

// Inserts the whole list, leaving rows that exist already as they are, then reads the stored rows
// back and checks them against the list. Calling it again for a continued run therefore keeps
// finished work and still notices a changed keyword or locality list.
bool JobQueue::enqueue(qint64 runId, const QVector<JobSpec>& jobs)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return false;
    QVector<QVariantList> rows;
    for (int ordinal = 0; ordinal < jobs.size(); ++ordinal) {
        const JobSpec& spec = jobs.at(ordinal);
        // The values must stay in the order of the column names given to insertRows() below, which
        // binds them by position.
        rows.append({runId, ordinal, spec.keywordIndex, spec.keywordLine, spec.localityIndex, spec.locality,
                     orderKeyOf(ordinal), textValue(spec.view)});
    }
    if (!insertRows(QStringLiteral("jobs"),
                    {QStringLiteral("run_id"), QStringLiteral("ordinal"), QStringLiteral("keyword_index"),
                     QStringLiteral("keyword"), QStringLiteral("locality_index"), QStringLiteral("locality"),
                     QStringLiteral("order_key"), QStringLiteral("view")},
                    rows, QStringLiteral("run_id, ordinal")))
        return false;
    // Jobs stored by an earlier start of the run kept their rows: they must be this run's jobs.
    bool ok = false;
    QSqlQuery stored =
        run(QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ? ORDER BY ordinal").arg(QLatin1String(kJobColumns)),
            {runId}, &ok);
    if (!ok)
        return false;
    // Counts only the run's own jobs whose ordinal lies within the list. If 10 jobs were stored
    // and job 3 made jobs 10 and 11, a new list of 12 finds those two ordinals taken: its last two
    // rows are not inserted, the count stays at 10 and the call fails below.
    int count = 0;
    while (stored.next()) {
        const Job job = jobFromRow(rowValues(stored));
        // Jobs that jobs made (map views) are the run's own business.
        if (job.parentOrdinal >= 0)
            continue;
        // Beyond the list only copies of given-up jobs tried again (retryGivenUp).
        const bool matches =
            job.ordinal < jobs.size()
                ? sameJob(job.spec, jobs.at(job.ordinal))
                : std::any_of(jobs.begin(), jobs.end(), [&](const JobSpec& spec) { return sameJob(job.spec, spec); });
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
    // Runs only after the stored jobs have proved to be this run's. No set-aside job is a normal
    // case: write() then gives 0, and only a negative result is a failure.
    if (write(QStringLiteral("UPDATE jobs SET state = 'waiting' WHERE run_id = ? AND state = 'set_aside'"), {runId}) <
        0)
        return false;
    return transaction.commit();
}

// Picks the waiting job with the lowest order key and marks it leased in the same transaction. An
// empty result means either no waiting job or a failure; lastError() tells them apart, as it is
// cleared at the start.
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
    // On PostgreSQL the suffix locks the chosen row and skips rows that other claims have locked,
    // so workers claiming at once get different jobs without queuing for the same one. On SQLite
    // the suffix is empty.
    const auto row = selectRow(QStringLiteral("SELECT ordinal FROM jobs WHERE run_id = ? AND state = 'waiting' "
                                              "ORDER BY order_key LIMIT 1%1")
                                   .arg(forUpdate(true)),
                               {runId}, &ok);
    if (!row) {
        if (ok)
            transaction.commit();
        return std::nullopt;
    }
    const int ordinal = row->value(0).toInt();
    // The deadline is computed by the database, not from this machine's clock. The state is tested
    // again here, so a row that is no longer waiting changes nothing and the claim ends without a
    // job.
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

// A lease is still good in the very millisecond of its deadline, and expireLeases() uses the
// strict opposite. With a deadline of 5000 the owner may act at 5000, and the lease counts as run
// out from 5001, so no moment falls under both rules.
QString JobQueue::leaseHeld() const
{
    return QStringLiteral(
               "run_id = ? AND ordinal = ? AND state = 'leased' AND lease_owner = ? AND lease_deadline >= %1")
        .arg(nowMs());
}

// Check and change are one UPDATE, so the lease cannot pass to another worker between them. The
// placeholders in `assignments` come first in the statement, so their values are bound before run,
// ordinal and owner.
bool JobQueue::leaseChange(const QString& assignments, const QVariantList& values, qint64 runId, int ordinal,
                           const QString& owner)
{
    m_error.clear();
    QVariantList all = values;
    all << runId << ordinal << owner;
    const int changed = write(QStringLiteral("UPDATE jobs SET %1 WHERE %2").arg(assignments, leaseHeld()), all);
    if (changed == 1)
        return true;
    // No row changed means the lease is not held, which is reported here. On -1 the database
    // failed and write() has already left its own reason, which must not be overwritten.
    if (changed == 0)
        fail(QStringLiteral("Job %1 is not leased by %2, or its lease has run out").arg(ordinal).arg(owner), {});
    return false;
}

// An empty position leaves the stored one untouched, so a plain renewal does not lose the worker's
// progress note. A renewal after the deadline is refused even if no one else has claimed the job
// yet.
bool JobQueue::renew(qint64 runId, int ordinal, const QString& owner, qint64 leaseMs, const QString& position)
{
    if (position.isEmpty())
        return leaseChange(QStringLiteral("lease_deadline = %1 + ?").arg(nowMs()), {leaseMs}, runId, ordinal, owner);
    return leaseChange(QStringLiteral("lease_deadline = %1 + ?, result_position = ?").arg(nowMs()), {leaseMs, position},
                       runId, ordinal, owner);
}

// Owner and deadline are emptied with the state change, so a repeated call finds no lease and
// returns false. The result position and the failure count stay in the row.
bool JobQueue::complete(qint64 runId, int ordinal, const QString& owner)
{
    return leaseChange(QStringLiteral("state = 'done', lease_owner = NULL, lease_deadline = NULL"), {}, runId, ordinal,
                       owner);
}

bool JobQueue::completeWithJobs(qint64 runId, int ordinal, const QString& owner, const QVector<JobSpec>& next,
                                const QString& result)
{
    m_error.clear();
    Transaction transaction(*this);
    if (!transaction.isOpen())
        return false;
    // Checks the lease and, on PostgreSQL, locks the job's row until the transaction ends. That is
    // why the closing UPDATE can name the job by run and ordinal alone.
    const std::optional<QString> parentKey = heldOrderKey(runId, ordinal, owner);
    if (!parentKey)
        return false;
    bool ok = false;
    const auto last = selectRow(QStringLiteral("SELECT MAX(ordinal) FROM jobs WHERE run_id = ?"), {runId}, &ok);
    if (!last)
        return false;
    // New jobs take ordinals after the highest one, while their place in the run comes from the
    // order key. In a run of jobs 0 to 9, two jobs made by job 3 become ordinals 10 and 11 but
    // sort between jobs 3 and 4.
    const int first = last->value(0).toInt() + 1;
    QVector<QVariantList> rows;
    for (int i = 0; i < next.size(); ++i) {
        const JobSpec& spec = next.at(i);
        rows.append({runId, first + i, spec.keywordIndex, spec.keywordLine, spec.localityIndex, spec.locality,
                     childOrderKey(*parentKey, i), ordinal, textValue(spec.view)});
    }
    // With an empty `next` no row is inserted and the job is simply completed with its result.
    if (!insertRows(QStringLiteral("jobs"),
                    {QStringLiteral("run_id"), QStringLiteral("ordinal"), QStringLiteral("keyword_index"),
                     QStringLiteral("keyword"), QStringLiteral("locality_index"), QStringLiteral("locality"),
                     QStringLiteral("order_key"), QStringLiteral("parent_ordinal"), QStringLiteral("view")},
                    rows, QStringLiteral("run_id, ordinal")) ||
        write(QStringLiteral("UPDATE jobs SET state = 'done', lease_owner = NULL, lease_deadline = NULL, "
                             "view_result = ? WHERE run_id = ? AND ordinal = ?"),
              {textValue(result), runId, ordinal}) != 1)
        return false;
    return transaction.commit();
}

// `condition` is added after the run's placeholder, so `values` must begin with the run id,
// followed by whatever the condition binds.
std::optional<QVector<Job>> JobQueue::selectJobs(const QString& condition, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery query = run(QStringLiteral("SELECT %1 FROM jobs WHERE run_id = ?%2 ORDER BY order_key")
                              .arg(QLatin1String(kJobColumns), condition),
                          values, &ok);
    if (!ok)
        return std::nullopt;
    QVector<Job> jobs;
    while (query.next())
        jobs.append(jobFromRow(rowValues(query)));
    return jobs;
}

std::optional<QVector<Job>> JobQueue::jobsInOrder(qint64 runId)
{
    m_error.clear();
    return selectJobs({}, {runId});
}

std::optional<QHash<int, int>> JobQueue::placesPerJob(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    QSqlQuery query = run(
        QStringLiteral("SELECT job_ordinal, COUNT(*) FROM places WHERE run_id = ? GROUP BY job_ordinal"), {runId}, &ok);
    if (!ok)
        return std::nullopt;
    QHash<int, int> counts;
    while (query.next())
        counts.insert(query.value(0).toInt(), query.value(1).toInt());
    return counts;
}

// Call it inside a transaction: the PostgreSQL row lock lasts only that long. Unlike the claim it
// waits for a locked row instead of skipping it, because this one job is meant and no other will
// do.
std::optional<QString> JobQueue::heldOrderKey(qint64 runId, int ordinal, const QString& owner)
{
    bool ok = false;
    const auto lease =
        selectRow(QStringLiteral("SELECT order_key FROM jobs WHERE %1%2").arg(leaseHeld(), forUpdate(false)),
                  {runId, ordinal, owner}, &ok);
    if (!lease) {
        if (ok)
            fail(QStringLiteral("Job %1 is not leased by %2, or its lease has run out").arg(ordinal).arg(owner), {});
        return std::nullopt;
    }
    return lease->value(0).toString();
}

// A missing job is not an error here: it gives an empty key, which sorts before every real one.
// Only a failed statement gives nothing.
std::optional<QString> JobQueue::orderKey(qint64 runId, int ordinal)
{
    bool ok = false;
    const auto row =
        selectRow(QStringLiteral("SELECT order_key FROM jobs WHERE run_id = ? AND ordinal = ?"), {runId, ordinal}, &ok);
    if (!ok)
        return std::nullopt;
    return row ? row->value(0).toString() : QString();
}

bool JobQueue::setAside(qint64 runId, int ordinal, const QString& owner)
{
    return leaseChange(QStringLiteral("state = 'set_aside', lease_owner = NULL, lease_deadline = NULL"), {}, runId,
                       ordinal, owner);
}

std::optional<QVector<Job>> JobQueue::setAsideJobs(qint64 runId)
{
    m_error.clear();
    return selectJobs(QStringLiteral(" AND state = 'set_aside'"), {runId});
}

namespace {

// One failed lease more; the third gives the job up.
QString failedLeaseAssignments()
{
    // The right-hand sides of an UPDATE see the old row, so the CASE has to add the 1 itself. With
    // 2 failures stored, 2 + 1 >= 3 gives the job up; with 1 stored it goes back to waiting.
    return QStringLiteral("failed_leases = failed_leases + 1, lease_owner = NULL, lease_deadline = NULL, "
                          "state = CASE WHEN failed_leases + 1 >= %1 THEN 'given_up' ELSE 'waiting' END")
        .arg(kFailedLeasesToGiveUp);
}

} // namespace

// Both reasons need a lease that is still valid. A stop leaves earlier failures counted, so a job
// with 2 of them is still given up at its next failure.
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

std::optional<QueueCounts> JobQueue::counts(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    QSqlQuery query =
        run(QStringLiteral("SELECT state, COUNT(*) FROM jobs WHERE run_id = ? GROUP BY state"), {runId}, &ok);
    if (!ok)
        return std::nullopt;
    // A state without jobs yields no row, so its count keeps the 0 it starts with.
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

// Here a missing job is an error with a text, unlike in orderKey().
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

// "First" goes by order key, not by ordinal: with jobs 0 to 3 done and job 10, made by job 3,
// still waiting, the result is 10 although job 4 has a lower ordinal. It gives -1 on failure,
// which callers must test before passing it on, since places() takes a negative limit as no limit.
int JobQueue::finishedPrefix(qint64 runId)
{
    bool ok = false;
    const auto first = selectRow(QStringLiteral("SELECT ordinal FROM jobs WHERE run_id = ? AND state IN ('waiting', "
                                                "'leased', 'set_aside') ORDER BY order_key LIMIT 1"),
                                 {runId}, &ok);
    if (!ok)
        return -1;
    if (first)
        return first->value(0).toInt();
    // Ordinals run from 0 without a gap: the count names no job, so nothing is held back.
    const auto count = selectRow(QStringLiteral("SELECT COUNT(*) FROM jobs WHERE run_id = ?"), {runId}, &ok);
    return count ? count->value(0).toInt() : -1;
}

int JobQueue::refreshLeases(qint64 runId, qint64 leaseMs)
{
    m_error.clear();
    // The last condition only lets deadlines move forward: a lease that already runs beyond now +
    // leaseMs is left alone and not counted. Leases past their deadline are revived too, provided
    // expireLeases() has not taken them back first.
    return write(QStringLiteral("UPDATE jobs SET lease_deadline = %1 + ? WHERE run_id = ? AND state = 'leased' AND "
                                "lease_deadline < %1 + ?")
                     .arg(nowMs()),
                 {leaseMs, runId, leaseMs});
}

// Neither owner nor deadline is checked, so a worker still alive loses its job as well; its next
// renew() or complete() is then refused.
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
    // Places of jobs before the writer's job are in the project already; a later place of such
    // a job would never be read, so the job is tried again as a copy after the last job.
    const auto writtenKey = orderKey(runId, position ? position->value(0).toInt() : -1);
    if (!writtenKey)
        return -1;
    const auto last = selectRow(QStringLiteral("SELECT MAX(ordinal) FROM jobs WHERE run_id = ?"), {runId}, &ok);
    if (!last)
        return -1;
    int next = last->value(0).isNull() ? 0 : last->value(0).toInt() + 1;
    const auto givenUp = jobsInState(runId, JobState::GivenUp);
    if (!givenUp)
        return -1;
    for (const Job& job : *givenUp) {
        // The writer's own job counts as not yet passed, since places after its cursor are still
        // to be read. With the writer at job 5, a given-up job 7 simply waits again, while job 2
        // needs a copy. Before anything is written the key is empty and every given-up job waits
        // again in its own row.
        if (job.orderKey >= *writtenKey) {
            if (write(QStringLiteral("UPDATE jobs SET state = 'waiting', failed_leases = 0, lease_owner = NULL, "
                                     "lease_deadline = NULL WHERE run_id = ? AND ordinal = ?"),
                      {runId, job.ordinal}) != 1)
                return -1;
            continue;
        }
        // The copy keeps its parent, or a null one for the run's own jobs. enqueue() relies on
        // this: it skips jobs with a parent and compares a copy without one to the whole list.
        const QVariant parent = job.parentOrdinal < 0 ? QVariant(QMetaType::fromType<int>()) : job.parentOrdinal;
        // The copy's key is made from its new ordinal, even for a job made by another job, so it
        // sorts after all existing jobs. Marking the old row done keeps a later retry from copying
        // it again.
        if (write(QStringLiteral("INSERT INTO jobs (run_id, ordinal, keyword_index, keyword, locality_index, "
                                 "locality, order_key, parent_ordinal, view) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {runId, next, job.spec.keywordIndex, job.spec.keywordLine, job.spec.localityIndex, job.spec.locality,
                   orderKeyOf(next), parent, textValue(job.spec.view)}) != 1 ||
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
    return selectJobs(QStringLiteral(" AND state = ?"), {runId, jobStateText(state)});
}

// One upsert decides the claim, so two coordinators cannot both find the run free. When the row
// exists and none of the WHERE conditions holds, no row changes and the result is 0.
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

// The deadline is not tested, so a coordinator that renews late keeps the run as long as nobody
// has claimed it meanwhile.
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
    // Deleting nothing also counts as success, so releasing a run that is no longer held does no
    // harm, and another owner's row stays.
    return write(QStringLiteral("DELETE FROM run_coordinators WHERE run_id = ? AND owner = ?"), {runId, owner}) >= 0;
}

} // namespace phv::queue
