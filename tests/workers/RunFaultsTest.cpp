// A shared run against the faults of a farm, end to end ("placeharvest --batch ... --workers N"
// as a process, real worker processes, a real SQLite or PostgreSQL queue): the database going
// away, workers killed again and again, starts that must be refused, a second coordinator, and
// program folders that were never started before. Whatever happens, no place is lost or stored
// twice, and what could not be done is said and left to --continue.
#include "SharedRunData.h"
#include "queue/PostgresServer.h"
#include "support/RealParts.h"

#include "project/files/DuplicateKeys.h"
#include "project/files/ProjectDataFile.h"
#include "workers/ProcessAlive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <csignal>

using namespace phv::runtest;

namespace {

// An unreadable file gives "<missing>" while an empty one gives no bytes, so comparing two results
// also notices a file that vanished or appeared in between.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Both streams go into one text, so a failure message shows the whole run and a search for
// something that must not be printed covers the error output too.
QString outputOf(const BatchResult& result)
{
    return result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
}

// Each place once, its key once in hash.txt, every place of the data set there.
void expectEveryPlaceOnce(const QString& projectFolder, const QStringList& expected)
{
    // A set drops repeats: it has as many entries as the list exactly when no name occurs twice.
    // Comparing the sets then finds lost or foreign places but ignores order, so callers that need
    // the order compare projectNames themselves.
    const QStringList names = projectNames(projectFolder);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(", ").toStdString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()))
        << names.join(", ").toStdString();
    const std::optional<QStringList> keyLines = readKeyLines(projectFolder);
    // This leaves just the helper, before the empty optional would be read below; the calling test
    // goes on and is still marked as failed.
    ASSERT_TRUE(keyLines);
    EXPECT_EQ(keyLines->size(), expected.size());
    EXPECT_EQ(QSet<QString>(keyLines->begin(), keyLines->end()).size(), keyLines->size());
}

// The fixture of the runs that get disturbed. Undisturbed runs go through runToEnd. The others
// start the process themselves, read its output up to the moment of the fault, and hand those
// lines to RunHome::finish, so that the later checks cover the run from its beginning.
class RunFaults : public SharedRunHome
{
protected:
    BatchResult runToEnd(const QStringList& arguments, double waitScale = 0.02) const
    {
        auto process = home->startProgram(arguments, waitScale);
        return RunHome::finish(*process, {}, 400000);
    }

    // Reads the run's output until `done`, killing the worker of every search start that
    // `victim(job)` picks as the line appears. Returns the kills made.
    static int killWorkersOf(QProcess& process, QStringList& lines, const std::function<bool(int job)>& victim,
                             const std::function<bool(const QStringList&, int kills)>& done)
    {
        // The colon right after the job number keeps "job 3 done" lines out: a line such as
        // "worker 2: job 3: tapas -> Sevilla" matches, with worker 2 and job 3 captured.
        const QRegularExpression jobStart(QStringLiteral("^worker (\\d+): job (\\d+): .* -> "));
        // Kept across the calls of the lambda below, which is handed the whole output each time.
        // Without it every call would go through the old start lines again and signal processes
        // that are long gone.
        int seen = 0;
        int kills = 0;
        RunHome::readUntil(
            process, lines,
            [&](const QStringList& so) {
                for (; seen < so.size(); ++seen) {
                    const auto match = jobStart.match(so[seen]);
                    if (!match.hasMatch() || !victim(match.captured(2).toInt()))
                        continue;
                    // Worker numbers are used again after a restart, with a new pid. Looking just
                    // at the lines before this job start keeps a later process of the same number
                    // from being taken for the one that made the search.
                    const qint64 pid = workerPid(so.mid(0, seen), match.captured(1));
                    // The check for a positive pid matters: kill() takes 0 and negative numbers as
                    // process groups, and 0 would hit the test's own group. A kill is counted when
                    // the signal could be sent, so a pid that no longer exists adds nothing.
                    if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
                        ++kills;
                }
                // Asked after the new lines were worked through, so the count includes the kills
                // just made.
                return done(so, kills);
            },
            300000);
        // Returned also when the reading ran out of time, as the result of readUntil is not looked
        // at; a test that depends on the number has to check it.
        return kills;
    }
};

} // namespace

