#include "core/LocationChoices.h"
#include "core/UserDialogs.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QSet>

namespace {

// First entry of the region and province choices, but second in the locality choice, where it asks
// for a search in every locality.
const QString All = "- TODAS -";
// Locality position 0: no single locality is searched, and each province gets one search instead.
const QString NoUse = "- NO USAR -";

// Two regions, four provinces; L1 appears twice in P1.
const QByteArray Fixture = "MAXPOBGENERAL\t500\n"
                           "L1\tP1\tR1\t100\n"
                           "L2\tP1\tR1\t200\n"
                           "L1\tP1\tR1\t50\n"
                           "L3\tP2\tR1\t300\n"
                           "L4\tP3\tR2\t400\n"
                           "L5\tP3\tR2\t10\n"
                           "L6\tP4\tR2\t500\n";

struct Loaded
{
    phv_test::TemporaryProgramHome home;
    LocationChoices choices;
    STRconfig config;
    STRProyecto proyecto;
    phv::UserDialogs dialogs{true};

    explicit Loaded(const QByteArray& data = Fixture, const QString& code = "TL")
    {
        home.write("paises/" + code + ".dat", data);
        home.write("paises/countrylist.txt", "SPAIN, ES\nTestland, " + code.toUtf8() + "\n");
        choices.refreshCountries(home.path());
        config.loopUbicaciones = 1;
        config.habitantesMaximo = 99;
        EXPECT_TRUE(choices.chooseCountry(1, config, proyecto, dialogs, home.path()));
    }

    // Joins locality and province and keeps order and duplicates, so expected lists can be written
    // as short texts. The region is left out; tests that depend on it look at the entries
    // themselves.
    QStringList localities(const QVector<LocalityEntry>& list) const
    {
        QStringList names;
        for (const LocalityEntry& e : list)
            names << e.locality + "/" + e.province;
        return names;
    }
    // Not const, because building may write a country code into the project when it holds none.
    QStringList build() { return localities(choices.buildLocalityList(proyecto, config)); }
};

} // namespace

TEST(LocationChoices, LoadingACountryFillsTheThreeChoices)
{
    Loaded l;
    EXPECT_EQ(l.choices.items(LocationLevel::Region), (QStringList{All, "R1", "R2"}));
    EXPECT_EQ(l.choices.items(LocationLevel::Province), (QStringList{All, "P1", "P2", "P3", "P4"}));
    // The localities stay out of the choice until a province is picked; before that only the two
    // fixed entries are there.
    EXPECT_EQ(l.choices.items(LocationLevel::Locality), (QStringList{NoUse, All}));
    for (LocationLevel level : {LocationLevel::Region, LocationLevel::Province, LocationLevel::Locality})
        EXPECT_EQ(l.choices.selected(level), 0);
    EXPECT_EQ(l.config.habitantesMaximo, 0);
    EXPECT_EQ(l.choices.data().maximumPopulation(), 500);
    EXPECT_EQ(l.proyecto.paisCODIGO, "TL");
    EXPECT_EQ(l.proyecto.comunidadID, 0);
}

