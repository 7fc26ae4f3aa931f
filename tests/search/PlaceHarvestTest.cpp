// Harvesting places of a result list on the local map site in a real browser: every field of
// a full place, a place with nothing optional, the same-name rules, duplicates, coordinates
// from the address and from the page source, the share dialog and the stop request.
#include "SearchHarness.h"

#include "common/PlaceRecord.h"
#include "search/CoordinatesReader.h"
#include "search/PlaceHarvester.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

using nlohmann::json;
using phv::testing::resultItem;
using namespace phv::search;

namespace {

const json kHours = {"lunes, de 13:00 a 16:00", "martes, Cerrado"};
// What kHours must look like in the record: the lines in their order, joined by a semicolon and a
// space.
const char* const kExpectedHours = "lunes, de 13:00 a 16:00; martes, Cerrado";

// The tests address places by their position in the result list at the end: 1 is f01, 2 is f02, 3
// to 5 are the three named Bar Pepe, 6 is f03, 7 is f04, and 8 is f01 once more. Changing that
// order changes what the tests harvest.
json siteData()
{
    json places = json::array();
    places.push_back({{"id", "f01"},
                      {"name", "Casa Lucio"},
                      {"category", "Restaurante"},
                      {"rating", "4,5"},
                      {"reviewCount", 4},
                      {"address", "Calle Cava Baja, 35, 28005 Madrid"},
                      {"plusCode", "8CGR+9X Madrid"},
                      {"phone", "+34 913 65 32 52"},
                      {"website", "https://casalucio.example/"},
                      {"claimLink", true},
                      {"lat", "40.4118221"},
                      {"lng", "-3.7087631"},
                      {"coords", "url"},
                      {"hours", kHours},
                      {"description", "Cocina castellana.\nHuevos rotos desde 1974."}});
    places.push_back({{"id", "f02"}, {"name", "Sin Datos"}, {"hoursForm", "none"}, {"coords", "none"}});
    places.push_back({{"id", "bp1"},
                      {"name", "Bar Pepe"},
                      {"category", "Bar"},
                      {"address", "Calle de Toledo, 12, 28005 Madrid"},
                      {"hours", kHours},
                      {"hoursForm", "button"}});
    // Same name as bp1 at another address, so it must count as a new place. Its hours sit behind
    // the second form of the button.
    places.push_back({{"id", "bp2"},
                      {"name", "Bar Pepe"},
                      {"category", "Bar"},
                      {"address", "Calle de Atocha, 50, 28012 Madrid"},
                      {"hours", kHours},
                      {"hoursForm", "button2"}});
    // Repeats the name and the address of bp2, which comes directly before it in the list.
    places.push_back(
        {{"id", "bp3"}, {"name", "Bar Pepe"}, {"category", "Bar"}, {"address", "Calle de Atocha, 50, 28012 Madrid"}});
    // Has apostrophes and accents in its texts, the category in its second form, and an hours
    // label that carries no real hours.
    places.push_back({{"id", "f03"},
                      {"name", "L'Àncora d'en Pep"},
                      {"category", "Marisquería"},
                      {"categoryForm", 2},
                      {"rating", "4,2"},
                      {"address", "Calle de Alcalá, 120, 28009 Madrid"},
                      {"lat", "40.4225"},
                      {"lng", "-3.6772"},
                      {"coords", "before"},
                      {"hoursLabel", "Abierto las 24 horas"}});
    // The review count comes with a word after it, the address has no street, and the website is
    // one the ignore list in the tests covers.
    places.push_back({{"id", "f04"},
                      {"name", "Café Niño"},
                      {"category", "Cafetería"},
                      {"reviewCount", 12},
                      {"reviewCountText", "12 reseñas"},
                      {"address", "28012 Madrid"},
                      {"website", "https://www.facebook.com/cafenino"},
                      {"lat", "40.4155"},
                      {"lng", "-3.7074"},
                      {"coords", "after"},
                      {"hoursForm", "none"}});
    return json{{"switches", {{"batch", 0}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", json::array({{{"q", "harvest"},
                                           {"results", {"f01", "f02", "bp1", "bp2", "bp3", "f03", "f04", "f01"}}}})}};
}

