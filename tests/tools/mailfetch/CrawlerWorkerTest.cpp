// The e-mail workers with the real mailfetch.dat against web sites of our own on 127.0.0.1.

#include "LocalSite.h"

#include "core/AppContext.h"
#include "email/EmailWorkers.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <deque>
#include <map>

using phv::email::EmailWorkers;

namespace {

// The path is put together at compile time from PHV_DIST_DIR, so the tests run the program found
// in that folder.
const QString crawler = QStringLiteral(PHV_DIST_DIR "/mailfetch.dat");

// Each test gets a new fixture, so neither the home folder nor the context carries anything over
// from one test to the next.
class CrawlerWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        context.language.load("english", home.path());
    }

    QString harvest(const QString& website, bool applyFilter = true)
    {
        return EmailWorkers::harvestEmail(website, applyFilter, "\r", crawler, 30000, [] { return false; });
    }

    // Declared before the context, so the folder is made first and removed last.
    phv_test::TemporaryProgramHome home;
    AppContext context;
};

// The drain ends the worker long before the slow pages answer; the address must survive it.
TEST_F(CrawlerWorker, AnAddressOnTheHomePageSurvivesADrainThatEndsTheCrawler)
{
    LocalSite site(slowLinksPages);
    phv::email::TimeLimits limits;
    // One second is far less than the 20 s a contact page takes, so the drain runs out while those
    // pages are still unanswered.
    limits.drainOverrunMs = 1000;
    EmailWorkers workers(context, {});
    workers.setCrawlerProgram(crawler);
    workers.setTimeLimits(limits);
    std::deque<PlaceRecord> records(1);
    // The check after the drain reads the address from this same record, so the record has to live
    // until drain() has returned.
    PlaceRecord& place = records.front();
    place.name = "Slow links";
    place.website = site.url("/");
    workers.queuePlace(place);
    QElapsedTimer clock;
    clock.start();
    workers.drain();
    EXPECT_EQ(place.email, "info@slowlinks.es");
    // Ten seconds is half the wait of a single slow page: a drain that sat out even one of them
    // would fail here.
    EXPECT_LT(clock.elapsed(), 10000) << "the drain ends the worker after two short overruns";
}

// The website as a listing gives it reaches the site as a browser would ask for it.
TEST_F(CrawlerWorker, NonAsciiAndEscapedAddressesReachTheRightPage)
{
    // Raw request targets, exactly as they must arrive, and the address each page shows.
    const std::map<std::string, std::string> pages = {
        {"/men%C3%BA.html", "menu@shop.es"},
        {"/%E6%97%A5%E6%9C%AC.html", "nihon@shop.es"},
        {"/buscar?q=a%26b", "query@shop.es"},
        {"/p%2Fq", "slash@shop.es"},
    };
    LocalSite site([&pages](httplib::Server& server, LocalSite&) {
        // The lookup uses req.target, the raw target with its query, because httplib decodes
        // req.path: there /p%2Fq would read /p/q and a wrongly decoded request could go unnoticed.
        server.Get(".*", [&pages](const httplib::Request& req, httplib::Response& res) {
            const auto page = pages.find(req.target);
            if (page == pages.end()) {
                res.status = 404;
                res.set_content("<p>Not here: " + req.target + "</p>", "text/html");
                return;
            }
            res.set_content("<p>" + page->second + "</p>", "text/html");
        });
    });
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The first two entries must arrive as the same target: ú is encoded to %C3%BA, while escapes
    // already present are kept and not encoded again to %25C3%25BA.
    const Case cases[] = {
        {"/menú.html", "menu@shop.es"},       {"/men%C3%BA.html", "menu@shop.es"}, {"/日本.html", "nihon@shop.es"},
        {"/buscar?q=a%26b", "query@shop.es"}, {"/p%2Fq", "slash@shop.es"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harvest(site.url(QString::fromUtf8(c.path))), c.expected) << c.path;
}

TEST_F(CrawlerWorker, TheIgnoreListFileIsAppliedOnlyWhileTheFilterIsOn)
{
    LocalSite site([](httplib::Server& server, LocalSite&) {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>reservas@shop.es</p><p>info@shop.es</p>", "text/html");
        });
    });
    // The file is closed before the first harvest so that the entry is on disk when the list is
    // read. The entry matches the start of one address and leaves the other alone.
    QFile list(home.path("mailstoignore.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("reservas@\r");
    list.close();
    EXPECT_EQ(harvest(site.url("/"), true), "info@shop.es");
    // Same site, same list file: without the filter both addresses come back, in page order and
    // joined by "; ".
    EXPECT_EQ(harvest(site.url("/"), false), "reservas@shop.es; info@shop.es");
}

} // namespace
