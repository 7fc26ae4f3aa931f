#pragma once
// How often one worker slot may be started again: a few restarts at once, one more coming back
// after each refill period, so a worker that dies now and then over a long run keeps being
// replaced while one that keeps dying (no browser, a search that kills it) is not.

#include <QtGlobal>

namespace phv::workers {

class RestartBudget
{
public:
    RestartBudget(int restarts, qint64 refillMs) : m_most(restarts), m_left(restarts), m_refillMs(refillMs) {}

    // Takes one restart at nowMs (a monotonic clock); false when none is left.
    bool take(qint64 nowMs)
    {
        refill(nowMs);
        if (m_left == 0)
            return false;
        if (m_left == m_most)
            m_refilledAt = nowMs;
        --m_left;
        return true;
    }
    int left(qint64 nowMs)
    {
        refill(nowMs);
        return m_left;
    }

private:
    void refill(qint64 nowMs)
    {
        if (m_left >= m_most || m_refillMs <= 0)
            return;
        const qint64 periods = (nowMs - m_refilledAt) / m_refillMs;
        if (periods <= 0)
            return;
        m_left = int(qMin<qint64>(m_most, m_left + periods));
        m_refilledAt += periods * m_refillMs;
    }

    int m_most;
    int m_left;
    qint64 m_refillMs;
    qint64 m_refilledAt = 0;
};

} // namespace phv::workers
