// A farm on a stock PostgreSQL: three machines of 20 workers each (the coordinator's own pool and
// two "--worker --workers 20" supervisors, each machine with a program folder of its own) share
// one PostgreSQL server that allows 40 connections, each machine through its own PgBouncer in
// transaction mode. The run ends with the places of a one-browser run in its order, the server
// never holds more connections than the poolers give it, and a restart of the server during a
// run is ridden out as without a pooler.
#include "SharedRunData.h"
#include "queue/PgBouncerServer.h"
#include "queue/PostgresServer.h"
#include "support/ProgramEnvironment.h"
#include "support/RealParts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace phv::runtest;

namespace {

constexpr int kMachines = 3;
// Also the number of "started" lines expected from each machine's output.
constexpr int kWorkersPerMachine = 20;
constexpr int kPoolSize = 8; // server connections per machine
// Fewer than the 60 workers, but more than the 3 x 8 = 24 connections the poolers may open
// together, which leaves 16 for the test's own queries and the server's reserve.
constexpr int kServerConnections = 40;

// A file that cannot be opened reads as empty text.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The server and the poolers live for the whole suite; the database, the folders of the other
// machines and the supervisors are new for each test. A test calls startFarm(), follows the
// coordinator to its end with RunHome::finish() and then calls expectSupervisorsDone(), since the
// supervisors end only with the run.
class Farm : public SharedRunHome
{
protected:
    static void SetUpTestSuite()
    {
        // Nothing is reported here: SetUp() makes the same checks and names the missing package
        // for each test.
        if (phv_test::PostgresServer::binaryFolder().isEmpty() || !phv_test::PgBouncerServer::installed())
            return;
        server = std::make_unique<phv_test::PostgresServer>();
        server->setServerSettings({QStringLiteral("max_connections=%1").arg(kServerConnections)});
        // A null server together with setUpError is how SetUp() learns of the failure.
        if (!server->start(&setUpError)) {
            server.reset();
            return;
        }
        for (int i = 0; i < kMachines; ++i) {
            poolers.push_back(std::make_unique<phv_test::PgBouncerServer>());
            if (!poolers.back()->start(server->port(), kPoolSize, &setUpError)) {
                // The poolers already started are dropped as well, before the server they connect
                // to.
                poolers.clear();
                server.reset();
                return;
            }
        }
    }
    static void TearDownTestSuite()
    {
        // The poolers go first because they hold connections to the server.
        poolers.clear();
        server.reset();
    }

    void SetUp() override
    {
        SharedRunHome::SetUp();
        // The packages are checked before the server pointer, so a missing package is reported as
        // such and not as a failed start.
        if (phv_test::PostgresServer::binaryFolder().isEmpty())
            PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
        if (!phv_test::PgBouncerServer::installed())
            PHV_MISSING_PART("pgbouncer is missing (scripts/setup installs the pgbouncer package)");
        ASSERT_TRUE(server && poolers.size() == kMachines) << setUpError.toStdString();
        qputenv("PGPASSWORD", phv_test::PostgresServer::password().toUtf8());
        QString error;
        // A database of its own keeps the jobs of one test out of the other's run and out of its
        // final query. Only the name is kept, because the programs connect through the poolers'
        // addresses.
        database = server->newDatabase(&error).section(QLatin1Char('/'), -1);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        // The coordinator uses `home`, so only machines 2 and 3 get a folder here; machines[i]
        // belongs to poolers[i + 1].
        for (int i = 1; i < kMachines; ++i) {
            machines.push_back(std::make_unique<RunHome>(twoByThreeData(), STRconfig{}, QStringList{}));
            ASSERT_TRUE(machines.back()->ok());
            // QFile::copy fails when the target exists, so the old file is removed first.
            QFile::remove(machines.back()->path() + QStringLiteral("endpoints.json"));
            ASSERT_TRUE(QFile::copy(home->path() + QStringLiteral("endpoints.json"),
                                    machines.back()->path() + QStringLiteral("endpoints.json")));
        }
    }

    // Asks the server directly, not through a pooler, and counts the client connections of all
    // databases, including the one that asks.
    int serverConnections()
    {
        QString error;
        return server
            ->queryValue(QStringLiteral("postgres"),
                         QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'"),
                         &error)
            .toInt();
    }

    // The supervisors of the other machines, joining the coordinator's run through their own
    // poolers; their output goes to files, read once they end.
    void startSupervisors()
    {
        for (size_t i = 0; i < machines.size(); ++i) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment env = phv_test::programEnvironment(machines[i]->path(), 0.1);
            // Makes Qt WebEngine run without Chromium's sandbox, which refuses to start as root.
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
            process->setProcessEnvironment(env);
            process->setWorkingDirectory(machines[i]->path());
            process->setStandardOutputFile(machines[i]->path() + QStringLiteral("supervisor.out"));
            process->setStandardErrorFile(machines[i]->path() + QStringLiteral("supervisor.err"));
            process->start(QStringLiteral(PHV_DIST_DIR "/placeharvest"),
                           {QStringLiteral("--worker"), QStringLiteral("--queue"), poolers[i + 1]->address(database),
                            QStringLiteral("--workers"), QString::number(kWorkersPerMachine)});
            // A failure here leaves only this function: startFarm() still returns the coordinator,
            // and the supervisors that did not start are missing from the list.
            ASSERT_TRUE(process->waitForStarted(10000));
            supervisors.push_back(std::move(process));
        }
    }

