/*
 * Turns queue counts into run progress, with the ended jobs of the first call as the baseline for
 * pace.
 */
#include "workers/JobPace.h"

#include <algorithm>

namespace phv::workers {

RunProgress JobPace::next(const queue::QueueCounts& counts)
{
    if (!m_clock.isValid())
        m_clock.start();
    return next(counts, m_clock.elapsed());
}

RunProgress JobPace::next(const queue::QueueCounts& counts, qint64 elapsedMs)
{
    RunProgress progress;
    progress.done = counts.done + counts.givenUp + counts.setAside;
    progress.total = progress.done + counts.waiting + counts.leased;
    if (m_doneBefore < 0)
        m_doneBefore = progress.done;
    // Capped so that done minus doneBefore is never negative: 5 ended at first and 3 now gives 3.
    progress.doneBefore = std::min(m_doneBefore, progress.done);
    progress.elapsedMs = elapsedMs;
    return progress;
}

} // namespace phv::workers
