// A shared run's time left: from the jobs this coordinator saw end and the time they took.

#include "workers/JobPace.h"
#include "common/LanguageTable.h"
#include "core/RunProgress.h"

#include <gtest/gtest.h>

using phv::queue::QueueCounts;

namespace {

QueueCounts counts(int waiting, int leased, int done, int givenUp = 0, int setAside = 0)
{
    QueueCounts c;
    c.waiting = waiting;
    c.leased = leased;
    c.done = done;
    c.givenUp = givenUp;
    c.setAside = setAside;
    return c;
}

TEST(JobPace, TimeLeftComesFromTheJobsEndedThisRun)
{
    // A continued run: 4 jobs ended before it, 8 still to do.
    phv::workers::JobPace pace;
    const LanguageTable english;
    const struct
    {
        const char* name;
        QueueCounts counts;
        qint64 elapsedMs;
        const char* left; // the time left as the batch line ends
    } steps[] = {
        {"the jobs found ended say nothing", counts(6, 2, 4), 0, ""},
        {"still none of this run's own", counts(5, 3, 4), 5 * 60000, ""},
        {"2 ended in 4 min, 6 left", counts(3, 3, 6), 4 * 60000, "about 12 min left"},
        {"given up and set aside have ended too", counts(1, 3, 6, 1, 1), 4 * 60000, "about 4 min left"},
        {"leased jobs are still to end", counts(0, 1, 9, 1, 1), 7 * 60000, "about 1 min left"},
        {"nothing left", counts(0, 0, 10, 1, 1), 8 * 60000, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const phv::RunProgress progress = pace.next(step.counts, step.elapsedMs);
        EXPECT_EQ(progress.doneBefore, 4);
        EXPECT_EQ(progress.total, 12);
        EXPECT_EQ(phv::timeLeftText(english, progress).toStdString(), step.left);
    }
}

} // namespace
