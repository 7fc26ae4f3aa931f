// The proxies of a shared run in the queue's database: two workers never hold one proxy, a
// block reaches every worker and lasts its cool-down, a dead worker's hold runs out (but not
// one that ran out while the database was away), and no password reaches the database.
#include "queue/JobQueue.h"
#include "queue/PostgresServer.h"
#include "queue/ProxyLeases.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

using namespace phv::queue;

namespace {

enum class Backend { Sqlite, Postgresql };

const QStringList kProxies{QStringLiteral("http://ann:***@10.0.0.1:8080"), QStringLiteral("http://10.0.0.2:8080"),
                           QStringLiteral("socks5://10.0.0.3:1080")};
constexpr qint64 kLongHold = 600000;

class ProxyLeasesTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_project.isValid());
        if (GetParam() == Backend::Postgresql) {
            if (phv_test::PostgresServer::binaryFolder().isEmpty()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    FAIL() << "PostgreSQL server binaries are missing (package postgresql)";
                GTEST_SKIP() << "PostgreSQL server binaries are missing (package postgresql)";
            }
            QString error;
            phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
            ASSERT_TRUE(server) << error.toStdString();
            m_address = server->newDatabase(&error);
            ASSERT_FALSE(m_address.isEmpty()) << error.toStdString();
        }
        ASSERT_TRUE(m_queue.open(m_address, folder())) << m_queue.lastError().toStdString();
        m_run = m_queue.openRun(folder());
        ASSERT_GT(m_run, 0);
    }

    QString folder() const { return m_project.path() + QLatin1Char('/'); }
    QString take(ProxyLeases& leases, const QString& owner, qint64 holdMs = kLongHold)
    {
        const auto taken = leases.take(m_run, kProxies, owner, holdMs);
        EXPECT_TRUE(taken.has_value()) << leases.lastError().toStdString();
        return taken ? taken->proxy : QStringLiteral("(failed)");
    }

    QTemporaryDir m_project;
    QString m_address;
    JobQueue m_queue;
    ProxyLeases m_leases{m_queue};
    qint64 m_run = 0;
};

} // namespace

TEST_P(ProxyLeasesTest, WorkersTakeDifferentProxiesAndABlockReachesThemAll)
{
    EXPECT_EQ(take(m_leases, QStringLiteral("w1")), kProxies[0]);
    EXPECT_EQ(take(m_leases, QStringLiteral("w1")), kProxies[0]); // its own hold, again
    EXPECT_EQ(take(m_leases, QStringLiteral("w2")), kProxies[1]);
    EXPECT_EQ(m_leases.freeCount(m_run, kProxies, QStringLiteral("w1")), 1);

    // w1's proxy is blocked: no one takes it, w1 takes the last free one.
    ASSERT_TRUE(m_leases.markBlocked(m_run, kProxies[0], kLongHold, QStringLiteral("blocked by the site")));
    EXPECT_EQ(take(m_leases, QStringLiteral("w1")), kProxies[2]);
    const auto none = m_leases.take(m_run, kProxies, QStringLiteral("w3"), kLongHold);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->proxy.isEmpty());
    EXPECT_EQ(none->blocked, 1);
    EXPECT_EQ(none->heldByOthers, 2);
    EXPECT_GT(none->nextChangeMs, 0);

    const auto states = m_leases.states(m_run);
    ASSERT_TRUE(states.has_value());
    ASSERT_EQ(states->size(), 3);
    for (const ProxyState& state : *states)
        if (state.proxy == kProxies[0]) {
            EXPECT_TRUE(state.holder.isEmpty());
            EXPECT_EQ(state.blocks, 1);
            EXPECT_EQ(state.blockedReason, QStringLiteral("blocked by the site"));
        }
    // Released proxies are free again for others.
    ASSERT_TRUE(m_leases.release(m_run, kProxies[1], QStringLiteral("w2")));
    EXPECT_EQ(take(m_leases, QStringLiteral("w3")), kProxies[1]);
}

TEST_P(ProxyLeasesTest, ACoolDownAndADeadWorkersHoldRunOut)
{
    EXPECT_EQ(take(m_leases, QStringLiteral("dead"), 300), kProxies[0]);
    ASSERT_TRUE(m_leases.markBlocked(m_run, kProxies[1], 300, QStringLiteral("unreachable")));
    ASSERT_TRUE(m_leases.markBlocked(m_run, kProxies[2], kLongHold, QStringLiteral("blocked by the site")));
    EXPECT_TRUE(take(m_leases, QStringLiteral("w2")).isEmpty());
    QThread::msleep(500);
    EXPECT_EQ(take(m_leases, QStringLiteral("w2")), kProxies[0]);
    EXPECT_EQ(take(m_leases, QStringLiteral("w3")), kProxies[1]);
    EXPECT_FALSE(m_leases.renew(m_run, kProxies[0], QStringLiteral("dead"), kLongHold));
}

