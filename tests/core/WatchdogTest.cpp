#include "core/Watchdog.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <functional>

namespace {

const QString Watchdog = QStringLiteral(PHV_DIST_DIR "/phvcentinela.dat");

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

struct WatchdogProcess
{
    QProcess process;
    explicit WatchdogProcess(const QString& staleSeconds)
    {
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
    EXPECT_EQ(QFileInfo(QString::fromUtf8(home.read("cwd.txt").trimmed())).canonicalFilePath(),
              QFileInfo(home.path()).canonicalFilePath());
    EXPECT_TRUE(watchdog.running());

    // A second watchdog for the same folder leaves at once.
    QProcess second;
    second.setProgram(Watchdog);
    second.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);

    // While the heartbeat is fresh nothing is restarted (counted once a start already under
    // way has had time to record itself).
    int before = -1;
    QElapsedTimer beating;
    beating.start();
    while (beating.elapsed() < 3000) {
        home.write("$autoInicio", phv::watchdog::heartbeatText().toUtf8());
        if (before < 0 && beating.elapsed() > 1000)
            before = startsRecorded(home);
        QThread::msleep(100);
    }
    EXPECT_EQ(startsRecorded(home), before);

    // Silent again: it is still watching and restarts again.
    EXPECT_TRUE(waitFor([&] { return startsRecorded(home) > before; }, 15000));

    // Orderly end: both files gone.
    QFile::remove(home.path("$autoInicio"));
    QFile::remove(home.path("currentprj.txt"));
    ASSERT_TRUE(watchdog.process.waitForFinished(10000));
    EXPECT_EQ(watchdog.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watchdog.process.exitCode(), 0);
}

TEST(WatchdogProgram, NoRestartWithoutACurrentProject)
{
    phv_test::TemporaryProgramHome home;
    writeExecutable(home, "placeharvest", "#!/bin/sh\necho \"$@\" >> started.txt\n");
    home.write("$autoInicio", "1700000000");
    age(home.path("$autoInicio"), 30);

    WatchdogProcess watchdog("0.3");
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(startsRecorded(home), 0);
    EXPECT_TRUE(watchdog.running());
    QFile::remove(home.path("$autoInicio"));
    EXPECT_TRUE(watchdog.process.waitForFinished(10000));

    WatchdogProcess nothingToWatch("0.3"); // neither file: nothing to do
    EXPECT_TRUE(nothingToWatch.process.waitForFinished(10000));
}

TEST(WatchdogControl, StartRunsTheProgramFoldersWatchdog)
{
    phv_test::TemporaryProgramHome home;
    EXPECT_FALSE(phv::watchdog::start(home.path()));
    writeExecutable(home, "phvcentinela.dat", "#!/bin/sh\necho \"[$*]\" > watchdog-ran.txt\n");
    ASSERT_TRUE(phv::watchdog::start(home.path()));
    EXPECT_TRUE(waitFor([&] { return home.read("watchdog-ran.txt") == "[]\n"; }, 10000));

    ASSERT_TRUE(phv::watchdog::writeHeartbeat(home.path()));
    const QDateTime local = QDateTime::currentDateTime();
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

    EXPECT_EQ(phv::watchdog::processesRunning(home.path("phvcentinela.dat")), QList<qint64>{ours.processId()});
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(home.path()), 1);
    EXPECT_TRUE(ours.waitForFinished(5000));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(phv::watchdog::endRunningWatchdogs(home.path()), 0);

    other.kill();
    other.waitForFinished(5000);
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

    // The ended watchdog left its lock behind; the fresh one must not take it for a live one.
    ASSERT_TRUE(phv::watchdog::start(home.path()));
    ASSERT_TRUE(waitFor([&] { return phv::watchdog::processesRunning(program).size() == 1; }, 10000));
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(phv::watchdog::processesRunning(program).size(), 1);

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
    EXPECT_TRUE(hung.waitForFinished(15000));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_TRUE(waitFor([&] { return home.read("LOGS/phvcentinela.log").contains("hung"); }, 10000));

    QFile::remove(home.path("$autoInicio"));
    QFile::remove(home.path("currentprj.txt"));
    EXPECT_TRUE(watchdog.process.waitForFinished(10000));
    other.kill();
    other.waitForFinished(5000);
}

TEST(WatchdogProgram, AHeartbeatThatKeepsChangingIsAliveWhateverTheClockSays)
{
    phv_test::TemporaryProgramHome home;
    writeExecutable(home, "placeharvest", "#!/bin/sh\necho \"$@\" >> started.txt\n");
    home.write("currentprj.txt", "TempPRJ/20240101_000000/");
    home.write("$autoInicio", "1700000000");

    WatchdogProcess watchdog("0.5");
    // The wall clock moved an hour after each beat was written: the beats still change.
    QElapsedTimer beating;
    beating.start();
    for (int beat = 0; beating.elapsed() < 2500; ++beat) {
        home.write("$autoInicio", phv::watchdog::heartbeatText().toUtf8());
        QFile file(home.path("$autoInicio"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 + beat), QFileDevice::FileModificationTime);
        file.close();
        QThread::msleep(100);
    }
    EXPECT_EQ(startsRecorded(home), 0);
    QFile::remove(home.path("$autoInicio"));
    QFile::remove(home.path("currentprj.txt"));
    EXPECT_TRUE(watchdog.process.waitForFinished(10000));
}
