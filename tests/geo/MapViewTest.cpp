/*
 * Checks the geometry of map views, each a centre in millionths of a degree plus an integer zoom,
 * against Web Mercator. The tests go from the rectangle of one view to its four quarters, then to
 * the grid of views that covers a box, and last to the text forms of a view. viewRect is the
 * measure for the middle two, which judge views by the rectangles it returns, so when several
 * tests fail, look at the rectangle test first.
 */
#include "geo/MapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using phv::geo::GeoRect;
using phv::geo::MapView;
using phv::geo::Viewport;

namespace {

const Viewport Page{1280, 800};

bool inAnyView(const QVector<MapView>& views, const phv::geo::GeoPoint& p, const Viewport& viewport)
{
    for (const MapView& v : views)
        if (phv::geo::viewRect(v, viewport).contains(p))
            return true;
    return false;
}

} // namespace

TEST(MapView, RectangleFollowsWebMercatorTiles)
{
    // The whole world is one 256-pixel tile at zoom 0, cut at the Mercator limit.
    GeoRect r = phv::geo::viewRect(MapView::at({0, 0}, 0), {256, 256});
    EXPECT_NEAR(r.north, 85.0511288, 1e-6);
    EXPECT_NEAR(r.south, -85.0511288, 1e-6);
    EXPECT_DOUBLE_EQ(r.west, -180);
    EXPECT_DOUBLE_EQ(r.east, 180);
    // Zoom 1: a tile's worth around the centre reaches latitude atan(sinh(pi / 2)).
    r = phv::geo::viewRect(MapView::at({0, 0}, 1), {256, 256});
    EXPECT_NEAR(r.north, 66.5132604, 1e-6);
    EXPECT_NEAR(r.east, 90, 1e-9);
    // Zoom 14 at Madrid: 1280 pixels are 1280 * 360 / (256 * 2^14) degrees of longitude, a
    // pixel of latitude cos(latitude) of that, and fewer degrees north of the centre than south.
    const MapView madrid = MapView::at({40.416775, -3.70379}, 14);
    r = phv::geo::viewRect(madrid, Page);
    EXPECT_NEAR(r.east - r.west, 1280 * 360.0 / (256 * 16384.0), 1e-9);
    // Half the width: 640 * 360 / (256 * 16384) = 0.054931640625 degrees.
    EXPECT_NEAR(r.west, -3.70379 - 0.054931640625, 1e-9);
    EXPECT_LT(r.north - 40.416775, 40.416775 - r.south);
    EXPECT_NEAR(r.north - r.south, 800 * 360.0 / (256 * 16384.0) * std::cos(40.416775 * M_PI / 180), 1e-6);
}

TEST(MapView, QuartersAreNorthWestNorthEastSouthWestSouthEastAndMakeUpTheirCell)
{
    const MapView parent = MapView::at({40.416775, -3.70379}, 14);
    const QVector<MapView> q = phv::geo::quarters(parent, Page);
    ASSERT_EQ(q.size(), 4);
    GeoRect r[4];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].zoom, 15);
        r[i] = phv::geo::viewRect(q[i], Page);
    }
    EXPECT_GT(q[0].latE6, q[2].latE6);
    EXPECT_EQ(q[0].latE6, q[1].latE6);
    EXPECT_LT(q[0].lngE6, q[1].lngE6);
    EXPECT_EQ(q[0].lngE6, q[2].lngE6);
    EXPECT_GT(q[3].lngE6, q[2].lngE6);
    // Longitude is linear in pixels: the parent's cell (its view less 32 px a side at zoom 14)
    // is cut in two columns whose views overlap by 64 px of zoom 15.
    const double px14 = 360.0 / (256 * 16384.0);
    const GeoRect p = phv::geo::viewRect(parent, Page);
    // In zoom 14 pixels from the parent's centre, the cell reaches 608 to each side, so the
    // quarters' centres lie at 304. A quarter's 1280 pixels are 640 of these, 320 a side: its
    // outer edge is at 624, 16 inside the parent's 640, and its inner edge 16 past the middle,
    // which makes the overlap 32. Centres are rounded to a millionth of a degree, hence the wider
    // tolerance.
    EXPECT_NEAR(r[0].west, p.west + 16 * px14, 1e-6);
    EXPECT_NEAR(r[1].east, p.east - 16 * px14, 1e-6);
    EXPECT_NEAR(r[0].east - r[1].west, 32 * px14, 1e-6);
    // Every point of the parent's cell is in a quarter; its outermost 16 px are not.
    const GeoRect cell{phv::geo::viewRect(MapView::at(parent.centre(), 14), {1216, 736}).south, p.west + 32 * px14,
                       phv::geo::viewRect(MapView::at(parent.centre(), 14), {1216, 736}).north, p.east - 32 * px14};
    for (int y = 0; y <= 40; ++y) {
        for (int x = 0; x <= 40; ++x) {
            const phv::geo::GeoPoint point{cell.south + (cell.north - cell.south) * y / 40,
                                           cell.west + (cell.east - cell.west) * x / 40};
            bool inQuarter = false;
            for (const GeoRect& quarter : r)
                inQuarter = inQuarter || quarter.contains(point);
            EXPECT_TRUE(inQuarter) << point.lat << "," << point.lng;
        }
    }
    // Eight pixels in from the parent's west edge is the middle of the 16-pixel strip that no
    // quarter reaches.
    for (const GeoRect& quarter : r)
        EXPECT_FALSE(quarter.contains({p.centre().lat, p.west + 8 * px14}));
}

