#include "core/CountryData.h"
#include "core/LocationChoices.h"
#include "core/UserDialogs.h"
#include "support/TestFiles.h"

#include <QFileInfo>

using namespace phv::country;

TEST(CountryList, MissingOrTinyListIsWrittenWithTheEighteenDefaults)
{
    phv_test::TemporaryProgramHome home;
    ASSERT_TRUE(ensureCountryList(home.path()));
    const QStringList lines = QString::fromUtf8(home.read("paises/countrylist.txt")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines.first(), "SPAIN, ES");
    EXPECT_EQ(lines.at(3), "UNITED KINGDOM, UK");
    EXPECT_EQ(lines.at(9), "MEXICO, MX");
    EXPECT_EQ(lines.at(10), "SWEDEN, SE");
    EXPECT_EQ(lines.last(), "COLOMBIA, CO");

    home.write("paises/countrylist.txt", "ES, E\n"); // 6 bytes: replaced
    ASSERT_TRUE(ensureCountryList(home.path()));
    EXPECT_EQ(readCountryChoices(home.path()).size(), 18);

    // Ten bytes are kept where six were replaced, so the size limit has to stay below the length
    // of one genuine line.
    home.write("paises/countrylist.txt", "SPAIN, ES\n"); // a real list of one country is kept
    ASSERT_TRUE(ensureCountryList(home.path()));
    EXPECT_EQ(readCountryChoices(home.path()), QStringList{"SPAIN (ES)"});
}

TEST(CountryList, ChoicesSkipBlankAndMalformedLines)
{
    // Names and codes are trimmed and upper-cased, and the code is the second comma field, so the
    // third field of the Italian line is ignored. A line lacking either part gives no choice. The
    // code po comes out as PT, and chile counts although no line end follows it.
    const QString text = "spain, es\r\n"
                         "\n"
                         "   \n"
                         "Portugal, po\n"
                         "NO COMMA HERE\n"
                         ", XX\n"
                         "NAMEONLY,\n"
                         "  france ,  fr  \n"
                         "ITALY, IT, extra\n"
                         "chile, cl";
    EXPECT_EQ(countryChoicesFromText(text),
              (QStringList{"SPAIN (ES)", "PORTUGAL (PT)", "FRANCE (FR)", "ITALY (IT)", "CHILE (CL)"}));
    phv_test::TemporaryProgramHome home;
    EXPECT_TRUE(readCountryChoices(home.path()).isEmpty()); // no list file at all
}

