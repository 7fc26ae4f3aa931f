// Proxies end to end, with real proxy servers (tinyproxy with a user and password and an
// outgoing address of its own, microsocks for SOCKS5) in front of the local map site, which
// sees each proxy as a different client address and can block one of them:
// "placeharvest --check-proxies", runs through proxies (batch, and two workers over the
// queue), and a list without a usable proxy, which runs without proxy as before.
#include "ProxyServers.h"
#include "support/QtPrinters.h"
#include "workers/SharedRunData.h"

#include "common/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace phv::runtest;
using phv_test::MicroSocks;
using phv_test::TinyProxy;

namespace {

const QString kPasswordA = QStringLiteral("s3cretA-pw");
const QString kPasswordB = QStringLiteral("s3cretB-pw");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeList(const QString& path, const QStringList& lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Neither the output nor any file the run wrote holds a password.
void expectNoPassword(const BatchResult& result, const QString& programFolder, const QStringList& passwords)
{
    const QString output = result.lines.join('\n') + result.errors;
    QStringList files{programFolder + QStringLiteral("placeharvest.cfg")};
    const QString project = result.projectFolder();
    if (!project.isEmpty())
        for (const QString& name : QDir(project).entryList(QDir::Files))
            files << project + name; // jobs.sqlite, its WAL, the data file, hash.txt
    for (const QString& name : QDir(programFolder + QStringLiteral("LOGS")).entryList(QDir::Files))
        files << programFolder + QStringLiteral("LOGS/") + name;
    for (const QString& password : passwords) {
        EXPECT_FALSE(output.contains(password)) << password.toStdString();
        for (const QString& file : files)
            EXPECT_FALSE(fileBytes(file).contains(password.toUtf8())) << file.toStdString();
    }
}

// The client addresses the site saw, sorted.
QStringList siteClients(phv::fixtures::MapSiteFixture& site)
{
    QStringList clients;
    const nlohmann::json state = site.state();
    for (const auto& [address, count] : state["clients"].items())
        clients.append(QString::fromStdString(address));
    clients.sort();
    return clients;
}

class ProxyServersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PHV_REQUIRE_PROGRAM(m_tinyproxy, QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy"));
        PHV_REQUIRE_PROGRAM(m_microsocks, QStringLiteral("microsocks"), QStringLiteral("microsocks"));
        STRconfig config = quickOptions();
        config.proxyAutoRotar = 1;
        home = std::make_unique<RunHome>(twoByThreeData(), config,
                                         QStringList{QStringLiteral("tapas"), QStringLiteral("vinos")});
        ASSERT_TRUE(home->ok());
        ASSERT_TRUE(addValencia(home->path()));
        QString error;
        ASSERT_TRUE(proxyA.start(m_tinyproxy, {QStringLiteral("alice"), kPasswordA, QStringLiteral("127.0.0.2")},
                                 &error))
            << error.toStdString();
        ASSERT_TRUE(proxyB.start(m_tinyproxy, {QStringLiteral("bob"), kPasswordB, QStringLiteral("127.0.0.3")},
                                 &error))
            << error.toStdString();
        ASSERT_TRUE(socks.start(m_microsocks, QStringLiteral("127.0.0.4"), &error)) << error.toStdString();
    }

    QString lineA() const { return QStringLiteral("http://alice:%1@127.0.0.1:%2").arg(kPasswordA).arg(proxyA.port()); }
    // Tinyproxy knows no user eve: her password is refused.
    QString lineWrong() const { return QStringLiteral("http://eve:wrong-pw@127.0.0.1:%1").arg(proxyA.port()); }
    QString shownWrong() const { return QStringLiteral("http://eve:***@127.0.0.1:%1").arg(proxyA.port()); }
    QString lineB() const { return QStringLiteral("http://bob:%1@127.0.0.1:%2").arg(kPasswordB).arg(proxyB.port()); }
    QString lineSocks() const { return QStringLiteral("socks5://127.0.0.1:%1").arg(socks.port()); }
    QString shownA() const { return QStringLiteral("http://alice:***@127.0.0.1:%1").arg(proxyA.port()); }
    QString shownB() const { return QStringLiteral("http://bob:***@127.0.0.1:%1").arg(proxyB.port()); }
    QString listFile() const { return home->path() + QStringLiteral("my-proxies.txt"); }

    BatchResult runProgram(const QStringList& arguments, int timeoutMs = 300000) const
    {
        auto process = home->startProgram(arguments);
        return RunHome::finish(*process, {}, timeoutMs);
    }

    // Every place of the data set stored once, in the single-browser order.
    static void expectEveryPlaceOnce(const BatchResult& result)
    {
        const std::vector<PlaceRecord> records = readProject(result.projectFolder());
        QStringList names;
        for (const PlaceRecord& record : records)
            names << record.name;
        EXPECT_EQ(names, twoByThreeNames());
    }

    QString m_tinyproxy;
    QString m_microsocks;
    std::unique_ptr<RunHome> home;
    TinyProxy proxyA;
    TinyProxy proxyB;
    MicroSocks socks;
};

} // namespace

