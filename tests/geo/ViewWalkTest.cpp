#include "geo/ViewWalk.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <cmath>
#include <random>

using phv::geo::Area;
using phv::geo::GeoPoint;
using phv::geo::MapView;
using phv::geo::ViewAnswer;
using phv::geo::Viewport;
using phv::geo::ViewWalk;
using phv::geo::WalkStep;

namespace {

const Viewport Page{1280, 800};
constexpr int Cap = 20;

// A town of 600 places: 400 crowded within a kilometre of the centre, 200 spread over 6 km, and 40
// outside the area, the way the site lists them: every place in the view, up to the cap.
struct Town
{
    QVector<GeoPoint> places;

    explicit Town(std::uint32_t seed)
    {
        std::mt19937 random(seed);
        std::normal_distribution<double> crowd(0, 0.004);
        std::uniform_real_distribution<double> spread(-0.05, 0.05);
        for (int i = 0; i < 400; ++i)
            places.append({40.4168 + crowd(random), -3.7038 + crowd(random)});
        for (int i = 0; i < 200; ++i)
            places.append({40.4168 + spread(random), -3.7038 + spread(random)});
        for (int i = 0; i < 40; ++i)
            places.append({40.6 + spread(random), -3.4 + spread(random)});
    }

    ViewAnswer answer(const MapView& view) const
    {
        const phv::geo::GeoRect r = phv::geo::viewRect(view, Page);
        int inside = 0;
        for (const GeoPoint& p : places)
            inside += r.contains(p);
        return {std::min(inside, Cap), inside >= Cap};
    }
};

// Every place of the area lies in a view that listed all it holds or could not be split more.
void expectEveryPlaceCovered(const ViewWalk& walk, const QVector<GeoPoint>& places)
{
    for (const GeoPoint& p : places) {
        if (!walk.area().contains(p))
            continue;
        bool covered = false;
        for (const WalkStep& step : walk.done())
            covered = covered || (!step.split && phv::geo::viewRect(step.view, walk.viewport()).contains(p));
        EXPECT_TRUE(covered) << p.lat << "," << p.lng;
    }
}

} // namespace

TEST(ViewWalk, DenseTownIsCoveredSplittingOnlySaturatedViews)
{
    const Town town(11);
    const Area areas[] = {Area::circle({40.4168, -3.7038}, 6),
                          // A triangle: views beside its slanted side are skipped.
                          Area::polygons({{{{40.36, -3.77}, {40.47, -3.77}, {40.36, -3.63}}}})};
    for (const Area& area : areas) {
        ViewWalk walk(area, Page, 20);
        phv::geo::walkToEnd(walk, [&](const MapView& v) { return town.answer(v); });
        expectEveryPlaceCovered(walk, town.places);

        QHash<QString, WalkStep> byId;
        int inArea = 0;
        for (const GeoPoint& p : town.places)
            inArea += area.contains(p);
        for (const WalkStep& step : walk.done()) {
            EXPECT_FALSE(byId.contains(step.view.id())) << "each view once";
            byId.insert(step.view.id(), step);
            EXPECT_TRUE(area.intersects(phv::geo::viewRect(step.view, Page))) << "touches the area";
            EXPECT_EQ(step.split, step.answer.saturated && step.view.zoom < 20) << "split exactly when saturated";
        }
        // A view after the start views is a quarter of a saturated view searched before it.
        const int startZoom = walk.done().first().view.zoom;
        for (int i = 0; i < walk.done().size(); ++i) {
            const MapView view = walk.done()[i].view;
            if (view.zoom == startZoom)
                continue;
            bool parentFound = false;
            for (int j = i - 1; j >= 0 && !parentFound; --j) {
                const WalkStep& before = walk.done()[j];
                parentFound = before.view.zoom == view.zoom - 1 && before.split &&
                              phv::geo::quarters(before.view, Page).contains(view);
            }
            EXPECT_TRUE(parentFound) << view.id().toStdString();
        }
        // A split that knew every count beforehand would search only the views not split; the
        // walk pays for the saturated ones on top, a third of those or so. Each of those views
        // lists fewer than the cap, so there are at least places / (Cap - 1) of them.
        int leaves = 0;
        for (const WalkStep& step : walk.done())
            leaves += !step.split;
        EXPECT_LE(walk.done().size(), leaves * 3 / 2) << leaves << " views not split";
        EXPECT_GE(leaves, inArea / (Cap - 1));
        EXPECT_TRUE(walk.stillSaturated().isEmpty());
    }
}

TEST(ViewWalk, ViewSaturatedAtTheDeepestZoomIsReportedNotSplit)
{
    // 30 places on one spot: no view lists them all.
    const GeoPoint at{40.4191, -3.7012};
    QVector<GeoPoint> spot(30, at);
    const auto answer = [&](const MapView& view) {
        int inside = 0;
        for (const GeoPoint& p : spot)
            inside += phv::geo::viewRect(view, Page).contains(p);
        return ViewAnswer{std::min(inside, Cap), inside >= Cap};
    };
    ViewWalk walk(Area::circle({40.4168, -3.7038}, 3), Page, 15);
    phv::geo::walkToEnd(walk, answer);
    ASSERT_FALSE(walk.stillSaturated().isEmpty());
    for (const MapView& view : walk.stillSaturated()) {
        EXPECT_EQ(view.zoom, 15);
        EXPECT_TRUE(phv::geo::viewRect(view, Page).contains(at));
    }
    for (const WalkStep& step : walk.done())
        EXPECT_LE(step.view.zoom, 15);
    EXPECT_LT(walk.done().size(), 40);
}

TEST(ViewWalk, ResumedWalkGoesOnWhereTheSavedOneStopped)
{
    const Town town(5);
    const Area area = Area::polygons({{{{40.37, -3.75}, {40.47, -3.75}, {40.47, -3.65}, {40.37, -3.65}},
                                       {{40.43, -3.69}, {40.44, -3.69}, {40.44, -3.68}, {40.43, -3.68}}},
                                      {{{40.62, -3.42}, {40.63, -3.42}, {40.63, -3.41}}}});
    const auto search = [&](const MapView& v) { return town.answer(v); };
    ViewWalk whole(area, Page);
    phv::geo::walkToEnd(whole, search);
    ASSERT_GT(whole.done().size(), 12);

    for (int stop : {0, 1, 7, int(whole.done().size()) - 1}) {
        ViewWalk first(area, Page);
        for (int i = 0; i < stop; ++i)
            first.record(search(first.next()));
        ViewWalk resumed(area, Page);
        QString error;
        ASSERT_TRUE(resumed.resume(first.done(), &error)) << error.toStdString();
        EXPECT_EQ(resumed.pending(), first.pending()) << "after " << stop;
        phv::geo::walkToEnd(resumed, search);
        ASSERT_EQ(resumed.done().size(), whole.done().size());
        for (int i = 0; i < whole.done().size(); ++i)
            EXPECT_EQ(resumed.done()[i].view, whole.done()[i].view) << "the one order, view " << i;
    }

    // Steps of another area do not fit: refused, naming the view.
    QVector<WalkStep> foreign = whole.done();
    foreign[3].view.latE6 += 1;
    ViewWalk resumed(area, Page);
    QString error;
    EXPECT_FALSE(resumed.resume(foreign, &error));
    EXPECT_TRUE(error.contains(foreign[3].view.id())) << error.toStdString();
    EXPECT_EQ(resumed.done().size(), 3);
}
