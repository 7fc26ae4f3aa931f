// The e-mail worker pool with stand-in crawlers: fast, two-line, silent, held and
// never-ending ones, written as small shell scripts in a temporary program folder. A held
// crawler waits for its gate file, so a test decides when it answers.

#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/RunView.h"
#include "email/EmailWorkers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>

using phv::email::EmailWorkers;

namespace {

// Keeps just the latest text of each kind, so a test reads the state after the last update and not
// the sequence that led to it.
class RecordingView : public phv::RunView
{
public:
    QString threads, status1;
    void setStatusLine1(const QString& text) override { status1 = text; }
    void setThreadsText(const QString& text) override { threads = text; }
};

// Shared set-up for the pool tests. The host callbacks capture this fixture and the pool gets a
// pointer to its view, so the pool must not outlive it. Each test holds its pool in a local
// variable, which is destroyed at the end of the test body, before the fixture's members.
class EmailWorkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder is still empty here, so the English texts that the tests compare
        // with cannot come from a file in it.
        context.language.load("english", dir.path() + "/");
        context.config.FiltroWebEmails = 1;
        context.config.opiniones = 1;
        context.config.iframe = 1;
    }

    // Writes an executable shell script and returns its path. Using a name again replaces the
    // earlier script, which the searching test does in each round of its loop.
    QString crawler(const QString& name, const QString& body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The shell's own process number goes to the shared pids file before the body runs, so a
        // script that never ends is recorded too. Appending lets several crawlers use the same
        // file.
        file.write(("#!/bin/sh\necho $$ >> " + dir.filePath("pids") + "\n" + body + "\n").toUtf8());
        // Closing flushes the text to disk before a process can start the script.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Builds a pool on the fixture's context, with callbacks that leave their traces in the
    // fixture. Without limits the pool runs on the defaults of TimeLimits, which the deadline test
    // relies on.
    std::unique_ptr<EmailWorkers> pool(const QString& crawlerPath, phv::email::TimeLimits limits = {})
    {
        phv::email::EmailHost host;
        host.rewriteRow = [this](PlaceRecord& record) { rewrites.append(record.name + "=" + record.email); };
        host.refreshRow = [](const PlaceRecord&) {};
        host.mailIgnoreList = [this] { return ignoreList; };
        host.view = &port;
        auto workers = std::make_unique<EmailWorkers>(context, host);
        workers->setCrawlerProgram(crawlerPath);
        workers->setTimeLimits(limits);
        return workers;
    }

    // Adds a record and returns a reference to the stored element, not to the local copy, so a
    // test sees what the pool writes into it.
    PlaceRecord& place(const QString& name, const QString& website = "http://shop.es")
    {
        PlaceRecord record;
        record.name = name;
        record.website = website;
        // Taken before the record is added, so row numbers start at 0.
        record.rowNumber = int(records.size());
        // Forty plain letters are neither "ok4" nor a text ending in "...", so the check in the
        // first test fails unless the pool has changed this field.
        record.reviewsText = QString(40, 'r');
        record.embedCode = "<iframe src=x></iframe>";
        records.push_back(record);
        return records.back();
    }

    // Script lines that wait until open(name) is called.
    QString gate(const QString& name) const
    {
        // Polls every 10 ms. The closing line break lets the caller append the rest of the script
        // directly.
        return "while [ ! -e '" + dir.filePath(name) + "' ]; do sleep 0.01; done\n";
    }
    // An empty file is enough. It stays in place, so a crawler started later passes the same gate
    // at once.
    void open(const QString& name) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Looks up each recorded process number under /proc. An ended process keeps its entry there
    // until it is waited for, so a false result needs the crawlers to be reaped and not just
    // killed. Without a pids file no crawler got as far as its first line.
    bool anyCrawlerAlive()
    {
        QFile pids(dir.filePath("pids"));
        if (!pids.open(QIODevice::ReadOnly))
            return false;
        // The text ends in a line break, so the split leaves an empty last piece. It must be
        // skipped, because "/proc/" itself exists and would count as a living crawler.
        for (const QByteArray& line : pids.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && QDir("/proc/" + QString::fromLatin1(line.trimmed())).exists())
                return true;
        return false;
    }

    QTemporaryDir dir;
    AppContext context;
    RecordingView port;
    // A deque, because adding at its end leaves references to earlier records valid while the pool
    // and the tests still use them.
    std::deque<PlaceRecord> records;
    QStringList rewrites;
    // Just the separator. Tests with shop.es still get addresses with this list, so its empty
    // entries must not match a host.
    QString ignoreList = "\r";
};

