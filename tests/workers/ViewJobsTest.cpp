// What follows a map view job: its quarters that touch the area, none at the deepest zoom or
// with splitting off, and the start views of the walk; a done view job's coverage entry.
#include "workers/ViewJobs.h"

#include "geo/ViewWalk.h"

#include <gtest/gtest.h>

using namespace phv::workers;
namespace queue = phv::queue;

namespace {

// One size serves both the jobs and the expected quarters; with two sizes the comparisons with
// phv::geo::quarters would mean nothing.
const phv::geo::Viewport kViewport{1280, 800};

// The view is centred on 40.4168, -3.7038 whatever the area. The job holds the area only as text,
// so a caller hands quartersOf the parsed area as well, and the two must be the same one.
ViewJob viewJob(const phv::geo::Area& area, int zoom, int deepestZoom, bool split)
{
    ViewJob job;
    job.areaText = area.text();
    job.view = phv::geo::MapView::at({40.4168, -3.7038}, zoom);
    job.viewport = kViewport;
    job.deepestZoom = deepestZoom;
    job.split = split;
    return job;
}

TEST(ViewJobs, ASaturatedViewIsFollowedByItsQuartersThatTouchTheArea)
{
    // The circle shares the view's centre, so it reaches into all four quarters.
    phv::geo::Area circle;
    ASSERT_TRUE(phv::geo::Area::parse("40.4168,-3.7038,2.5", &circle));
    // A box in the north-west of the view's centre: only that quarter touches it.
    phv::geo::Area corner;
    ASSERT_TRUE(phv::geo::Area::parse("40.425,-3.72,40.435,-3.71", &corner));
    const struct
    {
        const char* name;
        // A reference, so the areas above must be declared before this table and outlive it.
        const phv::geo::Area& area;
        int zoom, deepest;
        bool split;
        int quarters;
    } cases[] = {
        {"all four", circle, 14, 20, true, 4},
        {"the one touching", corner, 14, 20, true, 1},
        {"at the deepest zoom", circle, 20, 20, true, 0},
        {"splitting off", circle, 14, 20, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewJob job = viewJob(c.area, c.zoom, c.deepest, c.split);
        const QVector<phv::geo::MapView> next = quartersOf(job, c.area);
        // Stops the test on a wrong count, since first() below needs a non-empty list.
        ASSERT_EQ(next.size(), c.quarters);
        const QVector<phv::geo::MapView> all = phv::geo::quarters(*job.view, kViewport);
        // With four quarters the whole list is compared, order included; with one, only its
        // identity. The cases that expect none end at the count.
        if (c.quarters == 4)
            EXPECT_EQ(next, all) << "in the walk's order";
        if (c.quarters == 1)
            EXPECT_EQ(next.first(), all.first()) << "the north-west quarter";
    }
    // A fresh walk with the same area, viewport and deepest zoom: its pending views are the
    // expected start views.
    phv::geo::ViewWalk walk(circle, kViewport, 20);
    EXPECT_EQ(startViewsOf(circle, kViewport, 20), walk.pending());
}

TEST(ViewJobs, TheJobsOfAViewCarryWhatAWorkerNeedsAndADoneOneGivesItsEntry)
{
    phv::geo::Area circle;
    ASSERT_TRUE(phv::geo::Area::parse("40.4168,-3.7038,2.5", &circle));
    const ViewJob base = viewJob(circle, 14, 18, true);
    // The blanks around the keyword are deliberate: the coverage entry below must hold it trimmed,
    // as "bares".
    queue::JobSpec spec{0, QStringLiteral("  bares  "), 0, QStringLiteral("{}")};
    const QVector<queue::JobSpec> next = viewJobs(spec, base, quartersOf(base, circle));
    ASSERT_EQ(next.size(), 4);
    // The second quarter is read back from its text, so a job that always carried the first one,
    // or the parent view, would fail.
    const std::optional<ViewJob> back = viewJobFromText(next[1].view);
    ASSERT_TRUE(back && back->view);
    EXPECT_EQ(*back->view, phv::geo::quarters(*base.view, kViewport)[1]);
    EXPECT_EQ(back->areaText, circle.text());
    EXPECT_EQ(back->viewport.width, 1280);
    EXPECT_EQ(back->deepestZoom, 18);
    EXPECT_FALSE(viewJobFromText(QStringLiteral("{\"area\":\"1,2,3\",\"view\":\"14@40.4,-3.7\"}")))
        << "a view without its viewport";
    EXPECT_FALSE(viewJobFromText({})) << "a keyword x locality job";

    queue::Job job;
    job.spec = next[1];
    // The result is set while the job still has its initial state, which shows that the state, not
    // the presence of a result, decides whether there is an entry. The 20 and both flags must come
    // back in it; the 7 new places come from the caller.
    job.viewResult = jobResultText({20, true, true});
    EXPECT_FALSE(coverageEntryOf(job, 7)) << "not done yet";
    job.state = queue::JobState::Done;
    const auto entry = coverageEntryOf(job, 7);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->keyword, QStringLiteral("bares"));
    EXPECT_EQ(entry->listed, 20);
    EXPECT_EQ(entry->newPlaces, 7);
    EXPECT_TRUE(entry->saturated && entry->split);
}

} // namespace
