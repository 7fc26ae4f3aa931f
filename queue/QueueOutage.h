#pragma once
// Riding out a job queue whose database went away (restarted, network lost): the failure is
// reported once with the driver's reason, the connection is opened again after growing pauses
// (1 s, 2 s, 4 s ... up to a twentieth of the limit, at most 30 s), and once it is back every
// lease and proxy hold of the run gets a full lease again (plus the longest pause, the time the
// other workers may need to notice), so nobody's work counts as failed and no proxy is taken
// from its holder for the time the database was away. One per process and queue: the worker's
// job loop and its proxy share it, so the outage is reported once.
// Past the limit (the queue outage seconds of the program's environment) the caller gives up: a coordinator stops the run as a stopped
// run, which --continue resumes.

#include "queue/JobQueue.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace phv::queue {

class QueueOutage
{
public:
    using Say = std::function<void(const QString&)>;
    QueueOutage(JobQueue& queue, qint64 runId, qint64 leaseMs, Say say, qint64 limitMs);

    bool active() const { return m_active; }
    qint64 elapsedMs() const { return m_active ? m_since.elapsed() : 0; }
    bool overLimit() const { return m_active && m_since.elapsed() > m_limitMs; }
    qint64 limitMs() const { return m_limitMs; }
    // The longest pause between two attempts: a twentieth of the limit, 1 s to 30 s.
    qint64 longestPauseMs() const;

    // After a failed queue call: true when the database could not be reached (the outage starts,
    // reported once, or goes on); false for any other failure, which the caller handles.
    bool noteFailure();
    // One attempt to reconnect when its pause is over (never blocks longer than the connection
    // attempt). True once the queue is back: the end is reported and the run's leases refreshed.
    bool tryAgain();
    // Tries again in growing pauses, handling events, until the queue is back (true), or the
    // limit passes or stop() says so (false).
    bool waitUntilBack(const std::function<bool()>& stop);

private:
    JobQueue& m_queue;
    qint64 m_runId;
    qint64 m_leaseMs;
    Say m_say;
    qint64 m_limitMs;
    bool m_active = false;
    QElapsedTimer m_since;
    QElapsedTimer m_sinceAttempt;
    qint64 m_pauseMs = 0;
};

} // namespace phv::queue