// The database of a PostgreSQL queue restarted or away for a while (the times of a real farm
// scaled by a tenth, its limit with them: 900 s -> 90 s), and away past the limit.
struct DatabaseFault
{
    // Becomes part of the test's name through the generator at the instantiation, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    int awayMs;       // between the server's stop and its start again
    int limitSeconds; // PLACEHARVEST_QUEUE_OUTAGE_SECONDS
    int exitCode;     // of the run the fault hits
};

// One server serves every fault of the suite, and each fault gets a database of its own on it, so
// the jobs of one run never show up in the checks of the next.
class DatabaseFaults : public RunFaults, public ::testing::WithParamInterface<DatabaseFault>
{
protected:
    // Just makes the object. The first test starts the server, after checking that its binaries
    // are there, so a machine without PostgreSQL is reported by the test itself.
    static void SetUpTestSuite() { server = std::make_unique<phv_test::PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<phv_test::PostgresServer> server;
    static inline bool started = false;
};

TEST_P(DatabaseFaults, TheRunRidesItOutAndEndsByItselfWithEveryPlaceOnceInOrder)
{
    const DatabaseFault& fault = GetParam();
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
    QString error;
    if (!started) {
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        started = true;
    }
    // Reached with the server running as well, for instance right after the first start, so
    // startAgain has to succeed in that state too.
    ASSERT_TRUE(server->startAgain(&error)) << error.toStdString();
    // Set before startProgram, because a process gets its environment when it starts. PGPASSWORD
    // is the variable PostgreSQL's client library reads the password from.
    qputenv("PGPASSWORD", phv_test::PostgresServer::password().toUtf8());
    qputenv("PLACEHARVEST_QUEUE_OUTAGE_SECONDS", QByteArray::number(fault.limitSeconds));
    const QString queue = server->newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();
    // The part after the last slash of the queue address is the database name, which the direct
    // query at the end of the test needs.
    const QString database = queue.section(QLatin1Char('/'), -1);

    auto process = home->startProgram(sharedArguments(2, false, queue), 0.1);
    QStringList lines;
    // The outage waits for the first finished job, so there are already stored places that the run
    // could lose or store a second time.
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker \\d: job \\d+ done"))).isEmpty();
    })) << lines.join('\n').toStdString();
    ASSERT_TRUE(server->stopNow(&error)) << error.toStdString();
    // The condition is never met, so this is a pause of awayMs that keeps reading the run's
    // output. A plain sleep would leave the lines in the pipe, where a full one can block the
    // process.
    RunHome::readUntil(
        *process, lines, [](const QStringList&) { return false; }, fault.awayMs);
    ASSERT_TRUE(server->startAgain(&error)) << error.toStdString();
    BatchResult result = RunHome::finish(*process, lines, 400000);
    ASSERT_FALSE(result.crashed) << outputOf(result).toStdString();
    ASSERT_EQ(result.exitCode, fault.exitCode) << outputOf(result).toStdString();
    // Said once with the driver's reason, not every second.
    const QStringList lost = result.lines.filter(QRegularExpression(QStringLiteral("^run: .*cannot be reached: .+")));
    // Exactly one line: none would mean the outage went unnoticed, more that it was repeated while
    // waiting.
    EXPECT_EQ(lost.size(), 1) << outputOf(result).toStdString();
    // Exit code 3 is a run that stopped before its end. The server is back by now, so the same
    // queue is continued, and `result` is replaced by the continued run for the checks after the
    // branch.
    if (fault.exitCode == 3) {
        EXPECT_FALSE(result.lines.filter(QStringLiteral("stayed unreachable")).isEmpty())
            << outputOf(result).toStdString();
        const QString folder = result.projectFolder();
        result = runToEnd(sharedArguments(2, true, queue), 0.02);
        ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
        EXPECT_EQ(result.projectFolder(), folder);
    } else {
        // Here the run outlived the outage by itself, so its return has to be announced, once.
        EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^run: .*reachable again"))).size(), 1)
            << outputOf(result).toStdString();
        // The workers waited for the queue instead of dying, and said so once at most.
        EXPECT_TRUE(result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: ended (abnormally|\\([1-9])")))
                        .isEmpty())
            << outputOf(result).toStdString();
        // At most one line per worker, not exactly one: a worker busy with a search during a short
        // outage may not need the queue until it is back.
        for (const QString& worker : {QStringLiteral("1"), QStringLiteral("2")})
            EXPECT_LE(
                result.lines.filter(QRegularExpression(QStringLiteral("^worker %1: .*cannot be reached").arg(worker)))
                    .size(),
                1)
                << outputOf(result).toStdString();
        // Qt prints this when a query is run on a closed connection; its absence shows that no
        // such query was tried during the outage.
        EXPECT_TRUE(result.lines.filter(QStringLiteral("database not open")).isEmpty())
            << outputOf(result).toStdString();
    }
    // Compares the lists themselves, so the order counts here, both after an outage ridden out and
    // after a continued run.
    EXPECT_EQ(projectNames(result.projectFolder()), twoByThreeNames()) << outputOf(result).toStdString();
    expectEveryPlaceOnce(result.projectFolder(), twoByThreeNames());
    // The time away was held against nobody: no lease counted as failed, nothing given up.
    EXPECT_EQ(server->queryValue(database, QStringLiteral("SELECT COALESCE(SUM(failed_leases), 0) FROM jobs"), &error)
                  .toInt(),
              0)
        << error.toStdString();
}