TEST(LocationChoices, RegionAndProvinceNarrowTheLowerChoices)
{
    Loaded l;
    l.choices.chooseProvince(1, l.config, l.proyecto); // P1, any region
    // L1 has two rows in P1 but is offered once. The search list, unlike this choice, keeps both
    // rows.
    EXPECT_EQ(l.choices.items(LocationLevel::Locality), (QStringList{NoUse, All, "L1", "L2"}));
    // Position 3 is L2, after the two fixed entries and L1. The project stores this raw position,
    // not the name, so its meaning depends on the list shown at that moment.
    l.choices.chooseLocality(3, l.config, l.proyecto);
    EXPECT_EQ(l.proyecto.localidadID, 3);

    // Set to 7 so that the reset caused by the region change is visible.
    l.config.habitantesMaximo = 7;
    l.choices.chooseRegion(2, l.config, l.proyecto); // R2
    EXPECT_EQ(l.choices.items(LocationLevel::Province), (QStringList{All, "P3", "P4"}));
    EXPECT_EQ(l.choices.items(LocationLevel::Locality), (QStringList{NoUse, All})); // reset
    EXPECT_EQ(l.choices.selected(LocationLevel::Locality), 0);
    EXPECT_EQ(l.config.habitantesMaximo, 0);
    EXPECT_EQ(l.proyecto.comunidadID, 2);
    EXPECT_EQ(l.proyecto.provinciaID, 0);
    EXPECT_EQ(l.proyecto.localidadID, 0);

    // Position 1 now means P3, where it meant P1 before R2 was picked: province positions count
    // within the narrowed list.
    l.choices.chooseProvince(1, l.config, l.proyecto); // P3 within R2
    EXPECT_EQ(l.choices.items(LocationLevel::Locality), (QStringList{NoUse, All, "L4", "L5"}));
    EXPECT_EQ(l.proyecto.provinciaID, 1);

    // Another first entry, and none.
    l.choices.fill(LocationLevel::Locality, "X");
    // The given text replaces both fixed entries, while the narrowing to P3 stays in force.
    EXPECT_EQ(l.choices.items(LocationLevel::Locality), (QStringList{"X", "L4", "L5"}));
    // A null text adds no first entry, so the names start at position 0.
    l.choices.fill(LocationLevel::Region, QString());
    EXPECT_EQ(l.choices.items(LocationLevel::Region), (QStringList{"R1", "R2"}));
}

TEST(LocationChoices, StoredChoicesComeBackAtStartUp)
{
    Loaded l;
    LocationChoices restored;
    restored.refreshCountries(l.home.path());
    STRProyecto stored;
    stored.paisCODIGO = "TL";
    stored.comunidadID = 2;
    stored.provinciaID = 1;
    stored.localidadID = 3;
    ASSERT_TRUE(restored.restoreFrom(stored, l.config, l.dialogs, l.home.path()));
    EXPECT_EQ(restored.countryText(), "TESTLAND (TL)");
    EXPECT_EQ(restored.selectedText(LocationLevel::Region), "R2");
    EXPECT_EQ(restored.selectedText(LocationLevel::Province), "P3");
    EXPECT_EQ(restored.selectedText(LocationLevel::Locality), "L5");

    stored.provinciaID = 40; // past the list: nothing selected, no localities
    ASSERT_TRUE(restored.restoreFrom(stored, l.config, l.dialogs, l.home.path()));
    EXPECT_EQ(restored.selected(LocationLevel::Province), -1);
    EXPECT_EQ(restored.items(LocationLevel::Locality), (QStringList{NoUse, All}));

    STRProyecto older; // no code: the older index 0 means Spain, which has no data here
    EXPECT_FALSE(restored.restoreFrom(older, l.config, l.dialogs, l.home.path()));
    EXPECT_EQ(older.paisCODIGO, "ES");
}

TEST(LocationChoices, CountryWithoutDataKeepsThePreviousCountryAndItsSelections)
{
    // The country list's SPAIN has no data file here.
    Loaded l;
    l.choices.chooseRegion(2, l.config, l.proyecto);   // R2
    l.choices.chooseProvince(1, l.config, l.proyecto); // P3
    l.choices.chooseLocality(2, l.config, l.proyecto); // L4
    l.config.habitantesMaximo = 7;

    EXPECT_FALSE(l.choices.chooseCountry(0, l.config, l.proyecto, l.dialogs, l.home.path()));
    EXPECT_EQ(l.choices.countryText(), "TESTLAND (TL)");
    EXPECT_EQ(l.choices.selectedText(LocationLevel::Region), "R2");
    EXPECT_EQ(l.choices.selectedText(LocationLevel::Province), "P3");
    EXPECT_EQ(l.choices.selectedText(LocationLevel::Locality), "L4");
    EXPECT_EQ(l.proyecto.paisCODIGO, "TL");
    EXPECT_EQ(l.config.habitantesMaximo, 7);
    const QVector<LocalityEntry> list = l.choices.buildLocalityList(l.proyecto, l.config);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().country, "TESTLAND");
    EXPECT_EQ(list.first().region, "R2");

    // Restoring a stored country without data leaves the chosen country alone as well.
    STRProyecto stored;
    stored.paisCODIGO = "ES";
    EXPECT_FALSE(l.choices.restoreFrom(stored, l.config, l.dialogs, l.home.path()));
    EXPECT_EQ(l.choices.countryText(), "TESTLAND (TL)");
}

