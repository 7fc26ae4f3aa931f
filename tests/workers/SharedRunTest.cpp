// Runs with several browsers, end to end: "placeharvest --batch ... --workers N" as a process
// against the local map site, with real worker processes and a real queue (the project's SQLite
// file, or a PostgreSQL server started for the test). Whatever the number of workers, crashes
// and stops, the project must hold what a single-browser run stores, in the same order.
#include "SharedRunData.h"
#include "search/run/PlaceWebsites.h"
#include "queue/PostgresServer.h"

#include "project/files/DuplicateKeys.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>

using namespace phv::runtest;

namespace {

class SharedRun : public SharedRunHome
{
protected:
    BatchResult runShared(int workers, bool continueRun = false, const QString& queue = {}) const
    {
        auto process = home->startProgram(sharedArguments(workers, continueRun, queue));
        return RunHome::finish(*process, {}, 300000);
    }

    // The single-browser run of the same settings and keywords: what every shared run must store.
    std::vector<PlaceRecord> singleBrowserRecords() const
    {
        const BatchResult result = home->run(false);
        EXPECT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        return readProject(result.projectFolder());
    }

    // The project holds the single-browser run's places in its order, rows from 0, each key once.
    static void expectSameProject(const QString& projectFolder, const std::vector<PlaceRecord>& expected)
    {
        const std::vector<PlaceRecord> records = readProject(projectFolder);
        ASSERT_EQ(records.size(), expected.size());
        for (size_t row = 0; row < records.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(records[row].name, expected[row].name);
            EXPECT_EQ(records[row].address, expected[row].address);
            EXPECT_EQ(records[row].phone, expected[row].phone);
            EXPECT_EQ(records[row].latitude, expected[row].latitude);
            EXPECT_EQ(records[row].rowNumber, int(row));
        }
        for (const auto& [name, count] : countByName(records))
            EXPECT_EQ(count, 1) << name.toStdString();
        QStringList expectedKeys;
        for (const PlaceRecord& record : expected)
            expectedKeys.append(QString::number(DuplicateKeys::keyFor(record.name, record.address)));
        EXPECT_EQ(readKeyLines(projectFolder).value_or(QStringList{}), expectedKeys);
    }
};

} // namespace

TEST_F(SharedRun, ThreeWorkersStoreWhatOneBrowserStoresInItsOrder)
{
    const std::vector<PlaceRecord> expected = singleBrowserRecords();
    ASSERT_EQ(expected.size(), 20u); // every place once, the repeated ones in their first search

    const BatchResult result = runShared(3);
    ASSERT_FALSE(result.crashed) << result.errors.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    ASSERT_TRUE(result.lines.last().startsWith(QStringLiteral("project: ")));
    // Every job done once, the work shared by more than one worker.
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("progress: jobs done 6, leased 0, waiting 0")).isEmpty());
    QSet<QString> workersWithJobs;
    for (const QString& line : result.lines)
        if (line.contains(QRegularExpression(QStringLiteral("^worker \\d: job \\d done"))))
            workersWithJobs.insert(line.section(QLatin1Char(':'), 0, 0));
    EXPECT_GE(workersWithJobs.size(), 2) << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("place: row ")).size(), 20);
    expectSameProject(result.projectFolder(), expected);
    // Standard output carries the run's own lines only: Qt's diagnostics of the coordinator and
    // of its workers (the browser engine's start-up report among them) stay off it.
    const QRegularExpression ownLine(QStringLiteral(
        "^(progress: .+|place: row \\d+: .+|run: .+|project: .+|worker \\d+: (started \\(pid \\d+\\)|job \\d+: .+ -> "
        ".+|job \\d+ done: \\d+ places|no jobs left; \\d+ done here|ended \\(\\d+\\)))$"));
    for (const QString& line : result.lines)
        EXPECT_TRUE(ownLine.match(line).hasMatch()) << line.toStdString();
}

// With e-mails the crawler's answer completes a place after the search stored it: the queue gets
// each place once complete, straight from the worker's memory, in the one-browser order.
TEST(SharedRunWithEmails, ThePlacesCarryTheAddressesTheCrawlerFound)
{
    PlaceWebsites sites;
    ASSERT_TRUE(sites.ok());
    nlohmann::json data = twoByThreeData();
    sites.pointAt(data);
    STRconfig config = quickOptions();
    config.email = 1;
    RunHome home(data, config, {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(addValencia(home.path()));
    auto process = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                      QStringLiteral("2")});
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const std::vector<PlaceRecord> records = readProject(result.projectFolder());
    QStringList names;
    for (const PlaceRecord& record : records) {
        names << record.name;
        EXPECT_TRUE(record.email.contains(QStringLiteral("reservas@"))) << record.name.toStdString();
        EXPECT_TRUE(record.email.contains(QStringLiteral("info@"))) << record.name.toStdString();
    }
    EXPECT_EQ(names, twoByThreeNames());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("workers"))) << "no worker made a project of its own";
}