    // The coordinator (machine 1) started; once its workers have started, the other machines.
    std::unique_ptr<QProcess> startFarm(QStringList& lines)
    {
        auto coordinator =
            home->startProgram(sharedArguments(kWorkersPerMachine, false, poolers[0]->address(database)), 0.1);
        // EXPECT instead of ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(RunHome::readUntil(*coordinator, lines, [](const QStringList& so) {
            return !so.filter(QRegularExpression(QStringLiteral("^worker \\d+: started"))).isEmpty();
        })) << lines.join('\n').toStdString();
        startSupervisors();
        return coordinator;
    }

    // Every supervisor ended by itself with 0, each of its workers started and none ending badly.
    void expectSupervisorsDone()
    {
        // supervisors[i] runs in machines[i], so one index finds both the process and its output
        // files.
        for (size_t i = 0; i < supervisors.size(); ++i) {
            ASSERT_TRUE(supervisors[i]->waitForFinished(120000));
            const QString out = fileText(machines[i]->path() + QStringLiteral("supervisor.out"));
            const QString all = out + QStringLiteral("\n--- stderr ---\n") +
                                fileText(machines[i]->path() + QStringLiteral("supervisor.err"));
            EXPECT_EQ(supervisors[i]->exitCode(), 0) << all.toStdString();
            // An exact count: a worker that never started fails it, and so does one that was
            // started twice.
            EXPECT_EQ(out.count(QRegularExpression(QStringLiteral("(^|\\n)worker \\d+: started"))), kWorkersPerMachine)
                << all.toStdString();
            // "ended abnormally" and any exit code that begins with 1 to 9 are bad endings; "ended
            // (0)" passes.
            EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("worker \\d+: ended (abnormally|\\([1-9])"))))
                << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("too many clients"))) << all.toStdString();
        }
    }

    static QString outputOf(const BatchResult& result)
    {
        return result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    }

    static inline std::unique_ptr<phv_test::PostgresServer> server;
    static inline std::vector<std::unique_ptr<phv_test::PgBouncerServer>> poolers;
    static inline QString setUpError;
    std::vector<std::unique_ptr<RunHome>> machines;
    // Declared after `machines` and so destroyed before it: the processes are gone before the
    // folders they work in.
    std::vector<std::unique_ptr<QProcess>> supervisors;
    QString database;
};

} // namespace

TEST_F(Farm, SixtyWorkersOnThreeMachinesFinishARunOnAServerOfFortyConnections)
{
    QStringList lines;
    auto coordinator = startFarm(lines);
    // Stays 0 if no sample was ever taken or answered, which the check for more than 0 below
    // catches; without it the upper limit would pass unmeasured.
    int most = 0;
    QElapsedTimer sampled;
    sampled.start();
    RunHome::readUntil(
        *coordinator, lines,
        [&](const QStringList&) {
            // The condition serves as a timer, at most two samples a second, and never ends the
            // wait itself.
            if (sampled.elapsed() >= 500) {
                most = std::max(most, serverConnections());
                sampled.restart();
            }
            return false;
        },
        300000);
    const BatchResult result = RunHome::finish(*coordinator, lines, 10000);
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_FALSE(result.crashed) << outputOf(result).toStdString();
    ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
    expectSupervisorsDone();
    // The coordinator prints the lines of its own workers only; those of the other 40 are in the
    // supervisors' files.
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d+: started"))).size(),
              kWorkersPerMachine);
    EXPECT_EQ(projectNames(result.projectFolder()), twoByThreeNames()) << outputOf(result).toStdString();
    // The poolers' connections and the test's own sample, however many workers.
    EXPECT_GT(most, 0);
    // 3 x 8 + 1 = 25, well under the server's 40. A worker that went past its pooler could push
    // the count above this.
    EXPECT_LE(most, kMachines * kPoolSize + 1);
}

TEST_F(Farm, ARestartOfTheServerDuringTheRunIsRiddenOut)
{
    QStringList lines;
    auto coordinator = startFarm(lines);
    // One finished job shows that the run is working through the pooler, so the restart falls in
    // the middle of it and not in its start.
    ASSERT_TRUE(RunHome::readUntil(*coordinator, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker \\d+: job \\d+ done"))).isEmpty();
    })) << lines.join('\n').toStdString();
    QString error;
    // Only the server goes down. The poolers and all program processes stay up, so the workers
    // meet the outage through their poolers.
    ASSERT_TRUE(server->stopNow(&error)) << error.toStdString();
    ASSERT_TRUE(server->startAgain(&error)) << error.toStdString();
    const BatchResult result = RunHome::finish(*coordinator, lines, 300000);
    ASSERT_FALSE(result.crashed) << outputOf(result).toStdString();
    ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
    expectSupervisorsDone();
    // Through the pooler as without it: said once with its reason, and once when it is back.
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^run: .*cannot be reached: .+"))).size(), 1)
        << outputOf(result).toStdString();
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^run: .*reachable again"))).size(), 1)
        << outputOf(result).toStdString();
    // Covers the coordinator's workers; expectSupervisorsDone() has checked those of the other
    // machines.
    EXPECT_TRUE(
        result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d+: ended (abnormally|\\([1-9])"))).isEmpty())
        << outputOf(result).toStdString();
    // The same places in the same order as without the outage, so no job was lost or stored twice.
    EXPECT_EQ(projectNames(result.projectFolder()), twoByThreeNames()) << outputOf(result).toStdString();
    // The outage must not be charged to the jobs as failed leases. SUM over no rows is null, which
    // COALESCE turns into 0.
    EXPECT_EQ(server->queryValue(database, QStringLiteral("SELECT COALESCE(SUM(failed_leases), 0) FROM jobs"), &error)
                  .toInt(),
              0)
        << error.toStdString();
}
