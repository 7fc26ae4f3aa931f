#include "queue/QueueOutage.h"

#include "queue/ProxyLeases.h"

#include "core/Wait.h"

#include <algorithm>

namespace phv::queue {

namespace {
constexpr qint64 kFirstPauseMs = 1000;
constexpr qint64 kLongestPauseMs = 30000;
} // namespace

QueueOutage::QueueOutage(JobQueue& queue, qint64 runId, qint64 leaseMs, Say say, qint64 limitMs)
    : m_queue(queue), m_runId(runId), m_leaseMs(leaseMs), m_say(std::move(say)), m_limitMs(limitMs)
{}

qint64 QueueOutage::longestPauseMs() const
{
    return std::min(std::max(kFirstPauseMs, m_limitMs / 20), kLongestPauseMs);
}

bool QueueOutage::noteFailure()
{
    if (!m_queue.connectionLost())
        return false;
    if (!m_active) {
        m_active = true;
        m_since.start();
        m_sinceAttempt.start();
        m_pauseMs = kFirstPauseMs;
        if (m_say)
            m_say(QStringLiteral("%1; connecting again after growing pauses, for up to %2 s")
                      .arg(m_queue.lastError())
                      .arg(m_limitMs / 1000));
    }
    return true;
}

bool QueueOutage::tryAgain()
{
    if (!m_active)
        return true;
    if (m_sinceAttempt.elapsed() < m_pauseMs)
        return false;
    m_sinceAttempt.start();
    m_pauseMs = std::min(m_pauseMs * 2, longestPauseMs());
    // Back only when a statement goes through: the leases and proxy holds of the time away are
    // given back first, with room for every other worker to notice the queue is back (its
    // longest pause), so no waiting worker takes a proxy its holder still uses.
    const qint64 holdMs = m_leaseMs + longestPauseMs();
    if (!m_queue.reopen() || (m_runId > 0 && (m_queue.refreshLeases(m_runId, holdMs) < 0 ||
                                              ProxyLeases(m_queue).refreshHolds(m_runId, holdMs) < 0)))
        return false;
    m_active = false;
    if (m_say)
        m_say(QStringLiteral("The job queue %1 is reachable again after %2 s")
                  .arg(m_queue.address().displayText())
                  .arg(m_since.elapsed() / 1000));
    return true;
}

bool QueueOutage::waitUntilBack(const std::function<bool()>& stop)
{
    while (m_active) {
        if (stop && stop())
            return false;
        if (overLimit()) {
            if (m_say)
                m_say(QStringLiteral("The job queue %1 stayed unreachable for %2 s; giving up")
                          .arg(m_queue.address().displayText())
                          .arg(m_since.elapsed() / 1000));
            return false;
        }
        if (tryAgain())
            return true;
        responsiveWaitUnscaled(200);
    }
    return true;
}

} // namespace phv::queue
