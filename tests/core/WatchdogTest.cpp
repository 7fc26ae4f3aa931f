#include "core/Watchdog.h"
#include "support/TestFiles.h"
#include "tools/phvcentinela/Sentinel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace {

const QString Watchdog = QStringLiteral(PHV_DIST_DIR "/phvcentinela.dat");

// The condition is asked before the clock, so one that already holds succeeds at once and one met
// during the last sleep still counts. processEvents lets Qt objects such as QProcess take in what
// happened meanwhile.
bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
    return true;
}

void writeExecutable(const phv_test::TemporaryProgramHome& home, const QString& name, const QByteArray& script)
{
    home.write(name, script);
    QFile(home.path(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// ReadWrite opens the file without emptying it, so the heartbeat text stays and its time alone
// moves back.
void age(const QString& path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

int startsRecorded(const phv_test::TemporaryProgramHome& home)
{
    return home.read("started.txt").count("autoinicio");
}

// Declared after the home in the tests, so it is destroyed first: QProcess kills a child still
// running when it is destroyed, before the folder goes.
struct WatchdogProcess
{
    QProcess process;
    explicit WatchdogProcess(const QString& staleSeconds)
    {
        // A copy of the test's environment as it is now, plus the shortened period; what is set
        // later does not reach the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PLACEHARVEST_WATCHDOG_STALE_SECONDS", staleSeconds);
        process.setProcessEnvironment(env);
        process.setProgram(Watchdog);
        process.start();
        EXPECT_TRUE(process.waitForStarted(5000));
    }
    bool running() { return process.state() == QProcess::Running; }
};

} // namespace

TEST(WatchdogProgram, RestartsTheProgramAfterItDiedDuringARunAndEndsAfterAnOrderlyEnd)
{
    ASSERT_TRUE(QFileInfo::exists(Watchdog));
    phv_test::TemporaryProgramHome home;
    // The fake program records its arguments and working folder.
    writeExecutable(home, "placeharvest", "#!/bin/sh\necho \"$@\" >> started.txt\npwd > cwd.txt\n");
    home.write("currentprj.txt", home.path().toUtf8() + "TempPRJ/20240101_000000/");
    home.write("$autoInicio", "1700000000");
    age(home.path("$autoInicio"), 30);

    WatchdogProcess watchdog("0.5");
    ASSERT_TRUE(waitFor([&] { return startsRecorded(home) >= 1; }, 15000)) << "the program was not restarted";
    EXPECT_EQ(home.read("started.txt").trimmed(), "autoinicio");
    // Canonical paths on both sides, because pwd may print the folder without a symbolic link or
    // final slash that home.path() has.
    EXPECT_EQ(QFileInfo(QString::fromUtf8(home.read("cwd.txt").trimmed())).canonicalFilePath(),
              QFileInfo(home.path()).canonicalFilePath());
    EXPECT_TRUE(watchdog.running());

    // A second watchdog for the same folder leaves at once.
    QProcess second;
    second.setProgram(Watchdog);
    second.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    // Still silent: it is still watching and restarts again (when it does so is the clock
    // table's business below).
    const int before = startsRecorded(home);
    EXPECT_TRUE(waitFor([&] { return startsRecorded(home) > before; }, 15000));

    // Orderly end: both files gone.
    QFile::remove(home.path("$autoInicio"));
    QFile::remove(home.path("currentprj.txt"));
    ASSERT_TRUE(watchdog.process.waitForFinished(10000));
    // A killed or crashed watchdog would end as well; the exit status tells its own leaving from
    // that.
    EXPECT_EQ(watchdog.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watchdog.process.exitCode(), 0);
}

TEST(WatchdogProgram, LeavesAtOnceWithNothingToWatch)
{
    phv_test::TemporaryProgramHome home;
    WatchdogProcess nothingToWatch("0.3"); // neither file: nothing to do
    EXPECT_TRUE(nothingToWatch.process.waitForFinished(10000));
    EXPECT_EQ(nothingToWatch.process.exitCode(), 0);
}

// A watchdog ended (or crashed) between creating its lock and writing its process id into it
// leaves an empty lock behind that nobody holds: the next watchdog takes it over.
TEST(WatchdogProgram, TakesOverALockLeftWithoutAHolder)
{
    phv_test::TemporaryProgramHome home;
    home.write("$autoInicio", phv::watchdog::heartbeatText().toUtf8());
    home.write("phvcentinela.lock", QByteArray());

    WatchdogProcess watchdog("60");
    EXPECT_FALSE(watchdog.process.waitForFinished(2500)) << "left at once: exit code " << watchdog.process.exitCode();
    QLockFile lock(home.path("phvcentinela.lock"));
    qint64 pid = 0;
    QString host, application;
    EXPECT_TRUE(lock.getLockInfo(&pid, &host, &application));
    EXPECT_EQ(pid, watchdog.process.processId());

    QFile::remove(home.path("$autoInicio")); // orderly end
    EXPECT_TRUE(watchdog.process.waitForFinished(10000));
}

// The watchdog's judgement, on a clock the test moves: no real time passes, so a slow
// machine can neither fake a silence nor hide one. Each step moves the clock, then maybe
// rewrites the heartbeat (a new file time, in any direction of the wall clock), then looks.
TEST(WatchdogWindow, RestartsOnlyAfterASilenceLongerThanTheStalePeriod)
{
    struct Step
    {
        qint64 advanceMs;
        bool beat;
        int restarts; // after the look
    };
    struct Case
    {
        const char* name;
        bool project;
        std::vector<Step> steps;
    };
    // Traced with the period of 1000 ms. Silent row: at 1000 the silence equals the period and
    // nothing happens, at 1001 it is longer and the first restart comes; that restart begins a new
    // period, so 2001 is quiet and 2002 brings the second. Beat row: the beat at 900 moves the
    // start, so 1800 is just 900 ms of silence, while 2000 is 1100 and restarts.
    const Case cases[] = {
        {"a fresh heartbeat is alive",
         true,
         {{0, true, 0}, {900, true, 0}, {900, true, 0}, {900, true, 0}, {900, true, 0}}},
        {"silent: restarted once the period is over, the new copy gets a whole period",
         true,
         {{0, false, 0}, {1000, false, 0}, {1, false, 1}, {1000, false, 1}, {1, false, 2}}},
        {"a beat in the period starts it again",
         true,
         {{0, false, 0}, {900, true, 0}, {900, false, 0}, {200, false, 1}}},
        {"no current project: never restarted",
         false,
         {{0, false, 0}, {5000, false, 0}, {5000, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phv_test::TemporaryProgramHome home;
        writeExecutable(home, "placeharvest", "#!/bin/sh\necho \"$@\" >> started.txt\n");
        if (c.project)
            home.write("currentprj.txt", "TempPRJ/20240101_000000/");
        home.write("$autoInicio", "1700000000");
        // The wall clock an hour behind and going back: only the change of the file time counts.
        QDateTime fileTime = QDateTime::currentDateTime().addSecs(-3600);
        qint64 now = 0;
        // The sentinel reads now through a reference, so adding to it is all it takes to let time
        // pass; now is declared first and so outlives it.
        Sentinel sentinel(home.path(), 1.0, nullptr, [&now] { return now; });
        for (const Step& step : c.steps) {
            now += step.advanceMs;
            if (step.beat) {
                // One second back from the last beat, so the time differs from the one before
                // although it runs backwards.
                fileTime = fileTime.addSecs(-1);
                QFile file(home.path("$autoInicio"));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
            }
            sentinel.check();
            EXPECT_EQ(sentinel.restarts(), step.restarts) << "at " << now << " ms";
        }
    }
}

TEST(WatchdogControl, StartRunsTheProgramFoldersWatchdog)
{
    phv_test::TemporaryProgramHome home;
    EXPECT_FALSE(phv::watchdog::start(home.path()));
    // The brackets make an empty argument list visible as [], and the relative file name shows
    // that the script ran in the program folder.
    writeExecutable(home, "phvcentinela.dat", "#!/bin/sh\necho \"[$*]\" > watchdog-ran.txt\n");
    ASSERT_TRUE(phv::watchdog::start(home.path()));
    EXPECT_TRUE(waitFor([&] { return home.read("watchdog-ran.txt") == "[]\n"; }, 10000));

    ASSERT_TRUE(phv::watchdog::writeHeartbeat(home.path()));
    const QDateTime local = QDateTime::currentDateTime();
    // The heartbeat counts local wall time as if it were UTC: one hour ahead of UTC it is 3600
    // above the epoch seconds. The margin of 2 allows for the second changing between writing and
    // comparing.
    const qint64 expected = local.toSecsSinceEpoch() + local.offsetFromUtc();
    EXPECT_NEAR(home.read("$autoInicio").toLongLong(), expected, 2);
    EXPECT_FALSE(home.read("$autoInicio").endsWith('\n'));
    phv::watchdog::removeHeartbeat(home.path());
    EXPECT_FALSE(QFileInfo::exists(home.path("$autoInicio")));
}

TEST(WatchdogControl, EndsOnlyTheProgramFoldersWatchdog)
{
    phv_test::TemporaryProgramHome home;
    QTemporaryDir elsewhere;
    // Two copies of one program under the watchdog's name, one of them outside the program folder.
    ASSERT_TRUE(QFile::copy("/bin/sleep", home.path("phvcentinela.dat")));
    ASSERT_TRUE(QFile::copy("/bin/sleep", elsewhere.filePath("phvcentinela.dat")));
    for (const QString& path : {home.path("phvcentinela.dat"), elsewhere.filePath("phvcentinela.dat")})
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QProcess ours;
    QProcess other;
    ours.start(home.path("phvcentinela.dat"), {"60"});
    other.start(elsewhere.filePath("phvcentinela.dat"), {"60"});
    ASSERT_TRUE(ours.waitForStarted(5000));
    ASSERT_TRUE(other.waitForStarted(5000));

    // Both processes have the same file name, so the full path has to tell them apart.
    EXPECT_EQ(phv::watchdog::processesRunning(home.path("phvcentinela.dat")), QList<qint64>{ours.processId()});
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(home.path()), 1);
    EXPECT_TRUE(ours.waitForFinished(5000));
    EXPECT_EQ(other.state(), QProcess::Running);
    // Gives a signal sent by mistake 300 ms to take effect.
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(home.path()), 0);

    other.kill();
    other.waitForFinished(5000);
}

// One watchdog program beside the executable serves every program folder without a copy of
// its own: ending the watchdogs of one folder leaves the other folder's running. One is known
// by its working folder (where the program starts it), the other by the folder lock it holds.
TEST(WatchdogControl, EndsOnlyTheWatchdogOfItsFolderAmongThoseOfASharedCopy)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir elsewhere;
    const QString folders[] = {first.path() + '/', second.path() + '/'};
    QProcess watchdogs[2];
    for (int i = 0; i < 2; ++i) {
        phv_test::writeFile(folders[i] + "$autoInicio", phv::watchdog::heartbeatText().toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PLACEHARVEST_HOME", folders[i]);
        watchdogs[i].setProcessEnvironment(env);
        watchdogs[i].setWorkingDirectory(i == 0 ? folders[i] : elsewhere.path());
        watchdogs[i].start(Watchdog, QStringList());
        ASSERT_TRUE(watchdogs[i].waitForStarted(5000));
    }
    const auto lockHolder = [](const QString& folder) {
        QLockFile lock(folder + "phvcentinela.lock");
        qint64 pid = 0;
        QString host, application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    };
    ASSERT_TRUE(waitFor([&] { return lockHolder(folders[1]) == watchdogs[1].processId(); }, 10000));

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(phv::watchdog::endRunningWatchdogs(folders[i], Watchdog), 1);
        EXPECT_TRUE(watchdogs[i].waitForFinished(5000));
        if (i == 0) {
            EXPECT_EQ(watchdogs[1].state(), QProcess::Running);
        }
    }
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(folders[0], Watchdog), 0);
}

TEST(WatchdogControl, AWatchdogStartedAfterEndingTheOldOneKeepsRunning)
{
    phv_test::TemporaryProgramHome home;
    ASSERT_TRUE(QFile::copy(Watchdog, home.path("phvcentinela.dat")));
    home.write("$autoInicio", phv::watchdog::heartbeatText().toUtf8());
    const QString program = home.path("phvcentinela.dat");

    ASSERT_TRUE(phv::watchdog::start(home.path()));
    ASSERT_TRUE(waitFor([&] { return phv::watchdog::processesRunning(program).size() == 1; }, 10000));
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(home.path()), 1);
    EXPECT_TRUE(phv::watchdog::processesRunning(program).isEmpty());

    // The ended watchdog may have left its lock behind, even an empty one when it was ended
    // between creating and filling it; the fresh one must not take it for a live one:
    // it holds the lock itself (its process id is in it), past the point where it would leave.
    ASSERT_TRUE(phv::watchdog::start(home.path()));
    // One scan only: a watchdog that leaves at once is gone by a second one.
    QList<qint64> running;
    ASSERT_TRUE(waitFor([&] { return (running = phv::watchdog::processesRunning(program)).size() == 1; }, 10000));
    const qint64 fresh = running.constFirst();
    const auto lockHolder = [&] {
        QLockFile lock(home.path("phvcentinela.lock"));
        qint64 pid = 0;
        QString host, application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    };
    EXPECT_TRUE(waitFor([&] { return lockHolder() == fresh; }, 10000)) << "lock held by " << lockHolder();
    EXPECT_EQ(phv::watchdog::processesRunning(program), QList<qint64>{fresh});

    QFile::remove(home.path("$autoInicio")); // orderly end: it leaves by itself
    EXPECT_TRUE(waitFor([&] { return phv::watchdog::processesRunning(program).isEmpty(); }, 10000));
}

TEST(WatchdogProgram, EndsAHungCopyOfTheProgramBeforeRestarting)
{
    phv_test::TemporaryProgramHome home;
    QTemporaryDir elsewhere;
    // A program that no longer beats, and one of the same name outside the program folder.
    ASSERT_TRUE(QFile::copy("/bin/sleep", home.path("placeharvest")));
    ASSERT_TRUE(QFile::copy("/bin/sleep", elsewhere.filePath("placeharvest")));
    for (const QString& path : {home.path("placeharvest"), elsewhere.filePath("placeharvest")})
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess hung;
    QProcess other;
    hung.start(home.path("placeharvest"), {"60"});
    other.start(elsewhere.filePath("placeharvest"), {"60"});
    ASSERT_TRUE(hung.waitForStarted(5000) && other.waitForStarted(5000));
    home.write("currentprj.txt", "TempPRJ/20240101_000000/");
    home.write("$autoInicio", "1700000000");
    age(home.path("$autoInicio"), 30);

    WatchdogProcess watchdog("0.5");
    // sleep would run for 60 seconds, so an end within 15 has to come from the watchdog. The
    // restarted copy gets autoinicio, which sleep does not accept as a time, and ends by itself.
    EXPECT_TRUE(hung.waitForFinished(15000));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_TRUE(waitFor([&] { return home.read("LOGS/phvcentinela.log").contains("hung"); }, 10000));

    QFile::remove(home.path("$autoInicio"));
    QFile::remove(home.path("currentprj.txt"));
    EXPECT_TRUE(watchdog.process.waitForFinished(10000));
    other.kill();
    other.waitForFinished(5000);
}