// Four places stay below the five workers, so none has to wait and each runs the program that was
// set when it was queued.
TEST_F(EmailWorkersTest, CrawlerOutputBecomesTheFieldAndEveryRowIsRewritten)
{
    const QString fast = crawler("fast", "echo 'a@b.com; c@d.es'");
    const QString twoLines = crawler("two", "echo a@b.com; echo c@d.es");
    const QString silent = crawler("silent", "true");
    auto workers = pool(fast);
    PlaceRecord& one = place("one");
    workers->queuePlace(one);
    workers->setCrawlerProgram(twoLines);
    PlaceRecord& two = place("two");
    workers->queuePlace(two);
    workers->setCrawlerProgram(silent);
    PlaceRecord& three = place("three");
    workers->queuePlace(three);
    PlaceRecord& noSite = place("nosite", "  ");
    workers->queuePlace(noSite);
    // The crawlers run beside the test, so the fields may be compared only after the drain has
    // returned.
    workers->drain();

    EXPECT_EQ(one.email, "a@b.com; c@d.es");
    EXPECT_EQ(two.email, "a@b.comc@d.es") << "lines are joined with nothing between them";
    EXPECT_EQ(three.email, "-");
    EXPECT_EQ(noSite.email, "-");
    for (const PlaceRecord* record : {&one, &two, &three, &noSite}) {
        EXPECT_EQ(record->writtenMark, 1);
        EXPECT_TRUE(rewrites.contains(record->name + "=" + record->email)) << record->name.toStdString();
        EXPECT_TRUE(record->reviewsText == "ok4" || record->reviewsText.endsWith("...")) << record->reviewsText.toStdString();
    }
    EXPECT_EQ(rewrites.size(), 4) << "each row rewritten once";
    EXPECT_EQ(workers->pendingCount(), 0);
    EXPECT_EQ(port.threads, "Threads: 0 of 0");
}

TEST_F(EmailWorkersTest, SixthPlaceWaitsForAFreeWorker)
{
    // The closed gate keeps all five workers busy, which makes the texts checked before open()
    // independent of timing.
    auto workers = pool(crawler("held", gate("go") + "echo x@y.es"));
    for (int i = 0; i < 6; ++i)
        workers->queuePlace(place(QString("p%1").arg(i)));
    EXPECT_EQ(port.threads, "Threads: 5 of 6");
    EXPECT_EQ(records.back().email, "[ pending... ]");
    EXPECT_EQ(records.front().email, "[ searching... ]");
    open("go");
    workers->drain();
    for (const PlaceRecord& record : records)
        EXPECT_EQ(record.email, "x@y.es");
}

TEST_F(EmailWorkersTest, NeverEndingCrawlerIsEndedAfterTwoOverrunsWhileDraining)
{
    phv::email::TimeLimits limits;
    // Two overruns of 300 ms give the 600 ms lower bound checked below, far less than the script's
    // 60 s sleep.
    limits.drainOverrunMs = 300;
    auto workers = pool(crawler("hang", "sleep 60"), limits);
    PlaceRecord& stuck = place("stuck");
    workers->queuePlace(stuck);
    QElapsedTimer clock;
    clock.start();
    workers->drain();
    EXPECT_EQ(stuck.email, "-");
    EXPECT_EQ(stuck.writtenMark, 1);
    EXPECT_GE(clock.elapsed(), 600) << "the first overrun only marks the record";
    // The drain ends only after every worker, so its crawler is gone by now.
    EXPECT_FALSE(anyCrawlerAlive()) << "ending a worker ends its crawler";
}