// Each test starts from an open result list with all options on, no keys, default site switches
// and a new harvester. The tests change these settings on the harness, so SetUp puts them back
// before each one.
class PlaceHarvest : public phv::testing::HarnessSuite<siteData>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(started) << startError;
        harness->allOptionsOn();
        harness->keys.clearKeys();
        harness->site->resetSwitches();
        ASSERT_TRUE(harness->openSearch("harvest"));
        // Done after the search is open, so the event counts a test checks start at zero with the
        // list already showing.
        harness->site->resetState();
        // The harvester remembers the last name and address, which decide the same-name cases. A
        // new one keeps a place from an earlier test out of them.
        harvester = std::make_unique<PlaceHarvester>(*harness->context);
        harvester->reset();
    }

    // Harvests result `index` of the list into a fresh record.
    HarvestResult harvest(int index)
    {
        // Starts from an empty record, so a value left from the place before cannot make a check
        // pass.
        record = PlaceRecord();
        return harvester->harvestPlace(index, resultItem(index), false, false, record);
    }

    SearchContext& context() { return *harness->context; }
    QString origin() const { return QString::fromStdString(harness->site->origin()); }
    // An event the site has not yet seen is missing from the counts and reads as 0.
    int count(const char* event) const { return harness->site->state()["counts"].value(event, 0); }
    // Page events reach the site asynchronously.
    bool eventually(const char* event, int expected) const
    {
        // Asks again for up to 5 seconds until the count is exactly the expected one. A surplus
        // event makes the check fail just as a missing one does.
        return harness->waitFor([&] { return count(event) == expected; }, 5000);
    }

    std::unique_ptr<PlaceHarvester> harvester;
    PlaceRecord record;
};


// Harvests the two extremes one after the other. The second half also shows that nothing of the
// full place is carried over into the empty one.
TEST_F(PlaceHarvest, ReadsEveryFieldOfAFullPlaceAndLeavesAnEmptyPlaceEmpty)
{
    ASSERT_EQ(harvest(1), HarvestResult::Ok);
    EXPECT_EQ(record.name, QStringLiteral("Casa Lucio"));
    EXPECT_EQ(record.category, QStringLiteral("Restaurante"));
    EXPECT_EQ(record.rating, QStringLiteral("4,5"));
    EXPECT_EQ(record.reviewCount, QStringLiteral("4"));
    EXPECT_EQ(record.address, QStringLiteral("Calle Cava Baja, 35, 28005 Madrid"));
    EXPECT_EQ(record.province, QStringLiteral("Madrid"));
    EXPECT_EQ(record.plusCode, QStringLiteral("8CGR+9X Madrid"));
    EXPECT_EQ(record.locality, QStringLiteral("Madrid"));
    // The line break of the site's text is a carriage return in the record.
    EXPECT_EQ(record.description, QStringLiteral("Cocina castellana.\rHuevos rotos desde 1974."));
    EXPECT_EQ(record.phone, QStringLiteral("+34 913 65 32 52"));
    EXPECT_EQ(record.website, QStringLiteral("https://casalucio.example/"));
    EXPECT_EQ(record.claimStatus, QStringLiteral("Sí"));
    EXPECT_EQ(record.mainImageUrl, QStringLiteral("http://") + origin().mid(7) + QStringLiteral("/images/f01.png"));
    EXPECT_EQ(record.openingHours, QString::fromUtf8(kExpectedHours));
    EXPECT_EQ(record.harvestWeekday, QDate::currentDate().dayOfWeek() % 7);
    EXPECT_EQ(record.placeLink, QStringLiteral("https://maps.fixture.test/l/f01"));
    EXPECT_EQ(record.embedCode.toStdString(), harness->site->data().place("f01")->embedText());
    // The same key must turn up in two places: in the record and in the project's set of keys,
    // where later places are checked against it.
    const int32_t key = DuplicateKeys::keyFor(record.name, record.address);
    EXPECT_EQ(record.hash, key);
    EXPECT_TRUE(harness->keys.contains(key));
    EXPECT_EQ(harvester->lastName(), record.name);
    EXPECT_EQ(harvester->lastAddress(), record.address);
    // The share dialog was opened and closed again; the place stays open for the readers.
    EXPECT_TRUE(eventually("openShare", 1)) << "openShare";
    EXPECT_TRUE(eventually("closeShare", 1)) << "closeShare";
    EXPECT_TRUE(context().page.exists(QStringLiteral("//h1[contains(@class,'fontHead')]"), QStringLiteral("xpath")));
    // Latitude and longitude come as one text with a bar between them.
    EXPECT_EQ(readCoordinates(context()), QStringLiteral("40.4118221|-3.7087631"));

    // The place with nothing optional; its locality comes from the locality being searched.
    ASSERT_TRUE(harness->backToList(2));
    harness->app.config.loopUbicaciones = 1;
    context().currentLocality = QStringLiteral("Getafe");
    ASSERT_EQ(harvest(2), HarvestResult::Ok);
    // The context goes on being used after this harvest, so the locality is taken out again and
    // cannot fill a later place.
    context().currentLocality.clear();
    EXPECT_EQ(record.name, QStringLiteral("Sin Datos"));
    // Goes through the columns by number, so a failure names the column that was not empty.
    for (int column : {phv::place::ColCategory, phv::place::ColRating, phv::place::ColReviewCount,
                       phv::place::ColOpeningHours, phv::place::ColDescription, phv::place::ColPlusCode,
                       phv::place::ColAddress, phv::place::ColProvince, phv::place::ColWebsite, phv::place::ColPhone})
        EXPECT_EQ(phv::place::fieldText(record, column), QString()) << phv::place::columnId(column).toStdString();
    EXPECT_EQ(record.locality, QStringLiteral("Getafe"));
    EXPECT_EQ(record.claimStatus, QStringLiteral("No"));
    // Without an address the key is still made, from the name and an empty text.
    EXPECT_EQ(record.hash, DuplicateKeys::keyFor(QStringLiteral("Sin Datos"), QString()));
    EXPECT_EQ(readCoordinates(context()), QString());
}