// The first three faults stay under their limit of 90 s: 0, 6 and 30 s away, where 6 s stands for
// a minute and 30 s for five. The last is away for 20 s with a limit of 10 s, so the run has to
// give up before the server returns, with exit code 3.
INSTANTIATE_TEST_SUITE_P(Outages, DatabaseFaults,
                         ::testing::Values(DatabaseFault{"Restart", 0, 90, 0}, DatabaseFault{"Away60s", 6000, 90, 0},
                                           DatabaseFault{"Away5min", 30000, 90, 0},
                                           DatabaseFault{"AwayPastTheLimit", 20000, 10, 3}),
                         [](const ::testing::TestParamInfo<DatabaseFault>& info) { return info.param.name; });

TEST_F(RunFaults, ASearchWhoseWorkerIsKilledThreeTimesIsNamedAndContinueTriesItAgain)
{
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    // Job 1 ("tapas -> Sevilla") kills whichever worker makes it.
    const int kills = killWorkersOf(
        *process, lines, [](int job) { return job == 1; }, [](const QStringList&, int kills) { return kills >= 3; });
    // The run gives job 1 up after its third lost worker, so fewer kills would leave the rest of
    // the test without its subject.
    ASSERT_EQ(kills, 3) << lines.join('\n').toStdString();
    const BatchResult result = RunHome::finish(*process, lines, 400000);
    // Exit code 4 tells a run that reached its end with a search given up from one that was
    // stopped, which ends with 3.
    ASSERT_EQ(result.exitCode, 4) << outputOf(result).toStdString();
    // Said by name in the last lines, before the project.
    const QStringList last = result.lines.mid(result.lines.size() - 4);
    EXPECT_TRUE(last.contains(QStringLiteral("given up: job 1: tapas -> Sevilla"))) << outputOf(result).toStdString();
    EXPECT_TRUE(last.last().startsWith(QStringLiteral("project: "))) << outputOf(result).toStdString();
    const QStringList before = projectNames(result.projectFolder());
    // The places of the search given up are missing, which gives the continued run something to
    // add.
    EXPECT_LT(before.size(), twoByThreeNames().size());

    const BatchResult continued = runToEnd(sharedArguments(2, true));
    ASSERT_EQ(continued.exitCode, 0) << outputOf(continued).toStdString();
    EXPECT_EQ(continued.projectFolder(), result.projectFolder());
    EXPECT_FALSE(continued.lines.filter(QStringLiteral("given up before are tried again")).isEmpty());
    const QStringList after = projectNames(continued.projectFolder());
    // Job 1 is made last this time and its places come after the rows already written. So just the
    // first rows are compared in order, and the whole project as a set.
    EXPECT_EQ(after.mid(0, before.size()), before) << "the rows written stay where they are";
    expectEveryPlaceOnce(continued.projectFolder(), twoByThreeNames());
    // The filter counts subfolders alone; a plain file in the folder does not fail the check.
    EXPECT_TRUE(QDir(home->path() + QStringLiteral("workers")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot))
        << "the killed workers' scratch folders are gone";
}

