#pragma once
// The memory of a process and everything below it (a browser's zygotes and renderers included),
// from /proc/PID/smaps_rollup: private pages (Private_Clean + Private_Dirty) and the
// proportional share of every page (Pss). For the benchmarks.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

namespace phv::testing {

struct TreeMemory
{
    long privateKb = 0;
    long pssKb = 0;
    int processes = 0;
};

// The fields of every process's /proc/PID/stat after its name ("state ppid ..."), by pid.
inline QMap<qint64, QList<QByteArray>> processStats()
{
    QMap<qint64, QList<QByteArray>> stats;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            stats.insert(pid, fields);
    }
    return stats;
}

// Every process's parent, read once.
inline QMap<qint64, qint64> parentTable()
{
    QMap<qint64, qint64> parents;
    const auto stats = processStats();
    for (auto it = stats.cbegin(); it != stats.cend(); ++it)
        parents.insert(it.key(), it->at(1).toLongLong());
    return parents;
}

inline QList<qint64> processTree(const QMap<qint64, qint64>& parents, qint64 root)
{
    QList<qint64> found{root};
    for (int i = 0; i < found.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == found.at(i))
                found.append(it.key());
    return found;
}

inline TreeMemory processMemory(qint64 pid)
{
    TreeMemory memory;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    memory.processes = 1;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const long kb = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
        if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
            memory.privateKb += kb;
        else if (line.startsWith("Pss:"))
            memory.pssKb += kb;
    }
    return memory;
}

inline TreeMemory treeMemory(const QMap<qint64, qint64>& parents, qint64 root)
{
    TreeMemory sum;
    for (qint64 pid : processTree(parents, root)) {
        const TreeMemory one = processMemory(pid);
        sum.privateKb += one.privateKb;
        sum.pssKb += one.pssKb;
        sum.processes += one.processes;
    }
    return sum;
}

} // namespace phv::testing
