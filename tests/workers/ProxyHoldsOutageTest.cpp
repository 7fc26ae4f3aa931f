// The proxy holds of a shared run through a PostgreSQL restart, end to end: two workers, two
// real HTTP proxies (tinyproxy, each with an outgoing address of its own), and the database
// stopped for longer than a hold while one worker searches through the first proxy and the
// other waits for a proxy (the site refuses the second one's address). The holder keeps its
// proxy, the waiting worker rides the outage out instead of ending, nobody takes a proxy its
// holder still uses, and the run ends by itself with every place once.
#include "SharedRunData.h"
#include "proxy/ProxyServers.h"
#include "queue/PostgresServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

using namespace phv::runtest;

namespace {

// Each proxy taken ("worker N: proxy X (first byte") by one worker at a time: a worker gives
// its proxy up when its process ends or it leaves the proxy to the site's block. Returns the
// lines where another worker took a proxy still held.
QStringList sharedTakes(const QStringList& lines)
{
    const QRegularExpression taken(QStringLiteral("^worker (\\d+): proxy (\\S+) \\(first byte"));
    const QRegularExpression ended(QStringLiteral("^worker (\\d+): ended"));
    const QRegularExpression left(
        QStringLiteral("^worker (\\d+): proxy (\\S+) blocked by the site until .*a new worker"));
    QMap<QString, QString> holder; // proxy -> worker slot
    QStringList shared;
    for (const QString& line : lines) {
        if (const auto match = taken.match(line); match.hasMatch()) {
            const QString proxy = match.captured(2);
            if (holder.contains(proxy) && holder.value(proxy) != match.captured(1))
                shared.append(line);
            holder.insert(proxy, match.captured(1));
        } else if (const auto end = ended.match(line); end.hasMatch()) {
            for (auto it = holder.begin(); it != holder.end();)
                it = it.value() == end.captured(1) ? holder.erase(it) : std::next(it);
        } else if (const auto block = left.match(line); block.hasMatch()) {
            holder.remove(block.captured(2));
        }
    }
    return shared;
}

struct EnvSetting
{
    EnvSetting(const char* name, const QByteArray& value) : m_name(name) { qputenv(name, value); }
    ~EnvSetting() { qunsetenv(m_name); }
    const char* m_name;
};

} // namespace

TEST(ProxyHoldsOutage, ADatabaseRestartWhileAWorkerWaitsForAProxyIsRiddenOutWithEachProxyHeldOnce)
{
    QString tinyproxy;
    PHV_REQUIRE_PROGRAM(tinyproxy, QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy"));
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing under /usr/lib/postgresql");
    phv_test::PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const QString queue = server.newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();
    const QString database = queue.section(QLatin1Char('/'), -1);
    // Holds and leases of 6 s, renewed every 2 s; the second proxy refused by the check stays
    // out for longer than the test needs to stop and start the database.
    const EnvSetting password("PGPASSWORD", phv_test::PostgresServer::password().toUtf8());
    const EnvSetting lease("PLACEHARVEST_LEASE_SECONDS", "6");
    const EnvSetting coolDown("PLACEHARVEST_PROXY_COOLDOWN_SECONDS", "40");
    const EnvSetting limit("PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "90");

    STRconfig config = quickOptions();
    config.proxyAutoRotar = 1;
    // A place of the first search holds the worker on the first proxy through the outage.
    RunHome home(twoByThreeData(), config, {QStringLiteral("tapas"), QStringLiteral("vinos")},
                 {{"holdPlace", "a2"}, {"blockClient", "127.0.0.3"}});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(addValencia(home.path()));
    phv_test::TwoProxies proxies;
    ASSERT_TRUE(proxies.start(tinyproxy, home.path(), &error)) << error.toStdString();
    const QString shownA = proxies.shownFirst(), shownB = proxies.shownSecond();

    auto process = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                      QStringLiteral("2"), QStringLiteral("--queue"), queue,
                                      QStringLiteral("--proxies"), proxies.listFile()},
                                     0.1);
    QStringList lines;
    const QRegularExpression waiting(QStringLiteral("^worker (\\d): no free proxy \\(1 held by other workers, 1 "
                                                    "blocked\\); waiting$"));
    ASSERT_TRUE(home.site().waitForHold("a2", 180000));
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [&](const QStringList& so) {
        return !so.filter(waiting).isEmpty();
    })) << lines.join('\n').toStdString();
    const QString waiter = waiting.match(lines.filter(waiting).first()).captured(1);

    // Away for longer than a hold: a hold nobody gives back on its return would have run out.
    ASSERT_TRUE(server.stopNow(&error)) << error.toStdString();
    RunHome::readUntil(
        *process, lines, [](const QStringList&) { return false; }, 9000);
    ASSERT_TRUE(server.startAgain(&error)) << error.toStdString();
    home.site().setSwitch("blockClient", "");
    home.site().releaseHolds();

    const BatchResult result = RunHome::finish(*process, lines, 400000);
    const QString output = result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    ASSERT_FALSE(result.crashed) << output.toStdString();
    ASSERT_EQ(result.exitCode, 0) << output.toStdString();
    QStringList names;
    for (const PlaceRecord& record : readProject(result.projectFolder()))
        names << record.name;
    EXPECT_EQ(names, twoByThreeNames()) << output.toStdString();

    EXPECT_EQ(sharedTakes(result.lines), QStringList()) << output.toStdString();
    // The holder kept renewing once the database was back, and no worker ended for the outage.
    EXPECT_TRUE(result.lines.filter(QStringLiteral("could not be renewed")).isEmpty()) << output.toStdString();
    EXPECT_TRUE(
        result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: ended (?!\\((0|4)\\)$)"))).isEmpty())
        << output.toStdString();
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^run: .*reachable again"))).size(), 1)
        << output.toStdString();
    // The waiting worker went on to the second proxy once its cool-down was over.
    EXPECT_EQ(result.lines.filter(QStringLiteral("worker %1: proxy %2 (first byte").arg(waiter, shownB)).size(), 1)
        << output.toStdString();
    // The time away was held against nobody.
    EXPECT_EQ(
        server.queryValue(database, QStringLiteral("SELECT COALESCE(SUM(failed_leases), 0) FROM jobs"), &error).toInt(),
        0)
        << error.toStdString();
}
