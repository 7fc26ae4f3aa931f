// A shared refresh's known places in the run's settings text: the settings still read as they
// were written, and each place with an id comes back whole.

#include "workers/RunKnownPlaces.h"
#include "common/RecordJson.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

PlaceRecord place(const QString& id, const QString& name)
{
    PlaceRecord record;
    record.placeId = id;
    record.name = name;
    record.address = QStringLiteral("Calle Mayor 1\n28013 Madrid");
    record.rating = QStringLiteral("4,5");
    record.reviewCount = QStringLiteral("(120)");
    record.businessStatus = QStringLiteral("open");
    return record;
}

} // namespace

TEST(RunKnownPlacesTest, TravelAfterTheSettingsWithoutChangingThem)
{
    STRconfig config;
    phv::applyConfigDefaults(config);
    config.email = 1;
    STRProyecto project;
    project.rutaPROYECTO = QStringLiteral("/p/Panaderias/");
    const QString settings = phv::settings::buildText(config, project, QDateTime(QDate(2027, 1, 4), QTime(10, 0)));
    ASSERT_FALSE(settings.isEmpty());

    // Names that look like the text's own lines must stay names.
    const std::vector<PlaceRecord> places = {place("0x1:0x2", "[Config]"), place("", "Sin id"),
                                             place("0x3:0x4", "Horno \"San Onofre\"\r\n[KNOWNPLACES]")};
    const QString text = phv::workers::withKnownPlaces(settings, places);
    STRconfig readConfig;
    STRProyecto readProject;
    phv::settings::readText(text, readConfig, readProject);
    STRconfig plainConfig;
    STRProyecto plainProject;
    phv::settings::readText(settings, plainConfig, plainProject);
    EXPECT_EQ(phv::recordToJson(readConfig), phv::recordToJson(plainConfig));
    EXPECT_EQ(phv::recordToJson(readProject), phv::recordToJson(plainProject));

    const std::vector<PlaceRecord> back = phv::workers::knownPlacesIn(text);
    ASSERT_EQ(back.size(), 2u) << "a place without an id is never passed over, so it does not travel";
    EXPECT_EQ(phv::recordToJson(back[0]), phv::recordToJson(places[0]));
    EXPECT_EQ(phv::recordToJson(back[1]), phv::recordToJson(places[2]));

    // Nothing to pass over: the settings text as it is, and nothing read back.
    EXPECT_EQ(phv::workers::withKnownPlaces(settings, {place("", "Sin id")}), settings);
    EXPECT_TRUE(phv::workers::knownPlacesIn(settings).empty());
}
