// The site's id of a place and its open or closed status, read in a real browser from the
// bakeries of the local map site's lifecycle data: closed texts in the header count, the same
// words in a review or the description do not, in Spanish and in English.
#include "SearchHarness.h"

#include "common/PlaceRecord.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceIdentity.h"

#include <gtest/gtest.h>

#include <fstream>

using nlohmann::json;
using phv::testing::resultItem;
using namespace phv::search;

namespace {

json lifecycleData()
{
    std::ifstream in(phv::fixtures::MapSiteOptions::lifecycleDataFile());
    json data = json::parse(in, nullptr, false);
    data["switches"] = {{"batch", 0}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}};
    return data;
}

class PlaceIdentity : public phv::testing::HarnessSuite<lifecycleData>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(started) << startError;
        harness->allOptionsOn();
        harness->app.config.iframe = 0;
        harness->app.config.urlFicha = 0;
        harness->site->resetSwitches();
    }

    // The first `count` places of the list (0: all) by the fixture's id: their records as the
    // harvester read them.
    std::map<std::string, PlaceRecord> harvestList(const std::string& hl, int count = 0)
    {
        std::map<std::string, PlaceRecord> records;
        harness->keys.clearKeys();
        if (!harness->openSearch("panaderias en madrid", {}, hl))
            return records;
        PlaceHarvester harvester(*harness->context);
        harvester.reset();
        const auto& places = harness->site->data().places();
        for (int i = 1; i <= (count > 0 ? count : int(places.size())); ++i) {
            if (i > 1 && !harness->backToList(i))
                break;
            PlaceRecord record;
            if (harvester.harvestPlace(i, resultItem(i), false, false, record) != HarvestResult::Ok)
                continue;
            for (const auto& p : places)
                if (QString::fromStdString(p.name) == record.name)
                    records[p.id] = record;
        }
        return records;
    }
};

TEST_F(PlaceIdentity, IdsFromThePlaceAddressAndStatusesFromTheHeaderOnly)
{
    const std::map<std::string, PlaceRecord> records = harvestList("es");
    ASSERT_EQ(records.size(), harness->site->data().places().size());
    const std::map<std::string, const char*> statuses = {
        {"l01", "open"}, // "Cerrado permanentemente" and "Permanently closed" as review texts
        {"l02", "open"}, // the closed texts in the description
        {"l03", "temporarily_closed"},
        {"l04", "permanently_closed"}, // no category button: the header ends at the share button
        {"l05", "open"},
        {"l06", "open"}, // its address carries no coordinates
    };
    for (const auto& [id, record] : records) {
        EXPECT_EQ(record.placeId.toStdString(), harness->site->data().place(id)->hexId) << id;
        const auto expected = statuses.find(id);
        EXPECT_EQ(record.businessStatus.toStdString(), expected == statuses.end() ? "open" : expected->second) << id;
    }
}

TEST_F(PlaceIdentity, EnglishHeadersAndTextsOfOurOwn)
{
    std::map<std::string, PlaceRecord> records = harvestList("en", 4);
    ASSERT_EQ(records.count("l04"), 1u);
    EXPECT_EQ(records["l03"].businessStatus, StatusTemporarilyClosed);
    EXPECT_EQ(records["l04"].businessStatus, StatusPermanentlyClosed);
    EXPECT_EQ(records["l01"].businessStatus, StatusOpen);

    // endpoints.json's texts replace the built-in ones: these no longer count.
    const QStringList builtIn = harness->app.endpoints.closedTexts;
    harness->app.endpoints.closedTexts = {QStringLiteral("permanently_closed:Temporarily closed")};
    records = harvestList("en", 4);
    harness->app.endpoints.closedTexts = builtIn;
    EXPECT_EQ(records["l03"].businessStatus, StatusPermanentlyClosed);
    EXPECT_EQ(records["l04"].businessStatus, StatusOpen);
}

} // namespace
