// mailfetch.dat against a small web site of our own on 127.0.0.1.

#include "LocalSite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::string cloudflare(const std::string& address, unsigned char key)
{
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", key);
    std::string hex = buf;
    // Unsigned, so that a byte above 0x7f stays within two hex digits instead of being
    // sign-extended; buf has room for just two and the terminator.
    for (unsigned char ch : address) {
        std::snprintf(buf, sizeof buf, "%02x", ch ^ key);
        hex += buf;
    }
    return hex;
}

// Handlers run later, when a request comes in, and hold `site` by reference, so it must live as
// long as the server answers. Each one counts its request through hit(), which the page limit test
// relies on.
void samplePages(httplib::Server& server, LocalSite& site)
{
    server.Get("/", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        // The address has its @ as a numeric entity. The links lead to the pages with the other
        // hiding styles, and also to a PDF, an image and a host under .invalid, a reserved ending
        // that never resolves.
        res.set_content("<html><body><h1>Bar Pepe</h1><p>Escríbenos: hola&#64;shop.es</p>"
                        "<a href='/contacto'>Contacto</a> <a href='/quienes-somos'>Nosotros</a>"
                        "<a href='/carta.pdf'>Carta</a> <a href='/logo'>logo</a>"
                        "<a href='http://elsewhere.invalid/contact'>partner</a>"
                        "<a href='/blog/1'>blog</a></body></html>",
                        "text/html; charset=utf-8");
    });
    server.Get("/contacto", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        // Three styles on one page: words in brackets, a percent-encoded mailto with capitals and
        // a query, and the XORed form, whose address is only in the link's fragment and not in the
        // visible text.
        res.set_content("<p>reservas [at] shop [dot] es</p>"
                        "<a href='mailto:Eventos%40Shop.es?subject=x'>eventos</a>"
                        "<a href='/cdn-cgi/l/email-protection#" +
                            cloudflare("oculto@shop.es", 0x33) + "'>[email protected]</a>",
                        "text/html");
    });
    server.Get("/quienes-somos", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        res.set_redirect("/equipo");
    });
    server.Get("/equipo", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        res.set_content("<p>jefa(at)shop(dot)es</p>", "text/html");
    });
    server.Get("/logo", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        // The path has no file extension, so only the content type tells the crawler that this is
        // an image.
        res.set_content("binary\x01\x02 imagen@shop.es", "image/png");
    });
    // Each page links to the next number, so the chain has no end of its own.
    server.Get(R"(/blog/(\d+))", [&site](const httplib::Request& req, httplib::Response& res) {
        site.hit();
        const int n = std::stoi(req.matches[1]);
        res.set_content("<a href='/blog/" + std::to_string(n + 1) + "'>next</a>", "text/html");
    });
    server.Get("/slowsite", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        res.set_content("<a href='/slow'>Contacto</a>", "text/html");
    });
    server.Get("/slow", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        site.answerLate(res, 20, "<p>tarde@shop.es</p>");
    });
    server.Get("/trampas", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        res.set_content("<form><input type=email placeholder='tu@email.com' title='Tu correo'></form>"
                        "<p>Look at this dot com. Close at home dot com.</p><ul><li>your@email.com</li></ul>"
                        "<p>Escríbenos: split<span>@</span>bartest.es o <b>bold</b>@bartest.es</p>",
                        "text/html; charset=utf-8");
    });
    server.Get("/huge", [&site](const httplib::Request&, httplib::Response& res) {
        site.hit();
        // One address before and one after 8 MiB of filler, so the result shows how far the page
        // was read.
        std::string body = "<p>primero@shop.es</p><p>";
        body.append(8 * 1024 * 1024, 'x');
        body += "</p><p>ultimo@shop.es</p>";
        res.set_content(body, "text/html");
    });
}

struct CrawlerRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CrawlerRun runCrawler(const QStringList& arguments, const QString& home)
{
    QProcess process;
    process.setProgram(QStringLiteral(PHV_DIST_DIR "/mailfetch.dat"));
    process.setArguments(arguments);
    // A process environment replaces the whole inherited one, so it starts as a copy with the
    // program folder added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PLACEHARVEST_HOME", home);
    process.setProcessEnvironment(env);
    process.start();
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The printed lines run together, as the e-mail worker joins them: "a; b; c".
QStringList addresses(const CrawlerRun& run)
{
    return QString(run.out).remove('\n').trimmed().split("; ", Qt::SkipEmptyParts);
}

// GoogleTest builds a new fixture object for each test, so every test has its own site, hit count
// and empty program folder.
class Crawl : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    LocalSite site{samplePages};
    QTemporaryDir home;
};

TEST_F(Crawl, VisitsContactPagesAndDecodesEveryHidingStyle)
{
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/"), "MAXPAGINAS=30", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    const QStringList found = addresses(run);
    // The comparison is case-sensitive, so "Eventos%40Shop.es" must come out in lower case. The
    // jefa address is found only by following the redirect from /quienes-somos to /equipo.
    for (const char* expected : {"hola@shop.es", "reservas@shop.es", "eventos@shop.es", "oculto@shop.es", "jefa@shop.es"})
        EXPECT_TRUE(found.contains(expected)) << expected << " in " << run.out.toStdString();
    EXPECT_FALSE(found.contains("imagen@shop.es")) << "images are not read";
    // removeDuplicates returns how many entries it removed, so 0 means no address was printed
    // twice.
    EXPECT_EQ(QStringList(found).removeDuplicates(), 0);
}