TEST(MapView, StartViewsAreTheLargestZoomOfAtMostTwoByTwoAndCoverTheBox)
{
    // The city box is about 874 by 957 pixels at zoom 12, so one column and two rows of the page
    // cover it; at zoom 13 it is twice that each way and needs 2 by 3, more than four.
    const struct
    {
        GeoRect box;
        int zoom;
        const char* what;
    } cases[] = {
        {{40.30, -3.85, 40.55, -3.55}, 12, "a city: 1 x 2 views (2 x 3 at zoom 13)"},
        {{27.6, -18.2, 43.8, 4.3}, 6, "a country: 1 x 2 views"},
        {{40.4168, -3.70381, 40.41681, -3.7038}, 20, "a spot: the deepest zoom"},
        {{40.0, -3.7, 40.0, -3.7}, 20, "a point"},
        {{-80, -170, 80, 170}, 3, "nearly the world: the smallest start zoom"},
    };
    std::mt19937 random(3);
    for (const auto& c : cases) {
        const QVector<MapView> views = phv::geo::startViews(c.box, Page);
        ASSERT_FALSE(views.isEmpty()) << c.what;
        EXPECT_EQ(views.first().zoom, c.zoom) << c.what;
        if (c.zoom > phv::geo::SmallestStartZoom) {
            EXPECT_LE(views.size(), 4) << c.what;
        }
        if (c.zoom > phv::geo::SmallestStartZoom && c.zoom < phv::geo::DefaultDeepestZoom) {
            // One zoom more needs a grid of more than four.
            EXPECT_EQ(phv::geo::startViews(c.box, Page, c.zoom + 1).first().zoom, c.zoom) << c.what;
        }
        for (int i = 1; i < views.size(); ++i)
            EXPECT_TRUE(views[i].latE6 < views[i - 1].latE6 ||
                        (views[i].latE6 == views[i - 1].latE6 && views[i].lngE6 > views[i - 1].lngE6))
                << c.what << ": rows north to south, each west to east";
        std::uniform_real_distribution<double> t(0, 1);
        for (int i = 0; i < 200; ++i) {
            // i = 0 to 3 gives south-west, north-west, south-east and north-east, where a grid
            // that is too small shows first.
            const double u = i < 4 ? (i & 1) : t(random); // the corners first
            const double v = i < 4 ? (i >> 1) : t(random);
            const phv::geo::GeoPoint p{c.box.south + (c.box.north - c.box.south) * u,
                                       c.box.west + (c.box.east - c.box.west) * v};
            EXPECT_TRUE(inAnyView(views, p, Page)) << c.what << " " << p.lat << "," << p.lng;
        }
    }
}

TEST(MapView, IdAndAddressCarrySixDecimalsAndAnIntegerZoom)
{
    // The second view holds two edge cases: -0.0005 has zero whole degrees but must keep its minus
    // sign, and 0.0000004 rounds to zero. The third rounds both values away from zero.
    const struct
    {
        MapView view;
        const char* id;
    } cases[] = {
        {MapView::at({40.4167754, -3.7037902}, 14), "14@40.416775,-3.703790"},
        {MapView::at({-0.0005, 0.0000004}, 3), "3@-0.000500,0.000000"},
        {MapView::at({-33.8688197, 151.2092955}, 20), "20@-33.868820,151.209296"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.view.id(), QString::fromLatin1(c.id));
        EXPECT_EQ(MapView::fromId(c.view.id()), c.view);
    }
    // Too few decimals, a zoom that is no number, a latitude beyond 90, no longitude, a trailing
    // space.
    for (const char* bad :
         {"14@40.4,-3.7", "x@40.416775,-3.703790", "14@91.000000,0.000000", "14@40.416775", "14@40.416775,-3.703790 "})
        EXPECT_FALSE(MapView::fromId(QString::fromLatin1(bad)).has_value()) << bad;

    // A slash left as it is would end the keyword's path segment early, so / and & are escaped
    // too, and é becomes its two UTF-8 bytes.
    EXPECT_EQ(
        phv::geo::viewAddress(QStringLiteral("http://127.0.0.1:8123"), QStringLiteral("café & bar/2"),
                              MapView::at({-0.5, -3.7037902}, 15), QStringLiteral("es")),
        QStringLiteral("http://127.0.0.1:8123/maps/search/caf%C3%A9%20%26%20bar%2F2/@-0.500000,-3.703790,15z?hl=es"));
}