// The pane prefix is used where its container is; a page without it is read from the root.
TEST_F(PlaceHarvest, APageWithoutThePaneContainerIsReadFromTheDocumentRoot)
{
    harness->site->setSwitch("paneContainer", false);
    // SetUp opened the list with the container in place, so the search is opened again for the
    // switch to take effect.
    ASSERT_TRUE(harness->openSearch("harvest"));
    // Makes sure the container is really gone. Otherwise the checks below could pass by the usual
    // way of reading.
    ASSERT_FALSE(context().page.find(QStringLiteral("//div[@class='id-content-container']")));
    ASSERT_EQ(harvest(1), HarvestResult::Ok);
    EXPECT_EQ(record.name, QStringLiteral("Casa Lucio"));
    EXPECT_EQ(record.reviewCount, QStringLiteral("4"));
    EXPECT_EQ(record.address, QStringLiteral("Calle Cava Baja, 35, 28005 Madrid"));
    EXPECT_EQ(record.phone, QStringLiteral("+34 913 65 32 52"));
}

// Three neighbours share one name. Position 4 has another address than 3 and is stored, while
// position 5 matches 4 in both and is not.
TEST_F(PlaceHarvest, SameNameIsANewPlaceOnlyWithAnotherAddress)
{
    // With neither the embed code nor the link wanted, the share dialog has nothing to deliver in
    // this test.
    harness->app.config.iframe = 0;
    harness->app.config.urlFicha = 0;
    ASSERT_TRUE(harness->backToList(3));
    ASSERT_EQ(harvest(3), HarvestResult::Ok);
    EXPECT_EQ(record.address, QStringLiteral("Calle de Toledo, 12, 28005 Madrid"));
    // Hours from the hours pane behind the first button; the pane is closed again.
    EXPECT_EQ(record.openingHours, QString::fromUtf8(kExpectedHours));
    EXPECT_TRUE(eventually("closeHours", 1)) << "closeHours";
    EXPECT_FALSE(context().page.exists(QStringLiteral("//div[@class='hours-pane']"), QStringLiteral("xpath")));

    ASSERT_TRUE(harness->backToList(4));
    ASSERT_EQ(harvest(4), HarvestResult::Ok);
    EXPECT_EQ(record.name, QStringLiteral("Bar Pepe"));
    EXPECT_EQ(record.address, QStringLiteral("Calle de Atocha, 50, 28012 Madrid"));
    EXPECT_EQ(record.openingHours, QString::fromUtf8(kExpectedHours)); // the second hours button
    // The count runs on from the first place, so 2 means one closed pane for each of them.
    EXPECT_TRUE(eventually("closeHours", 2)) << "closeHours";

    ASSERT_TRUE(harness->backToList(5));
    // Name and address equal those of the place harvested just before, and the answer is Failed. A
    // place that returns after others gives Duplicate, as position 8 does in the next test.
    EXPECT_EQ(harvest(5), HarvestResult::Failed);
    // One key for the address in Calle de Toledo and one for Calle de Atocha. The failed harvest
    // added none.
    EXPECT_EQ(harness->keys.keys().size(), 2);
}