TEST_F(RunFaults, MoreDeathsThanRestartsStopTheRunAndContinueCompletesIt)
{
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    // Every search start costs its worker the process, until two lines say that a worker is not
    // started again, which for two workers leaves nobody to go on.
    killWorkersOf(
        *process, lines, [](int) { return true; },
        [](const QStringList& so, int) { return so.filter(QStringLiteral(": not started again")).size() >= 2; });
    const BatchResult result = RunHome::finish(*process, lines, 400000);
    ASSERT_EQ(result.exitCode, 3) << outputOf(result).toStdString();
    // Four starts are the first one and three restarts.
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^worker 1: started"))).size(), 4)
        << "three restarts per worker";
    EXPECT_FALSE(result.lines.filter(QStringLiteral("Every worker ended")).isEmpty()) << outputOf(result).toStdString();
    const QStringList before = projectNames(result.projectFolder());

    const BatchResult continued = runToEnd(sharedArguments(2, true));
    ASSERT_EQ(continued.exitCode, 0) << outputOf(continued).toStdString();
    const QStringList after = projectNames(continued.projectFolder());
    // `before` may be empty if no search got as far as storing; the comparison then holds by
    // itself and the next check carries the test.
    EXPECT_EQ(after.mid(0, before.size()), before);
    expectEveryPlaceOnce(continued.projectFolder(), twoByThreeNames());
}

// After a stopped run every refused start leaves the program folder as it was, so --continue
// still finds and finishes the stopped project.
TEST_F(RunFaults, RefusedStartsChangeNothingAndTheStoppedRunStillContinues)
{
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker \\d: job \\d+ done"))).isEmpty();
    })) << lines.join('\n').toStdString();
    // SIGTERM lets the coordinator stop in order, unlike SIGKILL: it ends with exit code 3 and
    // leaves a project that can be continued.
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGTERM), 0);
    const BatchResult stopped = RunHome::finish(*process, lines, 120000);
    ASSERT_EQ(stopped.exitCode, 3) << outputOf(stopped).toStdString();
    const QString folder = stopped.projectFolder();

    const QString otherKeywords = home->path() + QStringLiteral("other.txt");
    const QString emptyKeywords = home->path() + QStringLiteral("empty.txt");
    {
        // The block closes both files at its end, so what was written is on disk before a run
        // reads it. Opening the second one for writing is enough to create it empty.
        QFile other(otherKeywords);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("tapas\nramen\n") > 0);
        QFile empty(emptyKeywords);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Covers what a start could change: the list of projects (a new one adds an entry), the
    // settings, the current project, and the stopped project's data and key files. File names are
    // appended directly to the folder, which therefore has to end in a separator.
    const auto snapshot = [&] {
        return QStringList{
            QDir(home->path() + QStringLiteral("TempPRJ")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(','),
            QString::fromUtf8(fileBytes(home->path() + QStringLiteral("placeharvest.cfg"))),
            QString::fromUtf8(fileBytes(home->path() + QStringLiteral("currentprj.txt"))),
            QString::fromUtf8(fileBytes(folder + phv::datafile::fileName())),
            QString::fromUtf8(fileBytes(folder + QStringLiteral("hash.txt")))};
    };
    const QStringList before = snapshot();
    struct Refusal
    {
        QStringList arguments;
        QString said;
    };
    // Each start fails for a reason of its own: an unknown kind of address, a password inside the
    // address, a database that cannot be opened, a file without keywords, and keywords that differ
    // from those of the project to continue. In the second, %3A is the URL code of a colon, so the
    // password has to be noticed in its encoded form too.
    const QList<Refusal> refusals{
        {sharedArguments(2, true, QStringLiteral("mysql://harvest@db:3306/runs")), QStringLiteral("Unknown job queue address")},
        {sharedArguments(2, false, QStringLiteral("postgresql://harvest%3Ahunter2@127.0.0.1:5432/runs")),
         QStringLiteral("PGPASSWORD")},
        {sharedArguments(2, false, QStringLiteral("postgresql://nobody@127.0.0.1:1/none")),
         QStringLiteral("Cannot open the job queue")},
        {sharedArguments(2, false, {}, emptyKeywords), QStringLiteral("no keywords")},
        {sharedArguments(2, true, {}, otherKeywords), QStringLiteral("changed")},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(' ').toStdString());
        const BatchResult refused = runToEnd(refusal.arguments);
        // Exit code 2 means the start was refused, before any search was made.
        EXPECT_EQ(refused.exitCode, 2) << outputOf(refused).toStdString();
        EXPECT_TRUE(refused.errors.contains(refusal.said)) << outputOf(refused).toStdString();
        EXPECT_FALSE(outputOf(refused).contains(QStringLiteral("hunter2"))) << "a password is never shown";
        // Checked after each refusal, not once at the end, so the trace names the start that
        // changed something.
        EXPECT_EQ(snapshot(), before);
    }

    const BatchResult continued = runToEnd(sharedArguments(2, true));
    ASSERT_EQ(continued.exitCode, 0) << outputOf(continued).toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    EXPECT_EQ(projectNames(folder), twoByThreeNames());
}

