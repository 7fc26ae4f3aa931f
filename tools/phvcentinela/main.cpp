// phvcentinela.dat: started by the main program without arguments; watches the program
// folder's heartbeat and restarts the program after it died during a run. One watchdog per
// program folder: a second one started while the first runs leaves at once.
#include "tools/phvcentinela/Sentinel.h"

#include "common/ProgramCommandLines.h"
#include "common/ProgramEnvironment.h"
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <optional>

namespace {

// An ended watchdog stays a zombie until its parent reaps it, and QLockFile takes a zombie's
// lock for a live one.
bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')'); // the state follows the command's name
    return end >= 0 && text.mid(end + 1).trimmed().startsWith('Z');
}

// A lock file is created empty and its holder writes its process id just after. One still
// without a readable holder a moment later was left by a watchdog ended (or crashed) in
// between, and one whose holder is a zombie is held by nobody either: with no stale time
// either would keep every later watchdog out.
bool takeLock(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(0))
        return true;
    const auto holder = [&]() -> std::optional<qint64> {
        qint64 pid = 0;
        QString host, application;
        if (!QFileInfo::exists(path) || lock.getLockInfo(&pid, &host, &application))
            return pid;
        return std::nullopt;
    };
    QElapsedTimer clock;
    clock.start();
    for (std::optional<qint64> pid = holder(); !pid || (*pid != 0 && isZombie(*pid)); pid = holder()) {
        if (pid || clock.elapsed() >= 1000) {
            QFile::remove(path);
            break;
        }
        QThread::msleep(50);
    }
    return lock.tryLock(0);
}

} // namespace

int main(int argc, char** argv)
{
    const phv::cli::ProgramSpec& spec = phv::cli::watchdogSpec();
    const int early = phv::cli::answerEarly(spec, phv::cli::parse(spec, phv::cli::argumentsOf(argc, argv)));
    if (early >= 0)
        return early;
    QCoreApplication app(argc, argv);
    const phv::ProgramEnvironment environment = phv::ProgramEnvironment::fromProcess();
    const QString folder = phv::programFolderFor(phv::executableFolder(), environment);

    const QString lockPath = folder + QStringLiteral("phvcentinela.lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    if (!takeLock(lock, lockPath))
        return 0;

    Sentinel sentinel(folder, Sentinel::configuredStaleSeconds(folder, environment.watchdogStaleSeconds));
    QObject::connect(&sentinel, &Sentinel::finished, &app, &QCoreApplication::quit);
    sentinel.start();
    return app.exec();
}
