// The worker pool's staggered start, with real processes (a shell standing in for the program):
// no more workers start at once than allowed, the next starts once an earlier one has its first
// job or after the start's grace time, and every worker starts in the end.
#include "workers/WorkerPool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <set>

using phv::workers::WorkerPool;

namespace {

struct Event
{
    qint64 atMs;
    int slot;
    QString line;
};

// Runs the pool until every worker ended (or the limit), keeping each line with its time.
std::vector<Event> runPool(WorkerPool& pool, int limitMs)
{
    std::vector<Event> events;
    QElapsedTimer clock;
    clock.start();
    pool.setOutput([&](int slot, const QString& line) { events.push_back({clock.elapsed(), slot, line}); });
    pool.start();
    const QDeadlineTimer deadline(limitMs);
    while (pool.running() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return events;
}

// How many workers were between their start and their first job line when each one started.
int mostStartingAtOnce(const std::vector<Event>& events)
{
    std::set<int> starting;
    size_t most = 0;
    for (const Event& event : events) {
        if (event.line.startsWith(QStringLiteral("started (pid"))) {
            starting.insert(event.slot);
            most = std::max(most, starting.size());
        } else if (event.line.startsWith(QStringLiteral("job ")) || event.line.startsWith(QStringLiteral("ended"))) {
            starting.erase(event.slot);
        }
    }
    return int(most);
}

} // namespace

TEST(WorkerPoolStart, WorkersStartAFewAtATimeEachOnceAnEarlierOneHasItsFirstJob)
{
    // Each "worker" takes 300 ms to its first job, then works a little longer.
    WorkerPool pool(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo 'job 1: tapas -> Madrid'; sleep 0.5")}, 7,
                    2);
    const std::vector<Event> events = runPool(pool, 30000);
    EXPECT_EQ(pool.started(), 7);
    EXPECT_EQ(mostStartingAtOnce(events), 2);
    int ended = 0;
    for (const Event& event : events)
        ended += event.line == QStringLiteral("ended (0)") ? 1 : 0;
    EXPECT_EQ(ended, 7);
    // Each worker after the first two waited for a job line, not for the others' end: the run takes
    // about four rounds of 300 ms, far less than seven workers one after another (7 x 800 ms).
    EXPECT_LT(events.back().atMs, 7 * 800);
}

TEST(WorkerPoolStart, AWorkerThatNeverReportsAJobHoldsTheNextOnlyForTheGraceTime)
{
    // Silent workers (waiting for a proxy, say): the third starts after the grace time of 5 s.
    WorkerPool pool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 7")}, 3, 2);
    const std::vector<Event> events = runPool(pool, 30000);
    ASSERT_EQ(pool.started(), 3);
    std::vector<qint64> starts;
    for (const Event& event : events)
        if (event.line.startsWith(QStringLiteral("started (pid")))
            starts.push_back(event.atMs);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_LT(starts[1] - starts[0], 1000);
    EXPECT_GE(starts[2] - starts[0], 4500);
    EXPECT_LT(starts[2] - starts[0], 6900); // before the first two ended
}