TEST_F(RunFaults, ASecondCoordinatorOnTheSameProjectIsRefused)
{
    auto first = home->startProgram(sharedArguments(1, false, QStringLiteral("sqlite")), 0.1);
    QStringList lines;
    // Once worker 1 has a search, the first coordinator has its project and queue in use, so the
    // second start is sure to meet them.
    ASSERT_TRUE(RunHome::readUntil(*first, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker 1: job \\d+: "))).isEmpty();
    })) << lines.join('\n').toStdString();
    const QByteArray current = fileBytes(home->path() + QStringLiteral("currentprj.txt"));

    // Started with --continue, so that it aims at the project the first one is working on instead
    // of making a new one.
    const BatchResult second = runToEnd(sharedArguments(1, true, QStringLiteral("sqlite")));
    EXPECT_EQ(second.exitCode, 2) << outputOf(second).toStdString();
    // On the same program folder the folder's lock refuses it first; coordinators of other
    // machines meet the queue's claim of the run (JobQueueTest.OneCoordinatorHolds...).
    EXPECT_TRUE(second.errors.contains(QStringLiteral("is in use by another Placeharvest")) ||
                second.errors.contains(QStringLiteral("another coordinator")))
        << outputOf(second).toStdString();
    EXPECT_EQ(fileBytes(home->path() + QStringLiteral("currentprj.txt")), current);

    // The refusal must not disturb the first run either: it ends normally, with its places in
    // order.
    const BatchResult result = RunHome::finish(*first, lines, 400000);
    ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
    EXPECT_EQ(projectNames(result.projectFolder()), twoByThreeNames());
}

TEST_F(RunFaults, LocalWorkersEndWithTheirCoordinator)
{
    auto process = home->startProgram(sharedArguments(2), 0.1);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression(QStringLiteral("^worker \\d: job \\d+: "))).size() >= 2;
    })) << lines.join('\n').toStdString();
    // Taken before the coordinator is killed, from the lines already read; a worker whose start
    // was not among them fails the check for a positive pid below.
    const QList<qint64> workers{workerPid(lines, QStringLiteral("1")), workerPid(lines, QStringLiteral("2"))};
    // SIGKILL cannot be caught, so the coordinator gets no chance to stop its workers: they have
    // to notice by themselves that it is gone.
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGKILL), 0);
    process->waitForFinished(10000);
    for (qint64 pid : workers) {
        ASSERT_GT(pid, 0);
        // The workers are children of the coordinator, not of this test, so the test cannot wait
        // for them directly and asks again and again whether the pid still runs.
        EXPECT_TRUE(waitFor([pid] { return !phv::workers::processRuns(pid); }, 90000))
            << "worker " << pid << " lives on";
    }
    // The next start continues the project the killed coordinator left, and ends it.
    const BatchResult continued = runToEnd(sharedArguments(2, true));
    ASSERT_EQ(continued.exitCode, 0) << outputOf(continued).toStdString();
    EXPECT_EQ(projectNames(continued.projectFolder()), twoByThreeNames());
}

