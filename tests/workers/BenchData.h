#pragma once
// What the run benchmarks share: distinct searches of the local map site for any job count, the
// provinces they search in, and the CPU of process trees read from /proc.

#include "search/run/RunSupport.h"
#include "support/TreeMemory.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace phv::runtest {

// The p-th province: one word, distinct for any p, so that no search repeats another.
inline QString provinceName(int p)
{
    const QStringList provinces = {QStringLiteral("Madrid"), QStringLiteral("Sevilla"),  QStringLiteral("Valencia"),
                                   QStringLiteral("Bilbao"), QStringLiteral("Zaragoza"), QStringLiteral("Murcia"),
                                   QStringLiteral("Malaga"), QStringLiteral("Cordoba")};
    QString name = provinces.at(p % provinces.size());
    for (int round = p / int(provinces.size()); round > 0; round /= 26)
        name += QChar(u'a' + (round - 1) % 26);
    return name;
}

// jobs searches (two keywords times jobs/2 provinces), `places` distinct places each.
inline nlohmann::json benchData(int jobs, int places)
{
    using nlohmann::json;
    json all = json::array();
    json searches = json::array();
    const int provinces = std::max(1, jobs / 2);
    for (const char* keyword : {"tapas", "vinos"}) {
        for (int p = 0; p < provinces; ++p) {
            const std::string province = provinceName(p).toStdString();
            json results = json::array();
            for (int n = 1; n <= places; ++n) {
                const std::string id = std::string(keyword) + "_" + std::to_string(p) + "_" + std::to_string(n);
                all.push_back(place(id, std::string(keyword) + " " + province + " " + std::to_string(n), province,
                                    province, "Region " + province, 0));
                results.push_back(id);
            }
            std::string near = province;
            std::transform(near.begin(), near.end(), near.begin(), ::tolower);
            searches.push_back({{"keyword", keyword}, {"near", near}, {"results", results}});
        }
    }
    return json{{"switches", {{"pageSize", 20}}}, {"places", all}, {"searches", searches}};
}

// The country file of a program folder, listing the provinces benchData searches in.
inline bool writeProvinces(const QString& home, int jobs)
{
    QFile data(home + QStringLiteral("paises/ES.dat"));
    if (!data.open(QIODevice::WriteOnly))
        return false;
    for (int p = 0; p < std::max(1, jobs / 2); ++p) {
        const QString province = provinceName(p);
        data.write(QStringLiteral("%1\t%1\tRegion %1\t%2\n").arg(province).arg(900000 - p).toUtf8());
    }
    return true;
}

// The value given after `name` on the command line, or the fallback.
inline QString optionValue(const QStringList& args, const QString& name, const QString& fallback)
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// "1,2,4" as numbers.
inline QList<int> numberList(const QString& text)
{
    QList<int> numbers;
    for (const QString& n : text.split(QLatin1Char(',')))
        numbers.append(n.toInt());
    return numbers;
}

// The queue's write transactions over every process of a run and the time spent opening them:
// on SQLite the wait for the write lock, through PgBouncer also the wait for a server connection.
struct QueueWrites
{
    qint64 transactions = 0;
    qint64 waited = 0; // opened after 1 ms or more
    double seconds = 0;
    double mostSeconds = 0; // of one connection
};

// The file the queue's connections of the processes started from now on write to at close.
inline QString countQueueWrites(const QString& folder)
{
    const QString path = folder + QStringLiteral("queue-writes.txt");
    QFile::remove(path);
    qputenv("PLACEHARVEST_QUEUE_LOCK_WAITS", path.toUtf8());
    return path;
}

// Its lines: pid, transactions, waited, microseconds.
inline QueueWrites readQueueWrites(const QString& path)
{
    QueueWrites writes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return writes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        writes.transactions += fields.at(1).toLongLong();
        writes.waited += fields.at(2).toLongLong();
        const double seconds = fields.at(3).toLongLong() / 1e6;
        writes.seconds += seconds;
        writes.mostSeconds = std::max(writes.mostSeconds, seconds);
    }
    return writes;
}

inline void printQueueWrites(const QueueWrites& writes)
{
    std::printf("    queue: %lld write transactions, %lld opened after 1 ms or more, %.1f s spent opening them "
                "(%.2f ms each), at most %.1f s on one connection\n",
                static_cast<long long>(writes.transactions), static_cast<long long>(writes.waited), writes.seconds,
                writes.transactions > 0 ? 1000.0 * writes.seconds / writes.transactions : 0.0, writes.mostSeconds);
}

struct ProcessInfo
{
    qint64 parent = 0;
    qint64 cpuTicks = 0; // utime + stime
    long rssKb = 0;
};

inline QMap<qint64, ProcessInfo> processTable()
{
    QMap<qint64, ProcessInfo> table;
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    const auto stats = phv::testing::processStats();
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        const QList<QByteArray>& fields = *it;
        if (fields.size() < 22)
            continue;
        ProcessInfo info;
        info.parent = fields.at(1).toLongLong();
        info.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        info.rssKb = fields.at(21).toLong() * pageKb;
        table.insert(it.key(), info);
    }
    return table;
}

inline QList<qint64> descendants(const QMap<qint64, ProcessInfo>& table, qint64 root)
{
    QList<qint64> found{root};
    for (int i = 0; i < found.size(); ++i)
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it->parent == found.at(i))
                found.append(it.key());
    return found;
}

} // namespace phv::runtest