TEST(CountryList, CodesAndNamesOfChoiceTexts)
{
    struct Case
    {
        QString text, code, stored, name;
    };
    // The two code functions part ways in the last case: codeOfChoice stops at the first closing
    // parenthesis and gives AB, while storedCodeOfChoice runs to the last one and gives AB) (CD.
    // Without parentheses both are empty and the whole text is the name.
    const Case cases[] = {
        {"SPAIN (ES)", "ES", "ES", "SPAIN"},
        {"UNITED KINGDOM ( UK )", "UK", "UK", "UNITED KINGDOM"},
        {"NOPAREN", "", "", "NOPAREN"},
        {"ODD (AB) (CD)", "AB", "AB) (CD", "ODD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOfChoice(c.text), c.code) << qPrintable(c.text);
        EXPECT_EQ(storedCodeOfChoice(c.text), c.stored) << qPrintable(c.text);
        EXPECT_EQ(nameOfChoice(c.text), c.name) << qPrintable(c.text);
    }
    // An index outside the older list still has to give a code: -3 and 16 fall back to ES, as 0
    // does.
    const std::pair<int, const char*> older[] = {{0, "ES"},  {1, "ES"},  {2, "FR"},  {4, "UK"}, {13, "BR"},
                                                 {14, "PT"}, {15, "RO"}, {16, "ES"}, {-3, "ES"}};
    for (const auto& [index, code] : older)
        EXPECT_EQ(codeByOlderIndex(index), QString(code)) << index;

    // A code that climbs out of the folder, or an empty one, gives an empty path instead of a file
    // name.
    EXPECT_TRUE(countryDataPath("../../etc/passwd", "/p/").isEmpty());
    EXPECT_TRUE(countryDataPath("", "/p/").isEmpty());
    EXPECT_EQ(countryDataPath("ES", "/p/"), "/p/paises/ES.dat");
}

TEST(CountryDataFile, LinesBecomeEntriesWithTurnedNamesAndPopulation)
{
    CountryData data;
    // The MAXPOBGENERAL line sets the maximum and is no entry, so the entries start at Coruña. A
    // name with exactly one comma is turned round. Population is the fourth field, trimmed before
    // conversion; a missing field or a text such as abc counts as 0.
    data.readText("MAXPOBGENERAL\t3255944\r\n"
                  "Coruña, A\tCoruña, A\tGalicia\t 246056 \r\n"
                  "Getafe\tMadrid\tMadrid\n"
                  "\n"
                  "Rozas, Las, de Madrid\tMadrid\tMadrid\t95000\n"
                  "Tiny\tSoria\tCastilla y León\tabc\n");
    EXPECT_EQ(data.maximumPopulation(), 3255944);
    const QVector<CountryEntry>& e = data.entries();
    ASSERT_EQ(e.size(), 5); // the blank line is an entry too; the final line end is not
    EXPECT_EQ(e[0].locality, "A Coruña");
    EXPECT_EQ(e[0].province, "A Coruña");
    EXPECT_EQ(e[0].region, "Galicia");
    EXPECT_EQ(e[0].population, 246056);
    EXPECT_EQ(e[1].locality, "Getafe");
    EXPECT_EQ(e[1].population, 0); // only three fields
    EXPECT_TRUE(e[2].locality.isEmpty() && e[2].province.isEmpty() && e[2].region.isEmpty());
    EXPECT_EQ(e[3].locality, "Rozas, Las, de Madrid"); // two commas: unchanged
    EXPECT_EQ(e[4].population, 0);

    // A second read replaces the earlier entries. The maximum drops to 0 because it comes from the
    // header line and is not worked out from the populations 1 and 2.
    data.readText("A\tB\tC\t1\rD\tE\tF\t2\r"); // old Mac line ends
    ASSERT_EQ(data.entries().size(), 2);
    EXPECT_EQ(data.entries()[1].locality, "D");
    EXPECT_EQ(data.maximumPopulation(), 0);
}

// Latitude and longitude follow the population; lines without them, or with coordinates that
// are not numbers on the globe, read as before and have none.
TEST(CountryDataFile, CoordinatesAfterThePopulation)
{
    const struct
    {
        const char* line;
        bool located;
        double latitude, longitude;
        qint32 population;
    } cases[] = {
        {"Madrid\tMadrid\tMadrid\t3255944\t40.416775\t-3.703790", true, 40.416775, -3.703790, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944\t 40.5 \t-3.7\r", true, 40.5, -3.7, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944", false, 0, 0, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944\t40.4", false, 0, 0, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944\tnorth\t-3.7", false, 0, 0, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944\t91\t-3.7", false, 0, 0, 3255944},
        {"Madrid\tMadrid\tMadrid\t3255944\t40.4\t-181", false, 0, 0, 3255944},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CountryData data;
        data.readText(QString::fromUtf8(c.line) + QLatin1Char('\n'));
        ASSERT_EQ(data.entries().size(), 1);
        const CountryEntry& e = data.entries().first();
        EXPECT_EQ(e.region, "Madrid");
        EXPECT_EQ(e.population, c.population);
        EXPECT_EQ(e.located, c.located);
        EXPECT_DOUBLE_EQ(e.latitude, c.latitude);
        EXPECT_DOUBLE_EQ(e.longitude, c.longitude);
    }
}

TEST(CountryDataFile, MissingFileKeepsTheLoadedData)
{
    phv_test::TemporaryProgramHome home;
    CountryData data;
    data.readText("A\tB\tC\t1\n");
    EXPECT_FALSE(data.readFile(home.path("paises/none.dat")));
    EXPECT_EQ(data.entries().size(), 1);
}

TEST(CountryDataFile, LooseDataFilesMoveIntoTheDataFolder)
{
    phv_test::TemporaryProgramHome home;
    home.write("paises/ES.dat", "old\told\told\n");
    home.write("ES.dat", "new\tnew\tnew\n");
    home.write("FR.dat", "x"); // 1 byte: left alone
    home.write("XX.dat", "not a country of the list\n");
    // The move overwrites a file already in the folder, so the loose copy of ES wins. The count is
    // 1 because the two other files stay where they were.
    EXPECT_EQ(moveCountryDataFiles(home.path()), 1);
    EXPECT_EQ(home.read("paises/ES.dat"), "new\tnew\tnew\n");
    EXPECT_FALSE(QFileInfo::exists(home.path("ES.dat")));
    EXPECT_TRUE(QFileInfo::exists(home.path("FR.dat")));
    EXPECT_FALSE(QFileInfo::exists(home.path("paises/FR.dat")));
    EXPECT_TRUE(QFileInfo::exists(home.path("XX.dat")));
}

TEST(LoadCountry, MissingOrEmptyDataFileReportsTheCodeAndKeepsTheOldCountry)
{
    phv_test::TemporaryProgramHome home;
    home.write("paises/ES.dat", "Getafe\tMadrid\tMadrid\t180000\n");
    home.write("paises/FR.dat", "");
    home.write("paises/IT.dat", "A\tB\tC\n"); // 6 bytes: too small to be a country
    QStringList shown;
    phv::UserDialogs dialogs{true};
    dialogs.setTraceSink([&](const QString& line) { shown << line; });

    LocationChoices choices;
    STRconfig config;
    ASSERT_TRUE(choices.loadCountry("SPAIN (ES)", config, dialogs, home.path()));
    for (const QString& choice :
         {QString("FRANCE (FR)"), QString("ITALY (IT)"), QString("GERMANY (DE)"), QString("BROKEN (../ES)")}) {
        shown.clear();
        EXPECT_FALSE(choices.loadCountry(choice, config, dialogs, home.path())) << qPrintable(choice);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().contains("Error: Código de País no soportado: " + codeOfChoice(choice)))
            << qPrintable(shown.first());
    }
    EXPECT_EQ(choices.items(LocationLevel::Region), (QStringList{"- TODAS -", "Madrid"}));
    ASSERT_EQ(choices.data().entries().size(), 1);
    EXPECT_EQ(choices.data().entries().first().locality, "Getafe");
}
