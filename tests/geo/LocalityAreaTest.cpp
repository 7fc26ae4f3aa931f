/*
 * Checks how a locality becomes a search circle: its centre comes from the end of a tab-separated
 * data line and its radius from the population. The first two tests use fixed values. The last one
 * runs the shipped country files through both the point parser and CountryData and compares them
 * line by line, so a change of the column layout shows up here.
 */
#include "geo/LocalityArea.h"

#include "core/CountryData.h"

#include "support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(LocalityArea, RadiusGrowsWithTheSquareRootOfThePopulationFromTwoKm)
{
    const struct
    {
        qint64 population;
        double km;
    } cases[] = {{-5, 2.0}, {0, 2.0}, {25000, 2.0}, {50000, 2.821}, {200000, 5.642}, {3300000, 22.917}};
    // The figures fit a circle with 2000 people per square kilometre, sqrt(population / (2000 *
    // pi)), and a floor of 2 km: 25000 gives 1.995 and is raised to 2, while going from 50000 to
    // 200000, four times the people, doubles the radius.
    for (const auto& c : cases)
        EXPECT_NEAR(phv::geo::localityRadiusKm(c.population), c.km, 0.001) << c.population;
    const phv::geo::Area area = phv::geo::localityArea({40.4168, -3.7038}, 3300000);
    EXPECT_EQ(area.kind(), phv::geo::Area::Kind::Circle);
    EXPECT_TRUE(area.contains({40.4168 + 0.2, -3.7038})) << "22 km north";
    EXPECT_FALSE(area.contains({40.4168 + 0.21, -3.7038})) << "23.4 km north";
}

TEST(LocalityArea, CoordinatesComeFromTheTwoLastFieldsOfADataLine)
{
    phv::geo::GeoPoint p;
    ASSERT_TRUE(phv::geo::localityPoint(QStringLiteral("Abla\tAlmería\tAndalusia\t1480\t37.142450\t-2.778080"), &p));
    EXPECT_DOUBLE_EQ(p.lat, 37.14245);
    EXPECT_DOUBLE_EQ(p.lng, -2.77808);
    // Refused in turn: no coordinates, a latitude that is no number, a latitude beyond 90, and
    // only one coordinate.
    for (const char* line : {"Abla\tAlmería\tAndalusia\t1480", "Abla\tAlmería\tAndalusia\t1480\tx\t-2.7",
                             "Abla\tAlmería\tAndalusia\t1480\t95.0\t-2.7", "Abla\tAlmería\tAndalusia\t1480\t37.1"})
        EXPECT_FALSE(phv::geo::localityPoint(QString::fromUtf8(line), &p)) << line;
}

// The shipped files carry coordinates on every line, and the program's reader of four fields
// still takes the population from the fourth.
TEST(LocalityArea, ShippedCountryDataHasCoordinatesTheFourFieldReaderSkips)
{
    const QDir folder(QStringLiteral(PHV_SOURCE_DIR "/data/paises"));
    const QStringList files = folder.entryList({QStringLiteral("*.dat")});
    // Without a fixed count, a wrong folder would give an empty list and a loop that checks
    // nothing.
    ASSERT_EQ(files.size(), 18);
    for (const QString& name : files) {
        const QString path = folder.filePath(name);
        CountryData data;
        ASSERT_TRUE(data.readFile(path));
        // Dropping empty pieces and the header makes lines[i] match entries()[i], and i + 2 the
        // line's number in the file.
        QStringList lines = QString::fromUtf8(phv_test::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_TRUE(lines.takeFirst().startsWith(QStringLiteral("MAXPOBGENERAL\t")));
        ASSERT_EQ(data.entries().size(), lines.size()) << name.toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(QLatin1Char('\t'));
            ASSERT_EQ(fields.size(), 6) << name.toStdString() << " line " << i + 2;
            EXPECT_EQ(data.entries()[i].population, fields[3].toInt()) << name.toStdString() << " line " << i + 2;
            phv::geo::GeoPoint p;
            EXPECT_TRUE(phv::geo::localityPoint(lines[i], &p)) << name.toStdString() << " line " << i + 2;
            EXPECT_EQ(fields[4].section(QLatin1Char('.'), 1).size(), 6);
        }
    }
    // Madrid lies where it should.
    CountryData spain;
    ASSERT_TRUE(spain.readFile(folder.filePath(QStringLiteral("ES.dat"))));
    const QStringList lines =
        QString::fromUtf8(phv_test::readFile(folder.filePath(QStringLiteral("ES.dat")))).split('\n');
    bool found = false;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("Madrid\tMadrid\t")))
            continue;
        phv::geo::GeoPoint p;
        ASSERT_TRUE(phv::geo::localityPoint(line, &p));
        EXPECT_NEAR(p.lat, 40.4165, 0.05);
        EXPECT_NEAR(p.lng, -3.7026, 0.05);
        found = true;
    }
    EXPECT_TRUE(found);
}