TEST_F(ProxyServersTest, CheckProxiesReportsEachProxyAndExitsZeroWhenOneWorks)
{
    const int deadPort = phv_test::freeLoopbackPort();
    writeList(listFile(), {lineA(), lineWrong(),
                           QStringLiteral("http://carol:%1@127.0.0.1:%2").arg(kPasswordB).arg(deadPort), lineSocks(),
                           QStringLiteral("http://127.0.0.1")});
    BatchResult result = runProgram({QStringLiteral("--check-proxies"), listFile()}, 120000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const QString port = QString::number(proxyA.port());
    const QStringList expectedStarts = {
        shownA() + QStringLiteral(": reachable yes, password accepted yes, first byte "),
        shownWrong() + QStringLiteral(": reachable yes, password accepted no: does not work"),
        QStringLiteral("http://carol:***@127.0.0.1:%1: reachable no: does not work").arg(deadPort),
        QStringLiteral("socks5://127.0.0.1:%1: reachable yes, password accepted yes, first byte ").arg(socks.port()),
    };
    ASSERT_GE(result.lines.size(), 5) << result.lines.join('\n').toStdString();
    for (int i = 0; i < expectedStarts.size(); ++i)
        EXPECT_TRUE(result.lines[i].startsWith(expectedStarts[i])) << result.lines[i].toStdString();
    EXPECT_TRUE(result.lines[0].endsWith(QStringLiteral("blocked no: works")));
    EXPECT_TRUE(result.lines[3].endsWith(QStringLiteral("blocked no: works")));
    EXPECT_EQ(result.lines[4], QStringLiteral("2 of 4 proxies work"));
    EXPECT_TRUE(result.errors.contains(QStringLiteral("my-proxies.txt line 5: the port")));
    expectNoPassword(result, home->path(), {kPasswordA, kPasswordB, QStringLiteral("wrong-pw")});
    // The check went through the proxies: the site saw their outgoing addresses.
    EXPECT_FALSE(proxyA.requests().filter(QStringLiteral("/maps?hl=en")).isEmpty()) << proxyA.log().toStdString();
    EXPECT_EQ(siteClients(home->site()), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.4")}));

    // The site blocks the first proxy's address (a 429 page, or a redirect to the robot check,
    // which the check follows); the other proxies do not work: exit 1.
    home->site().setSwitch("blockClient", "127.0.0.2");
    for (const char* answer : {"429", "redirect"}) {
        SCOPED_TRACE(answer);
        home->site().setSwitch("blockClientAnswer", answer);
        writeList(listFile(), {lineA(), lineWrong()});
        result = runProgram({QStringLiteral("--check-proxies"), listFile()}, 120000);
        EXPECT_EQ(result.exitCode, 1);
        ASSERT_GE(result.lines.size(), 1);
        EXPECT_TRUE(result.lines[0].contains(QStringLiteral("blocked yes: does not work")))
            << result.lines[0].toStdString();
    }

    // A SOCKS5 proxy nobody listens on is not reachable.
    const int deadSocksPort = phv_test::freeLoopbackPort();
    writeList(listFile(), {QStringLiteral("socks5://127.0.0.1:%1").arg(deadSocksPort)});
    result = runProgram({QStringLiteral("--check-proxies"), listFile()}, 60000);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_GE(result.lines.size(), 1);
    EXPECT_EQ(result.lines[0].section(QStringLiteral(" ("), 0, 0),
              QStringLiteral("socks5://127.0.0.1:%1: reachable no: does not work").arg(deadSocksPort));

    writeList(listFile(), {QStringLiteral("# none")});
    EXPECT_EQ(runProgram({QStringLiteral("--check-proxies"), listFile()}, 60000).exitCode, 2);
}

// How the site refuses the first proxy's address, and where the refusal is met: by the proxy
// check (a 429 page; a redirect to the robot check, seen once the check follows it) or, when
// the site lets the check's page through, by the browser on its first search.
struct FirstProxyRefused
{
    const char* name;
    const char* answer; // switch blockClientAnswer
    int pagesBefore;    // switch blockClientAfter
    bool metByTheCheck;
};

void PrintTo(const FirstProxyRefused& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class SiteRefusesTheFirstProxy : public ProxyServersTest, public ::testing::WithParamInterface<FirstProxyRefused>
{
};

TEST_P(SiteRefusesTheFirstProxy, ARunThroughTwoProxiesWhereTheSiteBlocksTheFirst)
{
    const FirstProxyRefused& refusal = GetParam();
    home->site().setSwitches({{"blockClient", "127.0.0.2"},
                              {"blockClientAnswer", refusal.answer},
                              {"blockClientAfter", refusal.pagesBefore}});
    writeList(listFile(), {lineA(), lineB()});
    const BatchResult result =
        runProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--proxies"), listFile()});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectEveryPlaceOnce(result);
    // The first proxy is named (masked) as blocked, in the worker's lines and the run's summary.
    const QString all = result.lines.join('\n');
    if (refusal.metByTheCheck) {
        EXPECT_TRUE(
            all.contains(QStringLiteral("worker 1: proxy %1: blocked by the site; skipped until").arg(shownA())))
            << all.toStdString();
    } else {
        // The browser's search met it: the search is given back and a new worker takes the other.
        EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy %1 (first byte").arg(shownA()))) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy %1 blocked by the site until").arg(shownA())))
            << all.toStdString();
        EXPECT_FALSE(result.linesStartingWith(QStringLiteral("worker 1: ended (4)")).isEmpty()) << all.toStdString();
    }
    EXPECT_FALSE(all.contains(QStringLiteral("no other proxy is free"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy %1 (first byte").arg(shownB()))) << all.toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("run: proxy %1: blocked by the site until").arg(shownA()))
                     .isEmpty())
        << all.toStdString();
    expectNoPassword(result, home->path(), {kPasswordA, kPasswordB});

    // The queue keeps the block for every worker of the run.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("proxy_check"));
        db.setDatabaseName(result.projectFolder() + QStringLiteral("jobs.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT proxy, blocked_until > CAST((julianday('now') - 2440587.5) * "
                                              "86400000.0 AS INTEGER) FROM run_proxies ORDER BY proxy")));
        QMap<QString, bool> blocked;
        while (query.next())
            blocked.insert(query.value(0).toString(), query.value(1).toBool());
        EXPECT_EQ(blocked, (QMap<QString, bool>{{shownA(), true}, {shownB(), false}}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("proxy_check"));

    // The harvest went through the second proxy and nothing around it: the site saw only the
    // proxies' addresses, and the second proxy's log holds the searches.
    EXPECT_EQ(siteClients(home->site()), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}));
    EXPECT_FALSE(proxyB.requests().filter(QStringLiteral("/maps/api/search")).isEmpty())
        << proxyB.log().toStdString();
    EXPECT_TRUE(proxyA.requests().filter(QStringLiteral("/maps/api/search")).isEmpty());
    EXPECT_FALSE(home->site().state()["blockedRequests"].empty());
    // The settings name the proxy in use, without its password.
    const QString settings = QString::fromUtf8(fileBytes(home->path() + QStringLiteral("placeharvest.cfg")));
    EXPECT_TRUE(settings.contains(QStringLiteral("\"User\":\"bob\""))) << settings.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, SiteRefusesTheFirstProxy,
                         ::testing::Values(FirstProxyRefused{"Http429", "429", 0, true},
                                           FirstProxyRefused{"RedirectToTheRobotCheck", "redirect", 0, true},
                                           FirstProxyRefused{"RedirectAfterTheCheck", "redirect", 1, false}),
                         [](const ::testing::TestParamInfo<FirstProxyRefused>& info) { return info.param.name; });

// The site starts blocking the first proxy in the middle of the run: the browser meets the
// block, the proxy is marked blocked, the worker gives its search back and a new worker
// process makes it again through the second proxy.
TEST_F(ProxyServersTest, ABlockInTheMiddleOfTheRunMovesTheSearchToTheNextProxy)
{
    writeList(listFile(), {lineA(), lineB()});
    auto process =
        home->startProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--proxies"), listFile()});
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker 1: job 0 done"))).isEmpty();
    })) << lines.join('\n').toStdString();
    home->site().setSwitch("blockClient", "127.0.0.2");
    const BatchResult result = RunHome::finish(*process, lines, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectEveryPlaceOnce(result);
    const QString all = result.lines.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy %1 blocked by the site until").arg(shownA())))
        << all.toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("worker 1: ended (4)")).isEmpty()) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy %1 (first byte").arg(shownB()))) << all.toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("run: proxy %1: blocked by the site until").arg(shownA()))
                     .isEmpty());
    EXPECT_FALSE(proxyB.requests().filter(QStringLiteral("/maps/api/search")).isEmpty());
    const nlohmann::json state = home->site().state();
    EXPECT_FALSE(state["blockedRequests"].empty());
    expectNoPassword(result, home->path(), {kPasswordA, kPasswordB});
}