TEST(LocalityList, FollowsTheStoredChoices)
{
    Loaded l;
    struct Case
    {
        const char* what;
        int region, province, locality; // selections made in the window, in this order
        QStringList expected;
    };
    // With locality 0 a province is represented by its first row, hence L1, L3, L4 and L6.
    // Locality 1 takes all rows in file order. Locality 2 is the first real name, L1, and it is
    // matched by name, so both of its rows in P1 are returned.
    const Case cases[] = {
        {"one search per province", 0, 0, 0, {"L1/P1", "L3/P2", "L4/P3", "L6/P4"}},
        {"one per province of R2", 2, 0, 0, {"L4/P3", "L6/P4"}},
        {"every locality of P1, duplicates kept", 0, 1, 1, {"L1/P1", "L2/P1", "L1/P1"}},
        {"one locality", 0, 1, 2, {"L1/P1", "L1/P1"}},
        {"every locality of the country", 0, 0, 1, {"L1/P1", "L2/P1", "L1/P1", "L3/P2", "L4/P3", "L5/P3", "L6/P4"}},
    };
    for (const Case& c : cases) {
        // The region has to come first and the locality last, since a later change higher up would
        // wipe the lower picks. This also clears what the previous case left behind.
        l.choices.chooseRegion(c.region, l.config, l.proyecto);
        l.choices.chooseProvince(c.province, l.config, l.proyecto);
        l.choices.chooseLocality(c.locality, l.config, l.proyecto);
        EXPECT_EQ(l.build(), c.expected) << c.what;
    }

    // The selections of the last case are still active, so the first entry is the first row of the
    // data, with its population of 100.
    const QVector<LocalityEntry> list = l.choices.buildLocalityList(l.proyecto, l.config);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first().country, "TESTLAND");
    EXPECT_EQ(list.first().region, "R1");
    EXPECT_EQ(list.first().population, 100);

    // A locality index past the list (the data file changed): every locality of the province.
    l.choices.chooseProvince(1, l.config, l.proyecto);
    // Written straight into the project, past the choice object, as an outdated stored position
    // would be.
    l.proyecto.localidadID = 30;
    EXPECT_EQ(l.build(), (QStringList{"L1/P1", "L2/P1", "L1/P1"}));

    l.config.loopUbicaciones = 0;
    EXPECT_TRUE(l.build().isEmpty());
}

TEST(LocalityList, PopulationLimitAndOlderCountryIndex)
{
    Loaded l;
    l.choices.chooseLocality(1, l.config, l.proyecto);
    // The limit is a percentage of the maximum: 50 percent of 400 is 200. L2 with exactly 200
    // stays, while both L1 rows and L5 drop out, leaving four of the seven rows.
    l.config.habitantes = 50;
    l.config.habitantesMaximo = 400; // at least 200 inhabitants
    EXPECT_EQ(l.build(), (QStringList{"L2/P1", "L3/P2", "L4/P3", "L6/P4"}));
    l.config.habitantesMaximo = 0; // no known maximum: no limit
    EXPECT_EQ(l.build().size(), 7);

    // A project that stored only the older country index gets the code and the country's name.
    Loaded spain(Fixture, "ES");
    // A code of blanks counts as no code, so the older index 1 decides and gives ES. Both rows of
    // this country list carry ES, and the name returned is SPAIN although the second row was the
    // one chosen.
    spain.proyecto.paisCODIGO = "  ";
    spain.proyecto.paisID = 1;
    const QVector<LocalityEntry> list = spain.choices.buildLocalityList(spain.proyecto, spain.config);
    EXPECT_EQ(spain.proyecto.paisCODIGO, "ES");
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.first().country, "SPAIN");
}

