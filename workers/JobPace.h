#pragma once
// A shared run's progress from the queue's counts: the jobs ended of all the run's jobs, and
// the pace of the jobs ended since this coordinator began (those a continued run found ended
// say nothing of its pace). The clock starts at the first counts.

#include "core/RunProgress.h"
#include "queue/JobQueue.h"

#include <QElapsedTimer>

namespace phv::workers {

class JobPace
{
public:
    RunProgress next(const queue::QueueCounts& counts);
    RunProgress next(const queue::QueueCounts& counts, qint64 elapsedMs);

private:
    QElapsedTimer m_clock;
    int m_doneBefore = -1;
};

} // namespace phv::workers