TEST_F(ProxyServersTest, TwoWorkersOverTheQueueEachOnAProxyOfItsOwn)
{
    // A proxy that refuses the password and one nobody answers come first: each is named once
    // and skipped, never tried again during the run.
    const int deadPort = phv_test::freeLoopbackPort();
    writeList(listFile(), {lineWrong(), QStringLiteral("http://127.0.0.1:%1").arg(deadPort),
                           lineA(), lineSocks()});
    const BatchResult result = runProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--workers"),
                                           QStringLiteral("2"), QStringLiteral("--proxies"), listFile()});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    expectEveryPlaceOnce(result);
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: proxy %1: password refused( \\(.*\\))?; skipped until")
                                                         .arg(QRegularExpression::escape(shownWrong()))))
                  .size(),
              1)
        << result.lines.join('\n').toStdString();
    EXPECT_EQ(result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: proxy http://127.0.0.1:%1: unreachable")
                                                         .arg(deadPort)))
                  .size(),
              1)
        << result.lines.join('\n').toStdString();
    QMap<QString, QString> proxyOf;
    const QRegularExpression taken(QStringLiteral("^worker (\\d): proxy (\\S+) \\(first byte"));
    for (const QString& line : result.lines)
        if (const auto match = taken.match(line); match.hasMatch())
            proxyOf.insert(match.captured(1), match.captured(2));
    ASSERT_EQ(proxyOf.size(), 2) << result.lines.join('\n').toStdString();
    EXPECT_NE(proxyOf.value(QStringLiteral("1")), proxyOf.value(QStringLiteral("2")));
    // HTTP with a password and SOCKS5 both carried the browsers' traffic, nothing went around.
    EXPECT_EQ(siteClients(home->site()), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.4")}));
    EXPECT_FALSE(proxyA.requests().filter(QStringLiteral("/maps/api/search")).isEmpty());
    expectNoPassword(result, home->path(), {kPasswordA, QStringLiteral("wrong-pw")});
}

TEST_F(ProxyServersTest, AListWithoutAUsableProxyRunsWithoutProxy)
{
    writeList(listFile(), {QStringLiteral("# only a comment and a bad line"), QStringLiteral("http://alice@127.0.0.1")});
    const BatchResult result =
        runProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--proxies"), listFile()});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QStringLiteral("my-proxies.txt line 2: the port"))) << result.errors.toStdString();
    EXPECT_TRUE(result.linesStartingWith(QStringLiteral("worker ")).isEmpty()); // the single-browser run
    expectEveryPlaceOnce(result);
    EXPECT_EQ(siteClients(home->site()), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(proxyA.requests().isEmpty());
}
