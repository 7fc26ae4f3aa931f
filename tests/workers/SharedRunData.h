#pragma once
// The data set of the runs with several browsers: two keywords ("tapas", "vinos") times three
// provinces (Madrid, Sevilla, Valencia), places repeated across searches.

#include "search/run/RunSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace phv::runtest {

// Two keywords times three provinces; places repeat across searches, so that a place is
// reachable from several jobs (a1, a2, b1, b5, c2).
inline nlohmann::json twoByThreeData()
{
    using nlohmann::json;
    json places = json::array();
    for (int n = 1; n <= 8; ++n)
        places.push_back(place("a" + std::to_string(n), "Taberna Madrid " + std::to_string(n), "Madrid", "Madrid",
                               "Comunidad de Madrid", n % 3));
    for (int n = 1; n <= 7; ++n)
        places.push_back(place("b" + std::to_string(n), "Bodega Sevilla " + std::to_string(n), "Sevilla", "Sevilla",
                               "Andalucía", n % 3));
    for (int n = 1; n <= 6; ++n)
        places.push_back(place("c" + std::to_string(n), "Horno Valencia " + std::to_string(n), "Valencia", "Valencia",
                               "Comunidad Valenciana", n % 3));
    json searches = json::array({
        {{"keyword", "tapas"}, {"near", "madrid"}, {"results", {"a1", "a2", "a3", "a4", "a5"}}},
        {{"keyword", "tapas"}, {"near", "sevilla"}, {"results", {"b1", "b2", "a1", "b3"}}},
        {{"keyword", "tapas"}, {"near", "valencia"}, {"results", {"c1", "c2", "c3", "b1"}}},
        {{"keyword", "vinos"}, {"near", "madrid"}, {"results", {"a2", "a6", "a7", "a8"}}},
        {{"keyword", "vinos"}, {"near", "sevilla"}, {"results", {"b5", "b6", "b1", "b7"}}},
        {{"keyword", "vinos"}, {"near", "valencia"}, {"results", {"c4", "c2", "c5", "b5", "c6"}}},
    });
    return json{{"switches", {{"pageSize", 3}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", searches}};
}

// The settings of a quick run: no reviews, no e-mails, one search per province.
inline STRconfig quickOptions()
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    return config;
}

// The third province in the country data of a RunHome program folder.
inline bool addValencia(const QString& programFolder)
{
    QFile file(programFolder + QStringLiteral("paises/ES.dat"));
    return file.open(QIODevice::Append) &&
           file.write(QStringLiteral("Valencia\tValencia\tComunidad Valenciana\t800000\n").toUtf8()) > 0;
}

// The names a single-browser run stores, in its order: each place in the first search that
// shows it.
inline QStringList twoByThreeNames()
{
    QStringList names;
    for (int n : {1, 2, 3, 4, 5})
        names << QStringLiteral("Taberna Madrid %1").arg(n);
    for (int n : {1, 2, 3})
        names << QStringLiteral("Bodega Sevilla %1").arg(n);
    for (int n : {1, 2, 3})
        names << QStringLiteral("Horno Valencia %1").arg(n);
    for (int n : {6, 7, 8})
        names << QStringLiteral("Taberna Madrid %1").arg(n);
    for (int n : {5, 6, 7})
        names << QStringLiteral("Bodega Sevilla %1").arg(n);
    for (int n : {4, 5, 6})
        names << QStringLiteral("Horno Valencia %1").arg(n);
    return names;
}

// The names of the places in the project, in its order.
inline QStringList projectNames(const QString& projectFolder)
{
    QStringList names;
    for (const PlaceRecord& record : readProject(projectFolder))
        names << record.name;
    return names;
}

// The pid a worker slot was started with last ("worker 2: started (pid 1234)"); 0 when none.
inline qint64 workerPid(const QStringList& lines, const QString& worker)
{
    const QRegularExpression started(QStringLiteral("^worker %1: started \\(pid (\\d+)\\)$").arg(worker));
    qint64 pid = 0;
    for (const QString& line : lines)
        if (const auto match = started.match(line); match.hasMatch())
            pid = match.captured(1).toLongLong();
    return pid;
}

// The program folder of a shared run's test: the two-by-three data set, its keywords and
// Valencia, with short leases so that a lost worker's job comes back quickly.
class SharedRunHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("PLACEHARVEST_LEASE_SECONDS", "6");
        home = std::make_unique<RunHome>(twoByThreeData(), quickOptions(),
                                         QStringList{QStringLiteral("tapas"), QStringLiteral("vinos")});
        ASSERT_TRUE(home->ok());
        ASSERT_TRUE(addValencia(home->path()));
    }
    void TearDown() override
    {
        qunsetenv("PLACEHARVEST_LEASE_SECONDS");
        qunsetenv("PLACEHARVEST_QUEUE_OUTAGE_SECONDS");
    }

    // A batch run with `workers` browsers over the home's keywords (or `keywordsFile`).
    QStringList sharedArguments(int workers, bool continueRun = false, const QString& queue = {},
                                const QString& keywordsFile = {}) const
    {
        QStringList arguments{QStringLiteral("--batch"), keywordsFile.isEmpty() ? home->keywordsFile() : keywordsFile,
                              QStringLiteral("--workers"), QString::number(workers)};
        if (!queue.isEmpty())
            arguments << QStringLiteral("--queue") << queue;
        if (continueRun)
            arguments << QStringLiteral("--continue");
        return arguments;
    }

    std::unique_ptr<RunHome> home;
};

} // namespace phv::runtest