// Provinces are told apart by region and name together. Grouping by name alone would merge the
// Oregon and Maryland counties and lose the Hagerstown search.
TEST(LocalityList, SameNamedProvincesOfTwoRegionsEachGetASearch)
{
    Loaded l("Springfield\tWashington County\tOregon\t10\n"
             "Salem\tMarion County\tOregon\t20\n"
             "Hagerstown\tWashington County\tMaryland\t30\n");
    EXPECT_EQ(l.build(),
              (QStringList{"Springfield/Washington County", "Salem/Marion County", "Hagerstown/Washington County"}));
}

// One shipped country file in a program folder with the default country list, chosen.
struct ShippedCountry
{
    phv_test::TemporaryProgramHome home;
    LocationChoices choices;
    STRconfig config;
    STRProyecto proyecto;
    phv::UserDialogs dialogs{true};

    explicit ShippedCountry(const QString& code)
    {
        QDir().mkpath(home.path("paises"));
        EXPECT_TRUE(QFile::copy(PHV_SOURCE_DIR "/data/paises/" + code + ".dat", home.path("paises/" + code + ".dat")));
        EXPECT_TRUE(phv::country::ensureCountryList(home.path()));
        config.loopUbicaciones = 1;
        choices.refreshCountries(home.path());
        int index = -1;
        for (int i = 0; i < choices.countries().size(); ++i)
            if (choices.countries().at(i).endsWith("(" + code + ")"))
                index = i;
        EXPECT_TRUE(choices.chooseCountry(index, config, proyecto, dialogs, home.path()));
    }
};

TEST(ShippedCountryData, SpainShowsRealMunicipalitiesOfAProvince)
{
    ShippedCountry spain("ES");
    LocationChoices& choices = spain.choices;
    STRconfig& config = spain.config;
    STRProyecto& proyecto = spain.proyecto;
    ASSERT_EQ(choices.countryText(), "SPAIN (ES)");

    const QStringList regions = choices.items(LocationLevel::Region);
    // The extra 1 here and in the province count below is the fixed first entry.
    EXPECT_EQ(regions.size(), 1 + 19); // 17 communities and 2 autonomous cities
    const int andalusia = regions.indexOf("Andalusia");
    // Above 0 rules out both a missing name, which gives -1, and the fixed first entry.
    ASSERT_GT(andalusia, 0);
    EXPECT_EQ(choices.items(LocationLevel::Province).size(), 1 + 52);

    choices.chooseRegion(andalusia, config, proyecto);
    const QStringList provinces = choices.items(LocationLevel::Province);
    // Compared as sets, so the order of provinces in the data file does not matter.
    EXPECT_EQ(QSet<QString>(provinces.begin(), provinces.end()),
              (QSet<QString>{All, "Almería", "Cádiz", "Córdoba", "Granada", "Huelva", "Jaén", "Málaga", "Sevilla"}));

    choices.chooseProvince(provinces.indexOf("Sevilla"), config, proyecto);
    const QStringList localities = choices.items(LocationLevel::Locality);
    EXPECT_GT(localities.size(), 80);
    for (const char* town : {"Sevilla", "Dos Hermanas", "Utrera", "Écija", "Carmona"})
        EXPECT_TRUE(localities.contains(town)) << town;
    EXPECT_FALSE(localities.contains("Getafe"));

    // The position comes from the list as it stands now, which is the numbering chooseLocality
    // expects.
    choices.chooseLocality(localities.indexOf("Dos Hermanas"), config, proyecto);
    const QVector<LocalityEntry> one = choices.buildLocalityList(proyecto, config);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().country, "SPAIN");
    EXPECT_EQ(one.first().region, "Andalusia");
    EXPECT_GT(one.first().population, 100000);

    // Whole country, no locality: one search per province, in the order of first appearance.
    choices.chooseRegion(0, config, proyecto);
    const QVector<LocalityEntry> perProvince = choices.buildLocalityList(proyecto, config);
    ASSERT_EQ(perProvince.size(), 52);
    QStringList order;
    // Rebuilds the expected order from the raw entries. The name alone is enough as a key only
    // while no two regions share a province name, which does not hold for the United States data
    // below.
    for (const CountryEntry& e : choices.data().entries())
        if (!order.contains(e.province))
            order << e.province;
    for (int i = 0; i < perProvince.size(); ++i)
        EXPECT_EQ(perProvince[i].province, order.at(i));
}

