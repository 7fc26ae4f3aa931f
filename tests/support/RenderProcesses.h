#pragma once
// The engine's render processes below a process (our program, or the test itself), found
// through /proc, so that a test can end them the way a crash or a killed helper would.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <signal.h>
#include <sys/types.h>

namespace phv::testing {

inline qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

inline bool descendsFrom(qint64 pid, qint64 ancestor)
{
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        pid = parentOf(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

inline QByteArray commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Render processes that descend from `ancestor`. The engine forks them from its zygote
// without a new command line, so a zygote's child counts too.
inline QList<qint64> renderProcesses(qint64 ancestor)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray command = commandLine(pid);
        const bool renderer = command.contains("--type=renderer") ||
                              (command.contains("--type=zygote") && commandLine(parentOf(pid)).contains("--type=zygote"));
        if (renderer && descendsFrom(pid, ancestor))
            found.append(pid);
    }
    return found;
}

// Sends `signal` to every render process below `ancestor`; the number of processes hit.
inline int signalRenderProcesses(qint64 ancestor, int signal = SIGKILL)
{
    int hit = 0;
    for (qint64 pid : renderProcesses(ancestor))
        hit += ::kill(pid_t(pid), signal) == 0 ? 1 : 0;
    return hit;
}

} // namespace phv::testing
