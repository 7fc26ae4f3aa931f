// mailfetch.dat against a small web site of our own on 127.0.0.1.

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Web site under test, served from its own thread for the life of the object. Each page sets one
// trap for the crawler: hidden addresses, a redirect, an image, an endless chain, a slow answer or
// a huge body. Every handler counts its request in m_hits, so a test can check how many pages were
// fetched.
class LocalSite
{
public:
    LocalSite()
    {
        m_server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("<html><body><h1>Bar Pepe</h1><p>Escríbenos: hola&#64;shop.es</p>"
                            "<a href='/contacto'>Contacto</a> <a href='/quienes-somos'>Nosotros</a>"
                            "<a href='/carta.pdf'>Carta</a> <a href='/logo'>logo</a>"
                            "<a href='http://elsewhere.invalid/contact'>partner</a>"
                            "<a href='/blog/1'>blog</a></body></html>",
                            "text/html; charset=utf-8");
        });
        // Three hiding styles on one page: spelled-out signs, a percent-encoded mailto with a
        // capital letter and a query, and an XOR-coded link fragment.
        m_server.Get("/contacto", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("<p>reservas [at] shop [dot] es</p>"
                            "<a href='mailto:Eventos%40Shop.es?subject=x'>eventos</a>"
                            "<a href='/cdn-cgi/l/email-protection#" +
                                cloudflare("oculto@shop.es", 0x33) + "'>[email protected]</a>",
                            "text/html");
        });
        // The address sits behind a redirect, so reaching it costs two hits: this one and /equipo.
        m_server.Get("/quienes-somos", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_redirect("/equipo");
        });
        m_server.Get("/equipo", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("<p>jefa(at)shop(dot)es</p>", "text/html");
        });
        // The path has no extension, so the Content-Type is what marks this as an image. The body
        // holds a well-formed address that would show up if it were scanned.
        m_server.Get("/logo", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("binary\x01\x02 imagen@shop.es", "image/png");
        });
        // An endless chain: /blog/1 links to /blog/2, that to /blog/3 and so on. A crawl that
        // starts here ends through a limit, not for lack of links.
        m_server.Get(R"(/blog/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++m_hits;
            const int n = std::stoi(req.matches[1]);
            res.set_content("<a href='/blog/" + std::to_string(n + 1) + "'>next</a>", "text/html");
        });
        m_server.Get("/slowsite", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            res.set_content("<a href='/slow'>Contacto</a>", "text/html");
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            // Up to 200 waits of 100 ms make 20 s. Checking m_stopping in each round lets the
            // destructor finish without sitting out the rest.
            for (int i = 0; i < 200 && !m_stopping; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("<p>tarde@shop.es</p>", "text/html");
        });
        m_server.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            ++m_hits;
            std::string body = "<p>primero@shop.es</p><p>";
            // 8 MiB of filler keep the second address far away from the start of the page.
            body.append(8 * 1024 * 1024, 'x');
            body += "</p><p>ultimo@shop.es</p>";
            res.set_content(body, "text/html");
        });
        // Binding happens before the thread starts, so m_port is already set when a test asks for
        // a url. A free port chosen by the system avoids clashes between parallel runs.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LocalSite()
    {
        // The flag goes first so that a handler still waiting in /slow leaves its loop. The join
        // must come last, because destroying a joinable std::thread ends the program.
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int hits() const { return m_hits; }

    static std::string cloudflare(const std::string& address, unsigned char key)
    {
        // Two hex digits and the terminating null.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", key);
        std::string hex = buf;
        for (unsigned char ch : address) {
            std::snprintf(buf, sizeof buf, "%02x", ch ^ key);
            hex += buf;
        }
        return hex;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Atomic because handlers run on server threads while the test thread reads the count or sets
    // the stop flag.
    std::atomic<int> m_hits{0};
    std::atomic<bool> m_stopping{false};
};

struct CrawlerRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program as a child process and collects its result. Each list entry reaches it as
// one argument, spaces included, since no shell is involved. The home folder is set in the child's
// environment alone, leaving that of the test process unchanged.
CrawlerRun runCrawler(const QStringList& arguments, const QString& home)
{
    QProcess process;
    process.setProgram(QStringLiteral(PHV_DIST_DIR "/mailfetch.dat"));
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PLACEHARVEST_HOME", home);
    process.setProcessEnvironment(env);
    process.start();
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QStringList addresses(const CrawlerRun& run)
{
    EXPECT_EQ(run.out.count('\n'), 1) << "one line: " << run.out.toStdString();
    return run.out.trimmed().split("; ", Qt::SkipEmptyParts);
}

class Crawl : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a usable home folder.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    LocalSite site;
    QTemporaryDir home;
};

TEST_F(Crawl, VisitsContactPagesAndDecodesEveryHidingStyle)
{
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/"), "MAXPAGINAS=30", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    const QStringList found = addresses(run);
    for (const char* expected : {"hola@shop.es", "reservas@shop.es", "eventos@shop.es", "oculto@shop.es", "jefa@shop.es"})
        EXPECT_TRUE(found.contains(expected)) << expected << " in " << run.out.toStdString();
    // This would fail if /logo were judged by its link instead of its content type.
    EXPECT_FALSE(found.contains("imagen@shop.es")) << "images are not read";
    // removeDuplicates returns how many entries it removed, so 0 means each address was printed
    // once. It works on a copy because found is const.
    EXPECT_EQ(QStringList(found).removeDuplicates(), 0);
}

TEST_F(Crawl, StopsAtThePageLimit)
{
    // All three options travel in one argument here, while the other tests pass them separately.
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/blog/1") + " MAXPAGINAS=4 TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(addresses(run).isEmpty());
    // Pages /blog/1 to /blog/4 were fetched and the link to /blog/5 was not followed.
    EXPECT_EQ(site.hits(), 4);
}

TEST_F(Crawl, EndsWithinItsTimeBudgetOnASlowPage)
{
    QElapsedTimer clock;
    clock.start();
    // Running out of the 1500 ms budget still counts as success: exit code 0 and an empty line.
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/slowsite"), "MAXPAGINAS=30", "TIMEOUT=1500"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(addresses(run).isEmpty());
    EXPECT_LT(clock.elapsed(), 15000) << "the slow page holds its answer for 20 s";
}

TEST_F(Crawl, ReadsOnlyTheStartOfAHugePage)
{
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/huge"), "MAXPAGINAS=2", "TIMEOUT=20000"}, home.path());
    EXPECT_EQ(run.exitCode, 0);
    // The second address, behind the filler, must be missing, which shows that the body was cut.
    EXPECT_EQ(addresses(run), QStringList{"primero@shop.es"});
}

TEST_F(Crawl, AppliesTheIgnoreListOfTheProgramFolder)
{
    QFile list(home.filePath("mailstoignore.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("@facebook.com\rRESERVAS@\r");
    // Closing flushes the list to disk before the crawler starts and reads it.
    list.close();
    // A limit of one page keeps the result to the addresses on /contacto.
    const CrawlerRun run = runCrawler({"URLBASE=" + site.url("/contacto"), "MAXPAGINAS=1", "TIMEOUT=20000"}, home.path());
    const QStringList found = addresses(run);
    EXPECT_FALSE(found.contains("reservas@shop.es"));
    EXPECT_TRUE(found.contains("eventos@shop.es"));
}

TEST_F(Crawl, ExplainsABadCommandLine)
{
    const CrawlerRun run = runCrawler({"MAXPAGINAS=3"}, home.path());
    // A usage error has its own exit code and leaves standard output empty, so a reader of the
    // address line never gets the message mixed in.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("URLBASE")) << run.err.toStdString();
}

} // namespace
