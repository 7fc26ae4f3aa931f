#pragma once
// Whether a process of this machine still runs: a zombie (ended, not yet reaped by its parent)
// counts as ended.

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>

namespace phv::workers {

inline bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // no /proc: trust kill()
    // "PID (NAME) STATE ...": the name may hold spaces and parentheses, the state follows the last ")".
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end < 0 || end + 2 >= text.size() || text.at(end + 2) != 'Z';
}

} // namespace phv::workers
