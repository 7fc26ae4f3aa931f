// Runs with e-mail harvesting on: the places' websites are pages of a small local site, the
// real crawler reads them and the workbook holds the addresses it found. A stop while a place
// is handed over to the e-mail workers leaves the workbook and the run's count in step.
#include "PlaceWebsites.h"
#include "RunData.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

using namespace phv::runtest;
using nlohmann::json;

namespace {

int placesStored(const BatchResult& result)
{
    return int(result.linesStartingWith(QStringLiteral("place: ")).size());
}

STRconfig emailOptions()
{
    STRconfig config = fullOptions();
    config.email = 1;
    return config;
}

// The stopped run's count agrees with its workbook; continuing completes the "tapas" searches
// with every place once and the rows numbered without gaps.
void expectStoppedThenCompleted(RunHome& home, const BatchResult& stopped)
{
    ASSERT_FALSE(stopped.crashed) << stopped.errors.toStdString();
    ASSERT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString();
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(int(readProject(folder).size()), placesStored(stopped)) << stopped.lines.join('\n').toStdString();

    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    const auto records = readProject(folder);
    EXPECT_EQ(records.size(), 11u);
    for (const auto& [name, count] : countByName(records))
        EXPECT_EQ(count, 1) << name.toStdString();
    for (size_t row = 0; row < records.size(); ++row)
        EXPECT_EQ(records[row].rowNumber, int(row));
}

} // namespace

TEST(EmailRun, TheWorkbookHoldsTheAddressesFoundOnThePlacesWebsites)
{
    PlaceWebsites sites;
    ASSERT_TRUE(sites.ok());
    json data = twoByTwoData();
    sites.pointAt(data);
    // One place without a website and one on the web ignore list: no crawl for them.
    for (auto& p : data["places"]) {
        if (p["id"] == "a3")
            p["website"] = "";
        else if (p["id"] == "b2")
            p["website"] = "https://www.facebook.com/b2";
    }
    STRconfig config = emailOptions();
    config.opiniones = 0;
    config.FiltroWebEmails = 1;
    RunHome home(data, config, {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();

    const auto records = readProject(result.projectFolder());
    ASSERT_EQ(records.size(), 11u);
    const QString base = QString::fromStdString(sites.base());
    for (const PlaceRecord& record : records) {
        SCOPED_TRACE(record.name.toStdString());
        const QString id = record.website.section(QLatin1Char('/'), -2, -2);
        if (record.website.startsWith(base)) {
            EXPECT_TRUE(record.email.contains(QStringLiteral("reservas@") + id + QStringLiteral(".example")))
                << record.email.toStdString();
            EXPECT_TRUE(record.email.contains(QStringLiteral("info@") + id + QStringLiteral(".example")))
                << record.email.toStdString();
        } else {
            EXPECT_FALSE(record.email.contains(QLatin1Char('@'))) << record.email.toStdString();
        }
    }
}

// Stop after the place was harvested, while its reviews are read (the site holds the second
// place's reviews list as it opens): its row never reaches the workbook, so it must not stay
// behind as stored (in the count or the results list).
TEST(EmailHandOver, AStopBeforeTheRowIsWrittenLeavesNoRowTheWorkbookLacks)
{
    PlaceWebsites sites;
    ASSERT_TRUE(sites.ok());
    json data = twoByTwoData();
    sites.pointAt(data);
    RunHome home(data, emailOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    home.site().setSwitch("holdReviews", "a2");
    auto process = home.start(false);
    ASSERT_TRUE(home.site().waitForHold("reviews/a2")) << "the run never opened the reviews of a2";
    ::kill(pid_t(process->processId()), SIGTERM);
    EXPECT_TRUE(signalTaken(process->processId(), SIGTERM));
    home.site().releaseHolds();
    home.site().setSwitch("holdReviews", "");
    const BatchResult stopped = RunHome::finish(*process, {});
    expectStoppedThenCompleted(home, stopped);
}

// Stop while the place is being queued for its e-mail (its crawler has just asked for the
// site): the write is skipped, so the drain must not store the row either, and the place's
// pending key must go, or continuing stores the place a second time.
TEST(EmailDrain, AStopWhileThePlaceIsQueuedStoresItNeitherThenNorTwice)
{
    PlaceWebsites sites;
    ASSERT_TRUE(sites.ok());
    json data = twoByTwoData();
    sites.pointAt(data);
    STRconfig config = emailOptions();
    config.opiniones = 0;
    RunHome home(data, config, {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    std::atomic<qint64> program{0};
    std::atomic<bool> signalled{false};
    sites.onStartPage = [&](const std::string&) {
        if (program != 0 && !signalled.exchange(true))
            ::kill(pid_t(program.load()), SIGTERM);
    };
    // At full waits the queueing waits outlast the start of the first crawler.
    auto process = home.start(false, 1.0);
    program = process->processId();
    const BatchResult stopped = RunHome::finish(*process, {});
    EXPECT_TRUE(signalled);
    expectStoppedThenCompleted(home, stopped);
}
