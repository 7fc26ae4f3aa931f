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

namespace {

// A lock file is created empty and its holder writes its process id just after. One still
// without a readable holder a moment later was left by a watchdog ended (or crashed) in
// between: nobody holds it, and with no stale time it would keep every later watchdog out.
bool takeLock(QLockFile& lock, const QString& path)
{
    if (lock.tryLock(0))
        return true;
    const auto holderUnknown = [&] {
        qint64 pid = 0;
        QString host, application;
        return QFileInfo::exists(path) && !lock.getLockInfo(&pid, &host, &application);
    };
    QElapsedTimer clock;
    clock.start();
    while (holderUnknown()) {
        if (clock.elapsed() >= 1000) {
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
