// Runs with more browsers than the old limit of the command line, end to end: 36 workers over
// 36 searches whose places repeat from search to search, on the project's SQLite queue and on a
// real PostgreSQL; and "--workers auto" on a machine that pretends to have little free memory.
// Whatever the number of workers, the project holds what one browser stores, in its order.
#include "SharedRunData.h"
#include "queue/PostgresServer.h"
#include "support/RealParts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace phv::runtest;
using nlohmann::json;

namespace {

const QStringList kProvinces = {"Madrid", "Sevilla", "Valencia", "Bilbao",  "Zaragoza", "Murcia",
                                "Malaga", "Cordoba", "Granada",  "Toledo",  "Burgos",   "Leon",
                                "Cadiz",  "Huelva",  "Jaen",     "Almeria", "Soria",    "Teruel"};

std::string placeId(const char* keyword, int province, int n)
{
    return std::string(keyword) + "_" + std::to_string(province) + "_" + std::to_string(n);
}

QString placeName(const char* keyword, int province, int n)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(keyword), kProvinces.at(province)).arg(n);
}

// Two keywords times 18 provinces. A "tapas" search shows the first tapas place of the province
// before it too; a "vinos" search shows its province's second tapas place: each repeated place
// belongs to an earlier job, so whichever worker meets it first, one browser's order decides.
json manyJobsData()
{
    json places = json::array();
    json searches = json::array();
    for (const char* keyword : {"tapas", "vinos"}) {
        for (int p = 0; p < kProvinces.size(); ++p) {
            const std::string province = kProvinces.at(p).toStdString();
            for (int n = 1; n <= 2; ++n)
                places.push_back(place(placeId(keyword, p, n), placeName(keyword, p, n).toStdString(), province,
                                       province, "Region " + province, 0));
            json results = json::array({placeId(keyword, p, 1), placeId(keyword, p, 2)});
            if (std::string(keyword) == "tapas" && p > 0)
                results.push_back(placeId("tapas", p - 1, 1));
            if (std::string(keyword) == "vinos")
                results.insert(results.begin() + 1, placeId("tapas", p, 2));
            searches.push_back(
                {{"keyword", keyword}, {"near", kProvinces.at(p).toLower().toStdString()}, {"results", results}});
        }
    }
    return json{{"switches", {{"pageSize", 3}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", searches}};
}

// One browser's order: keyword by keyword, province by province, each place where it first shows.
QStringList manyJobsNames()
{
    QStringList names;
    for (const char* keyword : {"tapas", "vinos"})
        for (int p = 0; p < kProvinces.size(); ++p)
            names << placeName(keyword, p, 1) << placeName(keyword, p, 2);
    return names;
}

class ManyWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("PLACEHARVEST_LEASE_SECONDS", "20");
        home = std::make_unique<RunHome>(manyJobsData(), quickOptions(),
                                         QStringList{QStringLiteral("tapas"), QStringLiteral("vinos")});
        ASSERT_TRUE(home->ok());
        QFile data(home->path() + QStringLiteral("paises/ES.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        for (int p = 0; p < kProvinces.size(); ++p)
            data.write(QStringLiteral("%1\t%1\tRegion %1\t%2\n").arg(kProvinces.at(p)).arg(900000 - p).toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("PLACEHARVEST_LEASE_SECONDS");
        qunsetenv("PLACEHARVEST_MEMINFO");
    }

    BatchResult runShared(const QString& workers, const QString& queue = QStringLiteral("sqlite")) const
    {
        auto process = home->startProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--workers"),
                                           workers, QStringLiteral("--queue"), queue},
                                          0.02);
        return RunHome::finish(*process, {}, 280000);
    }

    static QSet<QString> workersWithJobs(const QStringList& lines)
    {
        QSet<QString> workers;
        for (const QString& line : lines)
            if (line.contains(QRegularExpression(QStringLiteral("^worker \\d+: job \\d+ done"))))
                workers.insert(line.section(QLatin1Char(':'), 0, 0));
        return workers;
    }

    // Every place once, in one browser's order, rows from 0, the key file in step.
    static void expectOneBrowserProject(const BatchResult& result)
    {
        ASSERT_FALSE(result.crashed) << result.errors.toStdString();
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        const std::vector<PlaceRecord> records = readProject(result.projectFolder());
        const QStringList expected = manyJobsNames();
        ASSERT_EQ(records.size(), size_t(expected.size())) << result.lines.join('\n').toStdString();
        for (size_t row = 0; row < records.size(); ++row) {
            EXPECT_EQ(records[row].name, expected.at(int(row))) << row;
            EXPECT_EQ(records[row].rowNumber, int(row));
        }
        EXPECT_EQ(readKeyLines(result.projectFolder()).value_or(QStringList{}).size(), expected.size());
    }

    std::unique_ptr<RunHome> home;
};

} // namespace

TEST_F(ManyWorkers, ThirtySixWorkersOnSqliteStoreOneBrowsersPlacesInItsOrder)
{
    const BatchResult result = runShared(QStringLiteral("36"));
    expectOneBrowserProject(result);
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("run: 36 jobs, 36 workers")).isEmpty())
        << result.lines.join('\n').toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("worker 36: started (pid ")).isEmpty());
    EXPECT_GE(workersWithJobs(result.lines).size(), 8) << result.lines.join('\n').toStdString();
}

TEST_F(ManyWorkers, ThirtySixWorkersOnPostgresqlStoreOneBrowsersPlacesInItsOrder)
{
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    if (server == nullptr)
        PHV_MISSING_PART(error.toStdString());
    const QString queue = server->newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();
    const BatchResult result = runShared(QStringLiteral("36"), queue);
    expectOneBrowserProject(result);
    EXPECT_GE(workersWithJobs(result.lines).size(), 8) << result.lines.join('\n').toStdString();
}

// 1.5 GB free of 4 GB: after the 1 GB kept free, room for two browsers.
TEST_F(ManyWorkers, AutoOnAMachineWithLittleFreeMemoryPicksFewerAndSaysWhy)
{
    const QString meminfo = home->path() + QStringLiteral("meminfo");
    QFile file(meminfo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MemTotal:        4194304 kB\nMemFree:          524288 kB\nMemAvailable:    1572864 kB\n");
    file.close();
    qputenv("PLACEHARVEST_MEMINFO", meminfo.toUtf8());

    const BatchResult result = runShared(QStringLiteral("auto"));
    const QStringList chosen = result.linesStartingWith(QStringLiteral("run: --workers auto: 2 workers ("));
    ASSERT_EQ(chosen.size(), 1) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(chosen.first().contains(QStringLiteral("1536 MB available, 1024 MB kept free")))
        << chosen.first().toStdString();
    EXPECT_TRUE(chosen.first().endsWith(QStringLiteral("limited by the memory"))) << chosen.first().toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("run: 36 jobs, 2 workers")).isEmpty());
    EXPECT_TRUE(result.linesStartingWith(QStringLiteral("worker 3:")).isEmpty());
    expectOneBrowserProject(result);
}