// The place id and the status go through the queue (SQLite and PostgreSQL) to the project.
TEST(SharedRunIdentity, TwoWorkersStoreTheSiteIdsAndStatuses)
{
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString postgres = server->newDatabase(&error);
    ASSERT_FALSE(postgres.isEmpty()) << error.toStdString();
    for (const QString& queue : {QString(), postgres}) {
        SCOPED_TRACE(queue.isEmpty() ? "SQLite" : "PostgreSQL");
        RunHome home(lifecycleData(), quickOptions(), {QStringLiteral("panaderias")});
        ASSERT_TRUE(home.ok());
        QStringList arguments = {QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                 QStringLiteral("2")};
        if (!queue.isEmpty())
            arguments << QStringLiteral("--queue") << queue;
        auto process = home.startProgram(arguments);
        const BatchResult result = RunHome::finish(*process, {}, 300000);
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        const std::vector<PlaceRecord> records = readProject(result.projectFolder());
        EXPECT_EQ(records.size(), home.site().data().places().size());
        EXPECT_EQ(identityMismatches(records, home.site().data()), QStringList());
    }
}

TEST_F(SharedRun, AWorkerKilledMidJobLosesNothingAndItsJobIsDoneByAnother)
{
    const std::vector<PlaceRecord> expected = singleBrowserRecords();
    // Slow enough that the worker is still in its first job when it is killed.
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression(QStringLiteral("^worker 1: job \\d+: "))).size() > 0;
    })) << lines.join('\n').toStdString();
    const qint64 pid = workerPid(lines, QStringLiteral("1"));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);

    const BatchResult result = RunHome::finish(*process, lines, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("worker 1: ended abnormally")).isEmpty());
    expectSameProject(result.projectFolder(), expected);
}

TEST_F(SharedRun, AStoppedCoordinatorGivesTheJobsBackAndContinuesToTheSameProject)
{
    const std::vector<PlaceRecord> expected = singleBrowserRecords();
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression(QStringLiteral("^worker \\d: job \\d+ done"))).size() > 0;
    })) << lines.join('\n').toStdString();
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGTERM), 0);
    const BatchResult stopped = RunHome::finish(*process, lines, 120000);
    ASSERT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString() << stopped.errors.toStdString();
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The workers ended in order, giving back what they held.
    EXPECT_TRUE(stopped.linesStartingWith(QStringLiteral("worker 1: ended abnormally")).isEmpty());
    EXPECT_TRUE(stopped.linesStartingWith(QStringLiteral("worker 2: ended abnormally")).isEmpty());
    EXPECT_FALSE(stopped.lines.filter(QRegularExpression(QStringLiteral("^progress: .*leased 0,"))).isEmpty());
    EXPECT_LT(readProject(folder).size(), expected.size());

    const BatchResult continued = runShared(2, true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    expectSameProject(folder, expected);
}

TEST_F(SharedRun, TwoMachinesOnOnePostgresqlQueueFinishOneRunTogether)
{
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString queue = server->newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();
    const std::vector<PlaceRecord> expected = singleBrowserRecords();

    // The second machine: a program folder of its own that reaches the same site.
    RunHome other(twoByThreeData(), STRconfig{}, {});
    ASSERT_TRUE(other.ok());
    QFile::remove(other.path() + QStringLiteral("endpoints.json"));
    ASSERT_TRUE(
        QFile::copy(home->path() + QStringLiteral("endpoints.json"), other.path() + QStringLiteral("endpoints.json")));

    auto coordinator = home->startProgram(sharedArguments(1, false, queue), 0.1);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*coordinator, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression(QStringLiteral("^worker 1: job \\d+: "))).size() > 0;
    })) << lines.join('\n').toStdString();
    auto joining = other.startProgram({QStringLiteral("--worker"), QStringLiteral("--queue"), queue,
                                       QStringLiteral("--workers"), QStringLiteral("2")},
                                      0.1);
    const BatchResult joined = RunHome::finish(*joining, {}, 300000);
    const BatchResult result = RunHome::finish(*coordinator, lines, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    ASSERT_EQ(joined.exitCode, 0) << joined.lines.join('\n').toStdString() << joined.errors.toStdString();
    EXPECT_FALSE(joined.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: job \\d+ done"))).isEmpty())
        << joined.lines.join('\n').toStdString();
    expectSameProject(result.projectFolder(), expected);
}
