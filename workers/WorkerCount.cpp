/*
 * Works out a worker count from the machine's memory and the run's size, together with a sentence
 * explaining it. readMachineMemory takes two figures from a meminfo text or gives an error, and
 * both outcomes have a place in WorkerLimits. chooseWorkerCount turns each known limit into a
 * count of browsers, takes the smallest and raises it to one if need be.
 */
#include "workers/WorkerCount.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

namespace phv::workers {

namespace {
// The colon is part of the match, so a longer field name with the same beginning is not taken.
// "MemTotal:  16384000 kB" is cut after the colon, trimmed and split at the space, giving
// 16384000. A matching line without a valid number is passed over and the search goes on.
std::optional<qint64> meminfoKb(const QByteArray& text, const QByteArray& field)
{
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(field + ':'))
            continue;
        bool ok = false;
        const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok && kb >= 0)
            return kb;
    }
    return std::nullopt;
}

QString mb(qint64 kb)
{
    return QStringLiteral("%1 MB").arg(kb / 1024);
}
} // namespace

std::optional<MachineMemory> readMachineMemory(const QString& meminfoFile, QString* error)
{
    QFile file(meminfoFile);
    // The error text is written on failure alone, and the pointer must not be null then.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read (%2)").arg(meminfoFile, file.errorString());
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    const auto total = meminfoKb(text, "MemTotal");
    const auto available = meminfoKb(text, "MemAvailable");
    if (!total || !available) {
        *error = QStringLiteral("%1 gives no MemTotal or MemAvailable").arg(meminfoFile);
        return std::nullopt;
    }
    return MachineMemory{*total, *available};
}

WorkerChoice chooseWorkerCount(const WorkerLimits& limits)
{
    WorkerChoice choice;
    // Without a memory figure the default of one worker stands, even when proxies and searches are
    // known.
    if (!limits.memory) {
        choice.reason =
            QStringLiteral("--workers auto: 1 worker, since the free memory is not known: ") + limits.memoryError;
        return choice;
    }
    // Each limit with its own words; the smallest decides.
    struct Limit
    {
        qint64 count;
        QString name;
        QString detail;
    };
    const MachineMemory& memory = *limits.memory;
    // The tenth takes over above 10 GB in total: a machine with 8 GB keeps 1 GB free, one with 32
    // GB about 3.2 GB.
    const qint64 marginKb = std::max(kLeastMarginKb, memory.totalKb / 10);
    // Less available than the margin counts as 0, not as a negative number. With 8 GB in total and
    // 4 GB available, 3145728 kB are left, and at 204800 kB a browser that is room for 15.
    const qint64 byMemory = std::max<qint64>(0, memory.availableKb - marginKb) / kBrowserFootprintKb;
    std::vector<Limit> all{{byMemory, QStringLiteral("the memory"),
                            QStringLiteral("%1 available, %2 kept free, about %3 a browser: room for %4")
                                .arg(mb(memory.availableKb), mb(marginKb), mb(kBrowserFootprintKb))
                                .arg(byMemory)}};
    // Zero proxies or searches means no such limit, so no entry is added; a count of 0 would win
    // the comparison below.
    if (limits.proxies > 0) {
        const int perProxy = std::max(1, limits.browsersPerProxy);
        all.push_back({limits.proxies * perProxy, QStringLiteral("the proxies"),
                       QStringLiteral("%1 x %2 browsers a proxy").arg(limits.proxies).arg(perProxy)});
    }
    if (limits.searches > 0)
        all.push_back(
            {limits.searches, QStringLiteral("the searches"), QStringLiteral("%1 in the run").arg(limits.searches)});
    // On a tie the first entry is named, so memory goes before proxies and proxies before
    // searches. The reference points into the vector, which must not grow after this.
    const Limit& least =
        *std::min_element(all.begin(), all.end(), [](const Limit& a, const Limit& b) { return a.count < b.count; });
    // The upper bound keeps the cast to int below from overflowing.
    const qint64 chosen = std::clamp<qint64>(least.count, 1, std::numeric_limits<int>::max());
    choice.workers = int(chosen);
    QStringList details;
    // Drops the first word, so "the memory" becomes "memory: ..."; a new limit's name needs its
    // article too.
    for (const Limit& limit : all)
        details << limit.name.section(u' ', 1) + QStringLiteral(": ") + limit.detail;
    // The closing words test the count before clamping: with room for 0 browsers the line says 1
    // worker and adds that the limit holds none.
    choice.reason = QStringLiteral("--workers auto: %1 (%2), ")
                        .arg(chosen == 1 ? QStringLiteral("1 worker") : QStringLiteral("%1 workers").arg(chosen),
                             details.join(QStringLiteral("; "))) +
                    QStringLiteral("limited by ") + least.name +
                    (least.count < 1 ? QStringLiteral(", which holds none: one all the same") : QString());
    return choice;
}

} // namespace phv::workers