// Reads the coordinates of two places whose data set them "before" and "after", then comes back to
// the first place to meet its key again.
TEST_F(PlaceHarvest, CoordinatesFromThePageSourceAndDuplicates)
{
    harness->app.config.iframe = 0;
    harness->app.config.urlFicha = 0;
    harness->app.config.horario = 1;
    harness->app.config.FiltroWebEmails = 1;
    harness->filters.setList(phv::filters::ListKind::Web, QStringLiteral("wordpress\rfacebook.com\r"));
    // The result-page loop reads the list page into the search snapshot.
    ASSERT_FALSE(context().page.readPageHtml(SearchSnapshot).isEmpty());

    // Stores the key of Casa Lucio, which position 8 runs into after two other places have been
    // harvested.
    ASSERT_EQ(harvest(1), HarvestResult::Ok);
    ASSERT_TRUE(harness->backToList(6));
    ASSERT_EQ(harvest(6), HarvestResult::Ok);
    EXPECT_EQ(record.category, QStringLiteral("Marisquería")); // the second category source
    EXPECT_EQ(record.openingHours, QString());                 // a label without "."
    // The address of the open place is normalised first, and the excerpt is then looked up with
    // it.
    const QString address = normalisedAddress(harness->session->url());
    // The mark in front tells which of the two forms was found: "tipo1" for this place, set up as
    // "before", and "tipo2" for the later one, set up as "after".
    EXPECT_TRUE(typedExcerpt(context(), address).startsWith(QStringLiteral("tipo1|")));
    EXPECT_EQ(readCoordinates(context()), QStringLiteral("40.4225|-3.6772"));

    ASSERT_TRUE(harness->backToList(7));
    ASSERT_EQ(harvest(7), HarvestResult::Ok);
    // Only the number is kept of "12 reseñas".
    EXPECT_EQ(record.reviewCount, QStringLiteral("12"));
    // The address is just "28012 Madrid", which is enough to give the province.
    EXPECT_EQ(record.province, QStringLiteral("Madrid"));
    EXPECT_EQ(record.website, QString()); // on the web ignore list
    const QString excerpt = typedExcerpt(context(), normalisedAddress(harness->session->url()));
    EXPECT_TRUE(excerpt.startsWith(QStringLiteral("tipo2|"))) << excerpt.toStdString();
    EXPECT_EQ(readCoordinates(context()), QStringLiteral("40.4155|-3.7074"));

    // Casa Lucio again, after other places: already in the project.
    ASSERT_TRUE(harness->backToList(8));
    const int keysBefore = harness->keys.keys().size();
    EXPECT_EQ(harvest(8), HarvestResult::Duplicate);
    // The record of a duplicate carries no key, so it cannot be mistaken for a newly stored place,
    // and the set of keys stays as it was.
    EXPECT_EQ(record.hash, 0);
    EXPECT_EQ(harness->keys.keys().size(), keysBefore);
    // The key reached the project's key file when it was first added.
    QFile keyFile(DuplicateKeys::keyFilePath(harness->app.proyecto.rutaPROYECTO));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    // The file holds keys as decimal text, so the number is turned into digits before it is looked
    // for.
    EXPECT_TRUE(keyFile.readAll().contains(QByteArray::number(
        DuplicateKeys::keyFor(QStringLiteral("Casa Lucio"), QStringLiteral("Calle Cava Baja, 35, 28005 Madrid")))));
}

