// A rotating proxy gateway (a stand-in of the tests' own that gives each session id its own
// outgoing address) in front of the local map site: two browsers of a run each on a session of
// their own, a block that moves one browser to a new session, "--check-proxies" checking the
// gateway line once, and the gateway's password nowhere in the output or the files.
#include "support/StandInGateway.h"
#include "support/TestFiles.h"
#include "workers/SharedRunData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace phv::runtest;

namespace {

const QString kPassword = QStringLiteral("gw-s3cret-pw");
const QString kPrefix = QStringLiteral("user-session-");

class GatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rotation off, the settings' default: a gateway's session is changed after a block anyway.
        home = std::make_unique<RunHome>(twoByThreeData(), quickOptions(),
                                         QStringList{QStringLiteral("tapas"), QStringLiteral("vinos")});
        ASSERT_TRUE(home->ok());
        ASSERT_TRUE(addValencia(home->path()));
        ASSERT_TRUE(gateway.start());
        writeList(kPassword);
    }

    void writeList(const QString& password) const
    {
        QFile list(listFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(
            QStringLiteral("http://%1{session}:%2@127.0.0.1:%3\n").arg(kPrefix, password).arg(gateway.port()).toUtf8());
    }

    QString listFile() const { return home->path() + QStringLiteral("gateway.txt"); }

    // Neither the output nor the settings, the trace or any file of the project (the queue's
    // database included) holds the password.
    void expectNoPassword(const BatchResult& result) const
    {
        EXPECT_FALSE((result.lines.join('\n') + result.errors).contains(kPassword));
        QStringList files{home->path() + QStringLiteral("placeharvest.cfg")};
        if (const QString project = result.projectFolder(); !project.isEmpty())
            for (const QString& name : QDir(project).entryList(QDir::Files))
                files << project + name;
        for (const QString& name : QDir(home->path() + QStringLiteral("LOGS")).entryList(QDir::Files))
            files << home->path() + QStringLiteral("LOGS/") + name;
        for (const QString& file : files)
            EXPECT_FALSE(phv_test::readFile(file).contains(kPassword.toUtf8())) << file.toStdString();
    }

    std::unique_ptr<RunHome> home;
    phv_test::StandInGateway gateway{kPrefix, kPassword};
};

// The session each worker took, in the order the lines came ("worker 1: proxy http://user-
// session-ID:***@… (first byte …", or "… #2 (first byte …" for a second browser on it).
QVector<std::pair<QString, QString>> sessionsTaken(const QStringList& lines)
{
    QVector<std::pair<QString, QString>> taken;
    const QRegularExpression line(
        QStringLiteral(
            "^worker (\\d+): proxy http://%1([a-z0-9]+):\\*\\*\\*@127\\.0\\.0\\.1:\\d+( #\\d+)? \\(first byte")
            .arg(kPrefix));
    for (const QString& text : lines)
        if (const auto match = line.match(text); match.hasMatch())
            taken.append({match.captured(1), match.captured(2)});
    return taken;
}

} // namespace

TEST_F(GatewayTest, EachBrowserHasASessionOfItsOwnAndABlockMovesOneToANewSession)
{
    auto process = home->startProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--workers"),
                                       QStringLiteral("2"), QStringLiteral("--proxies"), listFile()});
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return !so.filter(QRegularExpression(QStringLiteral("^worker 1: job \\d+ done"))).isEmpty();
    })) << lines.join('\n').toStdString();
    const auto before = sessionsTaken(lines);
    ASSERT_EQ(before.size(), 2) << lines.join('\n').toStdString();
    ASSERT_NE(before[0].second, before[1].second);
    const QString blockedSession = before[0].first == QLatin1String("1") ? before[0].second : before[1].second;
    const QString blockedAddress = gateway.sessions().value(blockedSession);
    ASSERT_FALSE(blockedAddress.isEmpty());
    home->site().setSwitch("blockClient", blockedAddress.toStdString());

    const BatchResult result = RunHome::finish(*process, lines, 300000);
    const QString all = result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    ASSERT_EQ(result.exitCode, 0) << all.toStdString();
    EXPECT_EQ(projectNames(result.projectFolder()), twoByThreeNames()) << all.toStdString();

    // Worker 1 met the block, gave its search back and its slot's new worker took a new session.
    EXPECT_TRUE(all.contains(QStringLiteral("worker 1: proxy http://%1%2:***@127.0.0.1:%3 blocked by the site until")
                                 .arg(kPrefix, blockedSession)
                                 .arg(gateway.port())))
        << all.toStdString();
    EXPECT_FALSE(result.linesStartingWith(QStringLiteral("worker 1: ended (4)")).isEmpty()) << all.toStdString();
    const auto taken = sessionsTaken(result.lines);
    ASSERT_EQ(taken.size(), 3) << all.toStdString();
    EXPECT_EQ(taken[2].first, QStringLiteral("1"));
    QSet<QString> ids;
    for (const auto& [worker, id] : taken)
        ids.insert(id);
    EXPECT_EQ(ids.size(), 3);

    // Each session went out from its own address, and the site saw only those.
    const QMap<QString, QString> sessions = gateway.sessions();
    for (const QString& id : ids)
        EXPECT_TRUE(sessions.contains(id)) << id.toStdString();
    const nlohmann::json state = home->site().state();
    QSet<QString> clients;
    for (const auto& [address, count] : state["clients"].items())
        clients.insert(QString::fromStdString(address));
    QSet<QString> used;
    for (const QString& id : ids)
        used.insert(sessions.value(id));
    EXPECT_EQ(used.size(), 3);
    EXPECT_EQ(clients, used);
    EXPECT_FALSE(state["blockedRequests"].empty());
    expectNoPassword(result);
}

