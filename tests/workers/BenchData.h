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
