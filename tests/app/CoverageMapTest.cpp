// The coverage map drawn offscreen from a coverage file as the run writes it.

#include "AppTestSupport.h"

#include "app/CoverageMap.h"
#include "app/CoverageMapWindow.h"
#include "app/MainWindow.h"
#include "common/PlaceRecord.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/UserDialogs.h"
#include "geo/CoverageFile.h"

#include <QCoreApplication>
#include <QPushButton>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace phv;

const geo::Viewport kViewport{400, 300};
const QSize kSize(600, 400);

// A box with two views side by side: the west one listed 20 (saturated), the east one 3.
struct CoverageFixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("coverage.geojson"));
    geo::MapView busy = geo::MapView::at({40.42, -3.71}, 14);
    geo::MapView quiet = geo::MapView::at({40.42, -3.67}, 14);

    CoverageFixture() { write(2); }

    // The file as the run leaves it after its first `views` views.
    void write(int views)
    {
        geo::Area area;
        EXPECT_TRUE(geo::Area::parse(QStringLiteral("40.40,-3.73,40.44,-3.65"), &area));
        const QVector<geo::CoverageEntry> all{{busy, QStringLiteral("bar"), 20, 20, true, false},
                                              {quiet, QStringLiteral("bar"), 3, 3, false, false}};
        EXPECT_TRUE(geo::writeCoverageFile(path, area, all.mid(0, views), kViewport));
    }
};

int darkness(const QImage& image, const QPointF& at)
{
    const QColor c = image.pixelColor(at.toPoint());
    return 765 - c.red() - c.green() - c.blue();
}

TEST(CoverageMapTest, DrawsTheAreaTheViewsShadedByTheirCountAndThePlaces)
{
    CoverageFixture fixture;
    ui::CoverageMap map;
    QString error;
    ASSERT_TRUE(map.loadCoverageFile(fixture.path, &error)) << error.toStdString();
    ASSERT_EQ(map.data().views.size(), 2);
    const geo::GeoPoint place{40.436, -3.69}; // inside the area, outside both views
    map.addPlace(place);
    const QImage image = map.image(kSize);

    const QColor background = image.pixelColor(2, 2);
    const auto at = [&](const geo::GeoPoint& p) { return map.pixelOf(p, kSize); };
    // The area's south border, away from the views, is its red outline.
    const QColor border = image.pixelColor(at({40.40, -3.69}).toPoint());
    EXPECT_GT(border.red(), 150);
    EXPECT_LT(border.green(), 80);
    // Inside the area but in no view: the background.
    EXPECT_EQ(image.pixelColor(at({40.405, -3.69}).toPoint()), background);
    // Both views are shaded, the one that listed more darker.
    const int busy = darkness(image, at(fixture.busy.centre()));
    const int quiet = darkness(image, at(fixture.quiet.centre()));
    EXPECT_GT(quiet, darkness(image, at({40.405, -3.69})));
    EXPECT_GT(busy, quiet + 60);
    // The place is a dark dot.
    EXPECT_GT(darkness(image, at(place)), 600);
    // The whole area is on the image, with a margin.
    const QPointF nw = at({40.44, -3.73}), se = at({40.40, -3.65});
    EXPECT_GT(nw.x(), 0);
    EXPECT_GT(nw.y(), 0);
    EXPECT_LT(se.x(), kSize.width() - 1);
    EXPECT_LT(se.y(), kSize.height() - 1);
}

TEST(CoverageMapTest, SavesWhatItShowsAsPng)
{
    CoverageFixture fixture;
    ui::CoverageMap map;
    ASSERT_TRUE(map.loadCoverageFile(fixture.path));
    map.resize(kSize);
    const QString png = fixture.dir.filePath(QStringLiteral("map.png"));
    ASSERT_TRUE(map.savePng(png));
    QImage saved(png, "PNG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), kSize);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), map.image(kSize));
}

TEST(CoverageMapTest, RefusesFilesThatAreNotCoverageAndKeepsWhatItShows)
{
    CoverageFixture fixture;
    ui::CoverageMap map;
    ASSERT_TRUE(map.loadCoverageFile(fixture.path));
    const struct
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"missing", QByteArray()},
        {"not json", "{ not json"},
        {"no features", R"({"type":"FeatureCollection"})"},
        {"bad area",
         R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"kind":"area","area":"95,0,96,1"},"geometry":null}]})"},
    };
    for (const auto& c : cases) {
        const QString path = fixture.dir.filePath(QString::fromLatin1(c.name));
        if (!c.text.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        QString error;
        EXPECT_FALSE(map.loadCoverageFile(path, &error)) << c.name;
        EXPECT_TRUE(error.contains(path)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(map.data().views.size(), 2) << c.name;
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

PlaceRecord placeAt(const QString& lat, const QString& lng)
{
    PlaceRecord record;
    record.latitude = lat;
    record.longitude = lng;
    return record;
}

// The main window's "Coverage map" opens the project's map, which then follows the run's events
// and saves through the program's file dialog.
TEST(CoverageMapTest, MainWindowMapFollowsTheRunAndSavesAsPng)
{
    test::TemporaryProgramFolder folder;
    CoverageFixture fixture;
    fixture.write(1);
    AppContext context;
    test::prepareContext(context, QStringLiteral("English"));
    context.proyecto.rutaPROYECTO = fixture.dir.path() + QLatin1Char('/');
    LocationChoices locations;
    FilterLists filters;
    ui::MainWindow main(context, locations, filters);
    main.applyCaptions();

    auto* button = main.findChild<QPushButton*>(QStringLiteral("Gadget_Principal_ButtonMapaCobertura"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Coverage map"));
    button->click();
    auto* window = main.findChild<ui::CoverageMapWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Coverage map"));
    EXPECT_EQ(window->map()->data().views.size(), 1);
    EXPECT_EQ(window->map()->data().area.kind(), geo::Area::Kind::Box);

    fixture.write(2);
    main.viewSearched(QStringLiteral("bar"), fixture.quiet.id(), 3, 3, false, false);
    main.rowWritten(placeAt(QStringLiteral("40.42"), QStringLiteral("-3.70")));
    main.rowWritten(placeAt(QString(), QString())); // no coordinates: not drawn
    settle();
    ASSERT_EQ(window->map()->data().views.size(), 2);
    ASSERT_EQ(window->map()->data().places.size(), 1);
    EXPECT_DOUBLE_EQ(window->map()->data().places[0].lng, -3.70);

    const QString png = fixture.dir.filePath(QStringLiteral("chosen.png"));
    context.dialogs->setNextFileName(png);
    ASSERT_TRUE(window->saveAsPng());
    EXPECT_FALSE(QImage(png, "PNG").isNull());
    // Cancelled: nothing saved.
    EXPECT_FALSE(window->saveAsPng());
}

} // namespace