TEST_F(EmailWorkersTest, OverrunWhileSearchingEndsTheWorkerAtItsSecondOverrun)
{
    phv::email::TimeLimits limits;
    limits.searchOverrunMs = 200;
    auto workers = pool(crawler("hang", "sleep 60"), limits);
    PlaceRecord& stuck = place("stuck");
    workers->queuePlace(stuck);
    QElapsedTimer clock;
    // The 30 s cap on the loop is shorter than the script's 60 s sleep, so a dash found in time
    // cannot come from the crawler ending by itself.
    clock.start();
    // Later places give the supervision passes that watch the first worker's clock.
    for (int i = 0; clock.elapsed() < 30000 && stuck.email != "-"; ++i) {
        // A pause shorter than the 200 ms limit, so passes come more often than overruns.
        QThread::msleep(150);
        workers->setCrawlerProgram(crawler("fast", "echo f@g.es"));
        workers->queuePlace(place(QString("next%1").arg(i)));
    }
    // Checked before the drain, so that the dash is known to come from supervision while queuing.
    EXPECT_EQ(stuck.email, "-");
    EXPECT_EQ(stuck.emailTimeoutMark, 1);
    workers->drain();
    EXPECT_EQ(stuck.writtenMark, 1);
}

TEST_F(EmailWorkersTest, StopDuringDrainEndsLateWorkersAtTheirFirstOverrun)
{
    phv::email::TimeLimits limits;
    limits.drainOverrunMs = 300;
    auto workers = pool(crawler("hang", "sleep 60"), limits);
    // Seven places are two more than the workers, so the stop meets both running and waiting ones,
    // and each must still be finished and written.
    for (int i = 0; i < 7; ++i)
        workers->queuePlace(place(QString("p%1").arg(i)));
    context.run.requestStop(phv::StopReason::UserCancel);
    workers->drain();
    for (const PlaceRecord& record : records) {
        EXPECT_EQ(record.email, "-");
        EXPECT_EQ(record.writtenMark, 1);
    }
    EXPECT_EQ(records.back().emailTimeoutMark, 1);
    EXPECT_FALSE(anyCrawlerAlive());
}

TEST_F(EmailWorkersTest, AWorkerEndedByTheDrainKeepsWhatTheCrawlerHadPrinted)
{
    phv::email::TimeLimits limits;
    limits.drainOverrunMs = 300;
    // The second line brings its own "; " because lines are joined with nothing between them.
    auto workers = pool(crawler("early", "echo a@b.es; echo '; c@d.es'; sleep 60"), limits);
    PlaceRecord& slow = place("slow");
    workers->queuePlace(slow);
    workers->drain();
    EXPECT_EQ(slow.email, "a@b.es; c@d.es");
    EXPECT_TRUE(rewrites.contains("slow=a@b.es; c@d.es"));
    EXPECT_FALSE(anyCrawlerAlive());
}

TEST_F(EmailWorkersTest, CrawlerIsToldTheFilterSettingAndADeadlineBeforeItWouldBeEnded)
{
    context.config.FiltroWebEmails = 0;
    // Five crawlers held while the places are queued: the sixth place starts in the drain.
    auto workers = pool(crawler("args", gate("go") + "echo \"$@\""));
    for (int i = 0; i < 6; ++i)
        workers->queuePlace(place(QString("p%1").arg(i)));
    open("go");
    workers->drain();
    const QString common = "URLBASE=http://shop.es/ MAXPAGINAS=30 TIMEOUT=50000 FILTRO=0 DEADLINE=";
    // Both deadlines are nine tenths of the time allowed: 2 x 25 s = 50 s gives 45000 ms, and 2 x
    // 10 s = 20 s gives 18000 ms.
    EXPECT_EQ(records.front().email, common + "45000") << "two 25 s overruns while searching";
    EXPECT_EQ(records.back().email, common + "18000") << "two 10 s overruns while draining";
}

TEST_F(EmailWorkersTest, IgnoreListAndMissingCrawlerGiveADash)
{
    const QString fast = crawler("fast", "echo a@b.com");
    ignoreList = "GMAIL\r@facebook.com\r";
    EXPECT_EQ(EmailWorkers::harvestEmail("HTTPS://WWW.Gmail-Shop.es/x", true, ignoreList, fast, 5000, [] { return false; }),
              "-");
    EXPECT_EQ(EmailWorkers::harvestEmail("https://gmail-shop.es", false, ignoreList, fast, 5000, [] { return false; }),
              "a@b.com");
    EXPECT_EQ(EmailWorkers::harvestEmail("https://facebook.com", true, ignoreList, fast, 5000, [] { return false; }),
              "a@b.com")
        << "entries with @ never match a host";
    EXPECT_EQ(EmailWorkers::harvestEmail("https://shop.es", true, ignoreList, dir.filePath("missing.dat"), 5000,
                                         [] { return false; }),
              "-");
}

} // namespace