TEST_P(ProxyLeasesTest, AProxyKeptThroughItsBlockStaysHeldButIsNotTakenAgain)
{
    EXPECT_EQ(take(m_leases, QStringLiteral("w1")), kProxies[0]);
    ASSERT_TRUE(
        m_leases.markBlocked(m_run, kProxies[0], kLongHold, QStringLiteral("blocked by the site"), /*keepHold*/ true));
    EXPECT_TRUE(m_leases.renew(m_run, kProxies[0], QStringLiteral("w1"), kLongHold));
    EXPECT_EQ(take(m_leases, QStringLiteral("w2")), kProxies[1]);
}

// After the database was away nobody could renew: the holds that ran out meanwhile go back to
// their holders before anyone takes them, and a released proxy stays free.
TEST_P(ProxyLeasesTest, HoldsThatRanOutWhileTheDatabaseWasAwayStayWithTheirHolders)
{
    EXPECT_EQ(take(m_leases, QStringLiteral("w1"), 300), kProxies[0]);
    EXPECT_EQ(take(m_leases, QStringLiteral("w2")), kProxies[1]);
    ASSERT_TRUE(m_leases.release(m_run, kProxies[1], QStringLiteral("w2")));
    QThread::msleep(500);
    EXPECT_EQ(m_leases.refreshHolds(m_run, kLongHold), 1) << m_leases.lastError().toStdString();
    EXPECT_EQ(take(m_leases, QStringLiteral("w3")), kProxies[1]);
    EXPECT_TRUE(m_leases.renew(m_run, kProxies[0], QStringLiteral("w1"), kLongHold));
}

// Two browsers on one address: one row each; the site's block of the address reaches both rows,
// the other browser keeps its hold, and only the blocked browser's row counts the block.
TEST_P(ProxyLeasesTest, BrowsersSharingAnAddressHoldARowEachAndABlockReachesTheAddress)
{
    const QString shared = kProxies[0];
    const QString second = proxySlotName(shared, 2);
    EXPECT_EQ(second, shared + QStringLiteral(" #2"));
    EXPECT_EQ(proxySlotName(shared, 1), shared);
    EXPECT_EQ(proxyOfSlot(second), shared);
    EXPECT_EQ(proxyOfSlot(shared), shared);
    EXPECT_EQ(proxyOfSlot(QStringLiteral("http://a #b@h:1")), QStringLiteral("http://a #b@h:1"));
    const QStringList rows{shared, second, kProxies[1], proxySlotName(kProxies[1], 2)};
    const auto takeRow = [&](const QString& owner) {
        const auto taken = m_leases.take(m_run, rows, owner, kLongHold);
        return taken ? taken->proxy : QStringLiteral("(failed)");
    };
    EXPECT_EQ(takeRow(QStringLiteral("w1")), shared);
    EXPECT_EQ(takeRow(QStringLiteral("w2")), second);
    ASSERT_TRUE(m_leases.markBlocked(m_run, second, kLongHold, QStringLiteral("blocked by the site")));
    // Neither row of the blocked address is taken again; the other address still is.
    EXPECT_EQ(takeRow(QStringLiteral("w3")), kProxies[1]);
    EXPECT_EQ(takeRow(QStringLiteral("w4")), proxySlotName(kProxies[1], 2));
    EXPECT_TRUE(takeRow(QStringLiteral("w5")).isEmpty());
    EXPECT_TRUE(m_leases.renew(m_run, shared, QStringLiteral("w1"), kLongHold));
    EXPECT_FALSE(m_leases.renew(m_run, second, QStringLiteral("w2"), kLongHold));
    const auto states = m_leases.states(m_run);
    ASSERT_TRUE(states.has_value());
    for (const ProxyState& state : *states) {
        SCOPED_TRACE(state.proxy.toStdString());
        EXPECT_EQ(state.blockedUntil > 0, proxyOfSlot(state.proxy) == shared);
        EXPECT_EQ(state.blocks, state.proxy == second ? 1 : 0);
    }
}

TEST_P(ProxyLeasesTest, ConcurrentTakersNeverShareAProxy)
{
    constexpr int kTakers = 6;
    std::vector<QString> taken(kTakers);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < kTakers; ++i)
        threads.emplace_back([&, i] {
            JobQueue queue;
            if (!queue.open(m_address, folder())) {
                ++failures;
                return;
            }
            ProxyLeases leases(queue);
            const auto result = leases.take(m_run, kProxies, QStringLiteral("t%1").arg(i), kLongHold);
            if (!result)
                ++failures;
            else
                taken[size_t(i)] = result->proxy;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    QStringList held;
    for (const QString& proxy : taken)
        if (!proxy.isEmpty())
            held.append(proxy);
    held.sort();
    QStringList expected = kProxies;
    expected.sort();
    EXPECT_EQ(held, expected); // each proxy once, the other takers got none
}

INSTANTIATE_TEST_SUITE_P(Databases, ProxyLeasesTest, ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql";
                         });