TEST_F(GatewayTest, TheCheckChecksAGatewayLineOnceThroughOneSession)
{
    auto process = home->startProgram({QStringLiteral("--check-proxies"), listFile()});
    const BatchResult result = RunHome::finish(*process, {}, 60000);
    const QString all = result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    ASSERT_EQ(result.exitCode, 0) << all.toStdString();
    EXPECT_EQ(gateway.sessions().size(), 1) << all.toStdString();
    EXPECT_EQ(result.lines.last(), QStringLiteral("1 of 1 proxies work")) << all.toStdString();
    EXPECT_FALSE(all.contains(kPassword));
}

// "Browsers per proxy" 2: both browsers share the first session, the second on its second row.
TEST_F(GatewayTest, TwoBrowsersPerProxyShareOneSession)
{
    QFile ini(home->path() + QStringLiteral("placeharvest.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[proxy]\nbrowsersPerProxy=2\n");
    ini.close();
    auto process = home->startProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--workers"),
                                       QStringLiteral("2"), QStringLiteral("--proxies"), listFile()});
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    const QString all = result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    ASSERT_EQ(result.exitCode, 0) << all.toStdString();
    const auto taken = sessionsTaken(result.lines);
    ASSERT_EQ(taken.size(), 2) << all.toStdString();
    EXPECT_EQ(taken[0].second, taken[1].second) << all.toStdString();
    EXPECT_EQ(
        result.lines.filter(QRegularExpression(QStringLiteral("^worker \\d: proxy \\S+ #2 \\(first byte"))).size(), 1)
        << all.toStdString();
    EXPECT_EQ(gateway.sessions().size(), 1);
    expectNoPassword(result);
}

// A gateway that refuses its password is set aside after one session's check, not tried with
// session after session: the run ends as one whose every proxy failed.
TEST_F(GatewayTest, AGatewayThatRefusesItsPasswordIsSetAsideAfterOneSession)
{
    writeList(QStringLiteral("wrong-gw-pw"));
    auto process = home->startProgram({QStringLiteral("--batch"), home->keywordsFile(), QStringLiteral("--workers"),
                                       QStringLiteral("2"), QStringLiteral("--proxies"), listFile()});
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    const QString all = result.lines.join('\n') + QStringLiteral("\n--- stderr ---\n") + result.errors;
    EXPECT_EQ(result.exitCode, 7) << all.toStdString();
    EXPECT_EQ(result.lines
                  .filter(QRegularExpression(QStringLiteral("^worker \\d: proxy http://%1[a-z0-9]+:\\*\\*\\*@\\S+: "
                                                            "password refused")
                                                 .arg(kPrefix)))
                  .size(),
              1)
        << all.toStdString();
    EXPECT_FALSE(result.lines.filter(QStringLiteral("no new session until")).isEmpty()) << all.toStdString();
    EXPECT_FALSE(result.lines.filter(QStringLiteral("every proxy of the run cannot be used")).isEmpty())
        << all.toStdString();
    EXPECT_TRUE(gateway.sessions().isEmpty());
    EXPECT_FALSE(all.contains(QStringLiteral("wrong-gw-pw")));
}