// The result is the embed code, a tab and the link. Each option switches its own side on, and the
// tab stays even when a side is empty, so a caller can split the text the same way in every case.
TEST_F(PlaceHarvest, ShareDialogGivesLinkEmbedCodeOrBoth)
{
    ASSERT_EQ(harvest(1), HarvestResult::Ok);
    const QString link = QStringLiteral("https://maps.fixture.test/l/f01");
    const QString embed = QString::fromStdString(harness->site->data().place("f01")->embedText());
    STRconfig& config = harness->app.config;

    config.urlFicha = 1;
    config.iframe = 0;
    // The embed code is off, so nothing stands before the tab.
    EXPECT_EQ(readShareLinkAndEmbedCode(context()), QStringLiteral("\t") + link);
    config.urlFicha = 0;
    config.iframe = 1;
    // The link is off, so the text ends with the tab.
    EXPECT_EQ(readShareLinkAndEmbedCode(context()), embed + QStringLiteral("\t"));
    config.urlFicha = 1;
    EXPECT_EQ(readShareLinkAndEmbedCode(context()), embed + QStringLiteral("\t") + link);
    EXPECT_TRUE(eventually("closeShare", 4)) << "closeShare"; // the harvest's own dialog and these three

    // A dialog that will not close: the page is reloaded, which also closes it.
    harness->site->setSwitch("stickyDialog", true);
    // Opens the list again so that the page is loaded with the changed switch.
    ASSERT_TRUE(harness->openSearch("harvest"));
    // Takes position 2 because position 1 was harvested above and its key is still there.
    ASSERT_EQ(harvest(2), HarvestResult::Ok);
    EXPECT_EQ(record.placeLink, QStringLiteral("https://maps.fixture.test/l/f02"));
    // Shows that closing was tried and had no effect. Without this, the check that follows would
    // also pass for a dialog that closed normally.
    EXPECT_TRUE(harness->waitFor([&] { return count("dialogStuck") >= 1; }));
    // The close button belongs to the dialog, so its absence shows that the page is free again. It
    // is asked for repeatedly because a reload takes time.
    EXPECT_TRUE(harness->waitFor([&] {
        return !context().page.exists(QStringLiteral("//button[@jsaction='modal.close']"), QStringLiteral("xpath"));
    }));

    // The share button's other form, and no share button at all.
    harness->site->resetSwitches();
    harness->site->setSwitch("shareForm", "action");
    // Position 1 was stored at the start of this test. Its key has to go before it can be
    // harvested as a new place again.
    harness->keys.clearKeys();
    ASSERT_TRUE(harness->openSearch("harvest"));
    ASSERT_EQ(harvest(1), HarvestResult::Ok);
    EXPECT_EQ(record.placeLink, link);
    EXPECT_EQ(record.embedCode, embed);
    harness->script(QStringLiteral("document.querySelector('.actions button').remove(); 'x'"));
    // With no button to press both sides stay empty although both options are on, and the tab
    // alone is left.
    EXPECT_EQ(readShareLinkAndEmbedCode(context()), QStringLiteral("\t"));
}

TEST_F(PlaceHarvest, StopRequestEndsTheSettlingLoop)
{
    // A page that never shows the back or search buttons keeps the settling loop going.
    harness->script(QStringLiteral(
        "document.getElementById('searchbox-searchbutton').remove();"
        "new MutationObserver(function () { var b = document.querySelector('.omnibox-back'); if (b) b.remove(); })"
        ".observe(document.body, {childList: true, subtree: true}); 'x'"));
    // The request comes from a timer, so it can arrive only if the settling loop lets the event
    // loop run.
    QTimer::singleShot(1500, [&] { harness->app.run.requestStop(phv::StopReason::UserCancel); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(harvest(2), HarvestResult::Failed);
    // The clock starts a little after the timer was set, so slightly less than 1500 ms may be
    // measured. The lower bound shows that the loop was still going when the request came, the
    // upper one that it ended soon after.
    EXPECT_GE(timer.elapsed(), 1400);
    EXPECT_LT(timer.elapsed(), 15000);
    // A place that was cut short leaves no key, so it is not taken for a duplicate when it is
    // harvested again.
    EXPECT_TRUE(harness->keys.keys().isEmpty());
    harness->app.run.runStarting();
}

} // namespace
