// A run shared by two workers, each behind a real HTTP proxy (tinyproxy with an outgoing address
// of its own), when the site starts refusing both proxies' addresses: the workers back off and
// say when they try again, the queue marks both proxies blocked for their cool-down, and the run
// waits instead of ending; once the site answers again every place is stored once.
#include "proxy/ProxyServers.h"
#include "support/QtPrinters.h"
#include "workers/SharedRunData.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace phv::runtest;

namespace {

constexpr qint64 kCoolDownSeconds = 120;

// The run's queue file: the only project of the program folder holds it.
QString queueFile(const QString& programFolder)
{
    QDirIterator it(programFolder + QStringLiteral("TempPRJ"), {QStringLiteral("jobs.sqlite")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

struct ProxyMark
{
    qint64 blockedUntil = 0;
    int blocks = 0;
};

QMap<QString, ProxyMark> proxyMarks(const QString& file)
{
    QMap<QString, ProxyMark> marks;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("proxy_marks"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT proxy, blocked_until, blocks FROM run_proxies")))
                while (query.next())
                    marks.insert(query.value(0).toString(), {query.value(1).toLongLong(), query.value(2).toInt()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("proxy_marks"));
    return marks;
}

int countMatching(const QStringList& lines, const QRegularExpression& pattern)
{
    int count = 0;
    for (const QString& line : lines)
        count += pattern.match(line).hasMatch() ? 1 : 0;
    return count;
}

} // namespace

TEST(ProxiesBlocked, EveryProxyBlockedTheWorkersBackOffAndTheRunCompletesOnceTheSiteAnswers)
{
    QString tinyproxy;
    PHV_REQUIRE_PROGRAM(tinyproxy, QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy"));
    qputenv("PLACEHARVEST_PROXY_COOLDOWN_SECONDS", QByteArray::number(kCoolDownSeconds));
    struct Unset
    {
        ~Unset() { qunsetenv("PLACEHARVEST_PROXY_COOLDOWN_SECONDS"); }
    } unset;

    STRconfig config = quickOptions();
    config.proxyAutoRotar = 1;
    // One page per search, so that each search's only request the site can refuse is its page;
    // a place of the first search holds its worker until both proxies are refused.
    RunHome home(twoByThreeData(), config, {QStringLiteral("tapas"), QStringLiteral("vinos")},
                 {{"pageSize", 20}, {"holdPlace", "a2"}});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(addValencia(home.path()));
    QString error;
    phv_test::TwoProxies proxies;
    ASSERT_TRUE(proxies.start(tinyproxy, home.path(), &error)) << error.toStdString();
    const QString shownA = proxies.shownFirst(), shownB = proxies.shownSecond();

    auto process = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                      QStringLiteral("2"), QStringLiteral("--proxies"), proxies.listFile()});
    ASSERT_TRUE(home.site().waitForHold("a2", 180000));
    home.site().setSwitch("blockClient", nlohmann::json::array({"127.0.0.2", "127.0.0.3"}));
    home.site().releaseHolds();

    // Each worker is refused, waits, tries again and is refused again: the run waits.
    const auto refusals = [](const QStringList& lines, int worker) {
        return countMatching(
            lines, QRegularExpression(QStringLiteral("^worker %1: blocked: the site is refusing this address \\(HTTP "
                                                     "429, too many requests\\) for '[^']+'; next try at \\d{4}-")
                                          .arg(worker)));
    };
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(
        *process, lines, [&](const QStringList& so) { return refusals(so, 1) >= 2 && refusals(so, 2) >= 2; },
        180000))
        << lines.join('\n').toStdString();
    EXPECT_EQ(process->state(), QProcess::Running);
    const QString all = lines.join('\n');
    // Neither worker could move to the other proxy: each backs off on its own.
    for (const QString& shown : {shownA, shownB})
        EXPECT_GE(countMatching(lines, QRegularExpression(QStringLiteral("^worker \\d: proxy %1 blocked by the site "
                                                                         "until [0-9:]+; no other proxy is free, "
                                                                         "backing off$")
                                                              .arg(QRegularExpression::escape(shown)))),
                  1)
            << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("a new worker takes the next free proxy"))) << all.toStdString();

    // The queue keeps both proxies blocked for their cool-down, for every worker of the run.
    const QMap<QString, ProxyMark> marks = proxyMarks(queueFile(home.path()));
    QStringList expectedKeys{shownA, shownB};
    expectedKeys.sort();
    EXPECT_EQ(marks.keys(), expectedKeys) << all.toStdString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString& shown : {shownA, shownB}) {
        EXPECT_GE(marks[shown].blocks, 1) << shown.toStdString();
        EXPECT_GT(marks[shown].blockedUntil, now + kCoolDownSeconds * 1000 / 2) << shown.toStdString();
    }

    // The site answers again: the run completes without losing or doubling a place.
    home.site().setSwitch("blockClient", "");
    const BatchResult result = RunHome::finish(*process, lines, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    QStringList names;
    for (const PlaceRecord& record : readProject(result.projectFolder()))
        names << record.name;
    EXPECT_EQ(names, twoByThreeNames());
    const QString output = result.lines.join('\n');
    EXPECT_TRUE(result.linesStartingWith(QStringLiteral("run: given up: ")).isEmpty()) << output.toStdString();
    // Each search was made to its end once, by the worker the site refused.
    EXPECT_EQ(countMatching(result.lines, QRegularExpression(QStringLiteral("^worker \\d: job \\d done: "))), 6)
        << output.toStdString();
    EXPECT_FALSE(home.site().state()["blockedRequests"].empty());
}