// A program folder never started before: the country file dropped into it, no country list.
// Every way of running prepares it the same way first, so the locality loop searches the
// chosen provinces instead of the keyword alone.
class FreshProgramFolder : public ::testing::Test
{
protected:
    // Takes the country list away and moves ES.dat from paises/ up into the program folder. The
    // second step is not tried if the first fails, and false tells the test that the folder is not
    // in the state it needs.
    static bool makeFresh(const RunHome& home)
    {
        return QFile::remove(home.path() + QStringLiteral("paises/countrylist.txt")) &&
               QFile::rename(home.path() + QStringLiteral("paises/ES.dat"), home.path() + QStringLiteral("ES.dat"));
    }
    // The reverse of makeFresh: the run itself has to have written the country list and moved
    // ES.dat into paises/, not copied it.
    static void expectPrepared(const RunHome& home)
    {
        EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("paises/countrylist.txt")));
        EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("paises/ES.dat")));
        EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("ES.dat")));
    }
    // "tapas" in Madrid and Sevilla, the loop on.
    static QStringList tapasNames() { return twoByThreeNames().mid(0, 8); }
};

TEST_F(FreshProgramFolder, ABatchRunLoopsOverTheLocalities)
{
    RunHome home(twoByThreeData(), quickOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(makeFresh(home));
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
    expectPrepared(home);
    // With the loop skipped there would be one search for the keyword alone; the eight places of
    // both provinces, in order, show that it ran.
    EXPECT_EQ(projectNames(result.projectFolder()), tapasNames()) << outputOf(result).toStdString();
}

TEST_F(FreshProgramFolder, ACoordinatorAndAWorkerOfAnotherMachineLoopOverTheLocalities)
{
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString queue = server->newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();

    RunHome home(twoByThreeData(), quickOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(makeFresh(home));
    // The other machine: its own fresh program folder, the same site.
    RunHome other(twoByThreeData(), STRconfig{}, {});
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(makeFresh(other));
    // QFile::copy does not overwrite, so the second folder's own file has to go first. With the
    // copied one both programs talk to the same site.
    QFile::remove(other.path() + QStringLiteral("endpoints.json"));
    ASSERT_TRUE(
        QFile::copy(home.path() + QStringLiteral("endpoints.json"), other.path() + QStringLiteral("endpoints.json")));

    auto coordinator = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                          QStringLiteral("1"), QStringLiteral("--queue"), queue},
                                         0.1);
    QStringList lines;
    // The line with the number of jobs shows that the run is set up, so the worker of the other
    // machine finds something to join.
    ASSERT_TRUE(RunHome::readUntil(*coordinator, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^run: \\d+ jobs"))).isEmpty();
    })) << lines.join('\n').toStdString();
    // One keyword in two provinces, Madrid and Sevilla, makes two jobs; a folder that was not
    // prepared would not give the loop its provinces.
    EXPECT_FALSE(lines.filter(QStringLiteral("run: 2 jobs")).isEmpty()) << "one job per province";
    // The worker gets nothing but the queue's address, no keywords and no project. The process
    // object is a temporary that lives until the end of this statement, long enough for finish to
    // wait for it.
    const BatchResult joined = RunHome::finish(
        *other.startProgram({QStringLiteral("--worker"), QStringLiteral("--queue"), queue}, 0.02), {}, 300000);
    const BatchResult result = RunHome::finish(*coordinator, lines, 300000);
    ASSERT_EQ(result.exitCode, 0) << outputOf(result).toStdString();
    ASSERT_EQ(joined.exitCode, 0) << outputOf(joined).toStdString();
    expectPrepared(home);
    expectPrepared(other);
    // The order has to hold whichever of the two machines made which search.
    EXPECT_EQ(projectNames(result.projectFolder()), tapasNames()) << outputOf(result).toStdString();
}