TEST_F(Crawl, PrintsOnlyWhatIsOnThePage)
{
    const CrawlerRun run =
        runCrawler({"URLBASE=" + site.url("/trampas"), "MAXPAGINAS=1", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    // The raw output is compared, which also fixes its format: one address a line, with "; "
    // before each one after the first.
    EXPECT_EQ(run.out, "split@bartest.es\n; bold@bartest.es\n") << "placeholders and prose give nothing";
}

TEST_F(Crawl, StopsAtThePageLimit)
{
    // All settings go in a single argument separated by blanks, unlike the other tests, so this
    // form is covered too.
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/blog/1") + " MAXPAGINAS=4 TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(addresses(run).isEmpty());
    EXPECT_EQ(site.hits(), 4);
}

TEST_F(Crawl, EndsWithinItsTimeBudgetOnASlowPage)
{
    QElapsedTimer clock;
    clock.start();
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/slowsite"), "MAXPAGINAS=30", "TIMEOUT=1500"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(addresses(run).isEmpty());
    // The bound lies between the 1.5 s budget and the 20 s delay: a crawler that waited for the
    // slow page would miss it.
    EXPECT_LT(clock.elapsed(), 15000) << "the slow page holds its answer for 20 s";
}

TEST_F(Crawl, ReadsOnlyTheStartOfAHugePage)
{
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/huge"), "MAXPAGINAS=2", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(addresses(run), QStringList{"primero@shop.es"});
}

TEST_F(Crawl, AppliesTheIgnoreListOfTheProgramFolder)
{
    QFile list(home.filePath("mailstoignore.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("@facebook.com\rRESERVAS@\r");
    list.close();
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/contacto"), "MAXPAGINAS=1", "TIMEOUT=20000"}, home.path());
    const QStringList found = addresses(run);
    EXPECT_FALSE(found.contains("reservas@shop.es"));
    EXPECT_TRUE(found.contains("eventos@shop.es"));
    const CrawlerRun unfiltered =
        runCrawler({"URLBASE=" + site.url("/contacto"), "MAXPAGINAS=1", "TIMEOUT=20000", "FILTRO=0"}, home.path());
    EXPECT_TRUE(addresses(unfiltered).contains("reservas@shop.es")) << "the filter setting is off";
}

TEST_F(Crawl, FallsBackToTheSitesRootWhenTheStartPageFails)
{
    const CrawlerRun run =
        runCrawler({"URLBASE=" + site.url("/gone/carta.html"), "MAXPAGINAS=1", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(addresses(run), QStringList{"hola@shop.es"});
}

TEST_F(Crawl, ExplainsABadCommandLine)
{
    const CrawlerRun run = runCrawler({"MAXPAGINAS=3"}, home.path());
    // The exit code is 2 and the reason goes to standard error, so that standard output carries
    // nothing a reader could take for an address.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("URLBASE")) << run.err.toStdString();
}

// The address must be out before the slow pages are read, and the crawl over by its deadline.
TEST(CrawlHandOver, PrintsEachAddressAtOnceAndEndsByItsDeadline)
{
    // runCrawler returns only once the program has ended, so this test starts the process itself
    // to look at the output midway.
    LocalSite slow(slowLinksPages);
    QTemporaryDir home;
    QProcess process;
    process.setProgram(QStringLiteral(PHV_DIST_DIR "/mailfetch.dat"));
    // DEADLINE is far shorter than TIMEOUT, so an end near 3 s can only come from the deadline.
    process.setArguments({"URLBASE=" + slow.url("/"), "MAXPAGINAS=30", "TIMEOUT=50000", "DEADLINE=3000"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PLACEHARVEST_HOME", home.path());
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start();
    ASSERT_TRUE(process.waitForReadyRead(2500)) << "nothing printed while the slow pages are read";
    // Still running, so the address was not held back until the end.
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), "info@slowlinks.es\n");
    ASSERT_TRUE(process.waitForFinished(6000));
    EXPECT_LT(clock.elapsed(), 4500) << "DEADLINE=3000";
    EXPECT_EQ(process.exitCode(), 0);
}

// 146 000 different addresses in 3 MB: the time limit holds however many addresses a page has.
TEST(CrawlHandOver, APageFullOfAddressesKeepsTheTimeLimit)
{
    LocalSite many([](httplib::Server& server, LocalSite&) {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            std::string body = "<html><body><p>";
            for (int i = 0; i < 146000; ++i)
                body += "u" + std::to_string(i) + "@s" + std::to_string(i % 97) + ".es ";
            // In capitals the test server does not compress it, which would cost seconds of its own.
            res.set_content(body + "</p></body></html>", "TEXT/HTML");
        });
    });
    QTemporaryDir home;
    QElapsedTimer clock;
    clock.start();
    const CrawlerRun run = runCrawler({"URLBASE=" + many.url("/"), "MAXPAGINAS=1", "TIMEOUT=3000"}, home.path());
    EXPECT_LT(clock.elapsed(), 4500) << "TIMEOUT=3000";
    EXPECT_EQ(run.exitCode, 0);
    // How many addresses get out before the limit depends on the machine, so only the first one,
    // in page order, and the lack of repeats are checked.
    const QStringList found = addresses(run);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first(), "u0@s0.es");
    EXPECT_EQ(QStringList(found).removeDuplicates(), 0);
}

} // namespace
