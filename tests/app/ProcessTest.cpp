// The built program as a process: one instance per program folder, the heartbeat, and the
// orderly end on SIGTERM and SIGINT.

#include "AppTestSupport.h"
#include "core/Watchdog.h"
#include "support/ProgramEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace {

QString programPath()
{
    return QStringLiteral(PHV_DIST_DIR "/placeharvest");
}

void startProgram(QProcess& process, const QString& home, const QStringList& arguments = {})
{
    process.setProgram(programPath());
    process.setArguments(arguments);
    process.setProcessEnvironment(phv_test::programEnvironment(home));
    process.setWorkingDirectory(home);
    process.start();
    process.waitForStarted(10000);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the running program has written its first heartbeat and opened its trace.
bool waitUntilUp(QProcess& process, const QString& home)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (process.state() != QProcess::Running)
            return false;
        if (QFile::exists(home + QStringLiteral("$autoInicio")) && QFile::exists(home + QStringLiteral("LOGS")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::Running) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The build's watchdog working in `home` (the window starts it there); 0 when none.
qint64 watchdogOf(const QString& home)
{
    const QString folder = QFileInfo(home).canonicalFilePath();
    for (const qint64 pid : phv::watchdog::processesRunning(QStringLiteral(PHV_DIST_DIR "/phvcentinela.dat"))) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)) == folder)
            return pid;
    }
    return 0;
}

bool waitForWatchdog(const QString& home)
{
    QElapsedTimer timer;
    timer.start();
    while (watchdogOf(home) == 0 && timer.elapsed() < 30000)
        QThread::msleep(50);
    return watchdogOf(home) != 0;
}

} // namespace

TEST(ProgramProcessTest, SecondCopyIsRefusedAndHeartbeatKeepsBeating)
{
    ASSERT_TRUE(QFile::exists(programPath()));
    phv::test::TemporaryProgramFolder folder;
    const QString home = folder.path();
    QProcess first;
    startProgram(first, home);
    ASSERT_TRUE(waitUntilUp(first, home)) << first.readAllStandardError().constData();
    QFile current(home + QStringLiteral("currentprj.txt"));
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.write("TempPRJ/x/");
    current.close();
    const QByteArray firstBeat = readAll(home + QStringLiteral("$autoInicio"));

    QProcess second;
    startProgram(second, home);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("Placeharvest is already running"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("currentprj.txt")));

    // The heartbeat is the local time in seconds and is rewritten every second.
    QElapsedTimer timer;
    timer.start();
    QByteArray beat = firstBeat;
    while (beat == firstBeat && timer.elapsed() < 5000) {
        QThread::msleep(100);
        const QByteArray now = readAll(home + QStringLiteral("$autoInicio"));
        if (!now.isEmpty())
            beat = now;
    }
    EXPECT_GT(beat.toLongLong(), firstBeat.toLongLong());
    EXPECT_LE(beat.toLongLong() - firstBeat.toLongLong(), 5);

    // "autoinicio" skips the single-instance check.
    QProcess autostart;
    startProgram(autostart, home, {QStringLiteral("autoinicio")});
    EXPECT_FALSE(autostart.waitForFinished(3000));
    EXPECT_EQ(autostart.state(), QProcess::Running);
    stop(autostart);
    stop(first);
}

TEST(ProgramProcessTest, TerminationSignalsEndInOrder)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        phv::test::TemporaryProgramFolder folder;
        const QString home = folder.path();
        QProcess program;
        startProgram(program, home);
        ASSERT_TRUE(waitUntilUp(program, home)) << program.readAllStandardError().constData();
        QFile current(home + QStringLiteral("currentprj.txt"));
        ASSERT_TRUE(current.open(QIODevice::WriteOnly));
        current.write("TempPRJ/x/");
        current.close();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("$autoInicio")));
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("currentprj.txt")));
        const QByteArray saved = readAll(home + QStringLiteral("placeharvest.cfg"));
        const QList<QByteArray> lines = saved.split('\n');
        ASSERT_GE(lines.size(), 6);
        EXPECT_TRUE(saved.startsWith("PLACEHARVEST "));
        EXPECT_TRUE(saved.contains("\r\nVERSION:2.9p\r\n[Config]\r\n{"));
        EXPECT_TRUE(saved.contains("[PROYECTOINFO]\r\n{"));
        stop(program);
    }
}

// A window's start ends the watchdog of its own program folder only: the watchdog of a
// window in another folder keeps running.
TEST(ProgramProcessTest, AWindowInAnotherFolderLeavesThatFoldersWatchdogRunning)
{
    phv::test::TemporaryProgramFolder first;
    phv::test::TemporaryProgramFolder second;
    QProcess firstWindow;
    startProgram(firstWindow, first.path());
    ASSERT_TRUE(waitUntilUp(firstWindow, first.path())) << firstWindow.readAllStandardError().constData();
    ASSERT_TRUE(waitForWatchdog(first.path()));
    const qint64 firstWatchdog = watchdogOf(first.path());

    QProcess secondWindow;
    startProgram(secondWindow, second.path());
    ASSERT_TRUE(waitUntilUp(secondWindow, second.path())) << secondWindow.readAllStandardError().constData();
    ASSERT_TRUE(waitForWatchdog(second.path()));
    EXPECT_EQ(watchdogOf(first.path()), firstWatchdog);
    EXPECT_NE(watchdogOf(second.path()), firstWatchdog);

    // An orderly end removes the heartbeat: each watchdog leaves by itself.
    for (QProcess* window : {&firstWindow, &secondWindow}) {
        window->terminate();
        EXPECT_TRUE(window->waitForFinished(20000));
    }
    QElapsedTimer timer;
    timer.start();
    while ((watchdogOf(first.path()) != 0 || watchdogOf(second.path()) != 0) && timer.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_EQ(watchdogOf(first.path()), 0);
    EXPECT_EQ(watchdogOf(second.path()), 0);
}