TEST(ShippedCountryData, EveryDefaultCountryHasAFileInTheDataFormat)
{
    for (const QString& line : phv::country::defaultCountryList()) {
        // The part after the first comma and blank, so SPAIN, ES gives ES.
        const QString code = line.section(", ", 1);
        CountryData data;
        ASSERT_TRUE(data.readFile(PHV_SOURCE_DIR "/data/paises/" + code + ".dat")) << qPrintable(code);
        EXPECT_GT(data.entries().size(), 100) << qPrintable(code);
        EXPECT_GT(data.maximumPopulation(), 0) << qPrintable(code);
        QSet<QString> regions;
        for (const CountryEntry& e : data.entries()) {
            // The reader turns a blank line into an entry with empty fields, so this also catches
            // a stray blank line in a file.
            ASSERT_FALSE(e.locality.isEmpty() || e.province.isEmpty() || e.region.isEmpty()) << qPrintable(code);
            // The population limit is a share of the maximum, so a maximum below a real population
            // would distort it.
            ASSERT_LE(e.population, data.maximumPopulation());
            regions.insert(e.region);
        }
        EXPECT_GT(regions.size(), 3) << qPrintable(code);
    }
}

TEST(ShippedCountryData, UnitedStatesSearchesEveryCountyOfEveryStateOnce)
{
    ShippedCountry us("US");
    const LocationChoices& choices = us.choices;
    ASSERT_EQ(choices.countryText(), "UNITED STATES (US)");
    ASSERT_EQ(us.proyecto.localidadID, 0); // one search per province (county)

    // The tab separates fields in the data files and so cannot occur inside a name, which keeps
    // the joined key unambiguous.
    QSet<QString> counties;
    for (const CountryEntry& e : choices.data().entries())
        counties.insert(e.region + '\t' + e.province);
    const QVector<LocalityEntry> list = choices.buildLocalityList(us.proyecto, us.config);
    EXPECT_EQ(list.size(), counties.size());
    // Fixes the number of counties in the data file; replacing that file with other data means
    // updating this and the count of 30 below.
    EXPECT_EQ(list.size(), 3125);
    QSet<QString> washingtonStates;
    QSet<QString> searched;
    for (const LocalityEntry& e : list) {
        // No pair may come twice. Together with the equal sizes above, this means that no county
        // is left out either.
        EXPECT_FALSE(searched.contains(e.region + '\t' + e.province)) << qPrintable(e.province);
        searched.insert(e.region + '\t' + e.province);
        if (e.province == "Washington County")
            washingtonStates.insert(e.region);
    }
    // Thirty states have a county of this name, and each keeps its own search; keyed by name alone
    // they would shrink to one.
    EXPECT_EQ(washingtonStates.size(), 30);
    EXPECT_TRUE(washingtonStates.contains("Oregon") && washingtonStates.contains("Pennsylvania"));
}
