#include "core/Watchdog.h"

#include "common/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace phv::watchdog {

QString executableName()
{
    return QStringLiteral("phvcentinela.dat");
}

QString heartbeatFileName()
{
    return QStringLiteral("$autoInicio");
}

QString currentProjectFileName()
{
    return QStringLiteral("currentprj.txt");
}

// Adding the UTC offset turns the epoch count into local wall-clock seconds: midnight UTC on
// 1970-01-01 in a zone one hour ahead gives "3600".
QString heartbeatText(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    return QString::number(local.toSecsSinceEpoch() + local.offsetFromUtc());
}

bool writeHeartbeat(const QString& programFolder)
{
    // The folder is joined to the name without a separator, so programFolder must end with one.
    return phv::writeFileAtomically(programFolder + heartbeatFileName(), heartbeatText().toUtf8());
}

void removeHeartbeat(const QString& programFolder)
{
    QFile::remove(programFolder + heartbeatFileName());
}

bool start(const QString& programFolder)
{
    QString program = programFolder + executableName();
    // The fallback is used just when the program folder has no such file; one that exists there
    // but is not executable makes start return false.
    if (!QFileInfo::exists(program))
        program = phv::helperProgramPath(executableName());
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, {}, programFolder);
}

namespace {

// Empty when the link cannot be read, for example because the process has ended; that never equals
// a non-empty canonical path.
QString runningExecutable(const QString& pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    // A program file replaced or deleted while running is still the same program.
    const QString deleted = QStringLiteral(" (deleted)");
    // Linux appends this suffix to the link target once the file is unlinked.
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

// Compares the path as well as the id, since the system may give a freed id to another program.
bool stillRunning(qint64 pid, const QString& canonicalPath)
{
    return runningExecutable(QString::number(pid)) == canonicalPath;
}

} // namespace

QList<qint64> processesRunning(const QString& executablePath)
{
    QList<qint64> found;
    // /proc links hold resolved paths, so symbolic links in the argument must be resolved before
    // comparing. A missing file resolves to an empty path and yields no processes.
    const QString canonical = QFileInfo(executablePath).canonicalFilePath();
    if (canonical.isEmpty())
        return found;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        if (runningExecutable(entry) == canonical)
            found << pid;
    }
    return found;
}

namespace {

// A request to terminate, then a forced end for any still running after graceMs; waits until
// they are gone (at most graceMs more).
void endProcesses(const QList<qint64>& pids, const QString& canonical, int graceMs)
{
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGTERM);

    auto waitUntilGone = [&](int limitMs) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool any = false;
            for (qint64 pid : pids)
                any = any || stillRunning(pid, canonical);
            if (!any || clock.elapsed() >= limitMs)
                return !any;
            QThread::msleep(20);
        }
    };
    if (!waitUntilGone(graceMs)) {
        for (qint64 pid : pids) {
            if (stillRunning(pid, canonical))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        waitUntilGone(graceMs);
    }
}

// The watchdog holding the folder's "phvcentinela.lock" (QLockFile's first line is its
// process id); 0 when none.
qint64 lockHolder(const QString& programFolder)
{
    QFile lock(programFolder + QStringLiteral("phvcentinela.lock"));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

// A watchdog watches the folder it was started in (start() makes it its working folder) or
// the one whose lock it holds.
bool watchesFolder(qint64 pid, const QString& programFolder)
{
    const QString folder = QFileInfo(programFolder).canonicalFilePath();
    const QString workingFolder = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
    return (!folder.isEmpty() && workingFolder == folder) || lockHolder(programFolder) == pid;
}

} // namespace

int endProcessesRunning(const QString& executablePath, int graceMs)
{
    const QList<qint64> pids = processesRunning(executablePath);
    endProcesses(pids, QFileInfo(executablePath).canonicalFilePath(), graceMs);
    return pids.size();
}

int endRunningWatchdogs(const QString& programFolder, const QString& sharedExecutable)
{
    const QString own = QFileInfo(programFolder + executableName()).canonicalFilePath();
    const QString shared = QFileInfo(sharedExecutable).canonicalFilePath();
    int ended = 0;
    // The program folder's own copy watches this folder only.
    if (!own.isEmpty() && own != shared)
        ended += endProcessesRunning(own);
    // The copy beside the executable serves every program folder: only the one watching this.
    if (!shared.isEmpty()) {
        QList<qint64> ours;
        for (qint64 pid : processesRunning(shared)) {
            if (watchesFolder(pid, programFolder))
                ours << pid;
        }
        endProcesses(ours, shared, 1000);
        ended += int(ours.size());
    }
    return ended;
}

} // namespace phv::watchdog
