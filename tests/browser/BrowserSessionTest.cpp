// The browsing session and the element operations against pages served on 127.0.0.1.
#include "browser/BrowserSession.h"
#include "LocalWebServer.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "browser/host/BrowserHost.h"
#include "common/Endpoints.h"
#include "common/LanguageTable.h"
#include "common/Records.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

using namespace phv::browser;

namespace {

// Runs a BrowserSession against pages from a local web server and checks what the browser shows,
// what it leaves in folders and widgets, and what the element operations return. The fixture
// builds server, addresses, headless area and session anew for each test. A test then calls
// createBrowser or openSession, waits for the page load and reads the outcome through
// session->page() or executeScript; the wait matters because a read takes the page in whatever
// state it has reached. The last two tests use no fixture: one covers the cache folder, the other
// a session that never created a browser.
const QByteArray ElementsPage = R"(<!DOCTYPE html><html><head><title>Elements</title></head><body>
<h1 id="title" class="headline">  Bar Pepe  </h1>
<div class="result">one</div><div class="result">two</div><div class="result">three</div>
<a id="web" href="https://example.test/" aria-label="Web site">site</a>
<p id="hidden" style="display:none">hidden text</p>
<p id="mixed">shown<span style="display:none"> hidden</span></p>
<button id="go" disabled onclick="window.clicks = (window.clicks || 0) + 1">go</button>
<div id="feed" style="height:50px;overflow:auto"><div style="height:2000px">tall</div></div>
<span id="doomed">bye</span>
</body></html>)";

// Member order is also teardown order. C++ destroys members in reverse, so the session goes first,
// while the endpoints, dialogs, configuration, browser area and server still exist, and the
// program home goes last. New members that the session depends on belong above it.
class BrowserSessionTest : public ::testing::Test
{
protected:
    // The server must be listening before the addresses are built, since they contain its port,
    // and the endpoints are filled before the session is constructed from them. If start fails,
    // the fatal assertion ends SetUp and googletest skips the test body, so no test meets a null
    // session.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.addPage(QStringLiteral("/elements"), ElementsPage);
        server.addPage(QStringLiteral("/news"), "<html><head><title>news</title></head></html>");
        server.addPage(QStringLiteral("/noticias"), "<html><head><title>noticias</title></head></html>");
        // No endpoint names this page. The session arrives here from newsUrl, which is /news, when
        // the notice hook answers true.
        server.addPage(QStringLiteral("/news-error"), "<html><head><title>news error</title></head></html>");
        area.reset(BrowserSession::makeHeadlessArea(450, 340));
        endpoints.newsUrl = server.url(QStringLiteral("/news"));
        endpoints.newsUrlSpanish = server.url(QStringLiteral("/noticias"));
        // This is only a name. The file does not exist until the developer test creates it in the
        // program home, so the other tests get the ordinary start page.
        endpoints.developerMarker = QStringLiteral("developer.flag");
        session = std::make_unique<BrowserSession>(config, endpoints, phv::ProgramEnvironment::fromProcess(), dialogs);
    }

    // Loads the element page in a new browser and checks its title, so that a test does not read
    // from some other document. The helper returns void because googletest's ASSERT macros leave a
    // function with a plain return.
    void openElements()
    {
        ASSERT_TRUE(session->createBrowser(area.get(), true, true, server.url(QStringLiteral("/elements"))));
        session->waitForPageLoad();
        ASSERT_EQ(session->executeScript(QStringLiteral("document.title")), QStringLiteral("Elements"));
    }

    QString title() { return session->executeScript(QStringLiteral("document.title")); }

    phv_test::TemporaryProgramHome programFolder;
    LocalWebServer server;
    std::unique_ptr<QWidget> area;
    STRconfig config;
    phv::UserDialogs dialogs{true};
    Endpoints endpoints;
    std::unique_ptr<BrowserSession> session;
};

TEST_F(BrowserSessionTest, CreateBrowserFillsTheDisabledAreaAtOneThird)
{
    // The file has to exist before createBrowser runs. Otherwise the later check that it is gone
    // would pass without anything having been deleted.
    QFile debugLog(programFolder.path(QStringLiteral("debug.log")));
    ASSERT_TRUE(debugLog.open(QIODevice::WriteOnly));
    debugLog.close();
    phv::trace::openNew(QStringLiteral("browser test"));

    ASSERT_TRUE(session->createBrowser(area.get(), true, true, QString()));
    // The trace is read before trace::close, so the test also requires that its lines have reached
    // the file by the time createBrowser returns.
    QFile trace(phv::trace::currentFile());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString traced = QString::fromUtf8(trace.readAll());
    phv::trace::close();
    EXPECT_TRUE(traced.contains(QStringLiteral("*Procedure pbCEFSharp_Init()")));
    EXPECT_TRUE(traced.contains(QStringLiteral("  Abriendo Nuevo CEF...")));
    EXPECT_TRUE(traced.contains(QStringLiteral("    Abriendo sesión Chrome...")));
    ASSERT_NE(session->browserId(), NoBrowser);
    EXPECT_FALSE(area->isEnabled());
    EXPECT_FALSE(QFile::exists(programFolder.path(QStringLiteral("debug.log"))));
    EXPECT_FALSE(QFile::exists(programFolder.path(QStringLiteral("erroroutput.txt"))));
    BrowserHost* host = session->host();
    ASSERT_NE(host, nullptr);
    // The widget covers the whole area, 450 by 340 pixels from the top left corner. The page is
    // made smaller by zoom alone, 33 percent being one third in whole numbers.
    EXPECT_EQ(host->widget(session->browserId())->geometry(), QRect(0, 0, 450, 340));
    EXPECT_EQ(host->zoomPercent(session->browserId()), 33);
    EXPECT_TRUE(session->url().startsWith(QStringLiteral("data:text/html")));
    EXPECT_EQ(title(), QStringLiteral("Placeharvest"));
}

// The title of the loaded page shows which address was chosen. Spanish gets /noticias and english
// gets /news. French also starts from /news, but its notice hook answers true, so /news-error is
// loaded.
TEST_F(BrowserSessionTest, OpenSessionShowsTheNewsPageOfTheLanguage)
{
    const struct
    {
        const char* language;
        bool notice;
        const char* expectedTitle;
    } cases[] = {
        {"Spanish", false, "noticias"},
        {"english", false, "news"},
        {"french", true, "news error"},
    };
    // Both variables live outside the loop because the hooks capture them by reference and the
    // checks after the loop still read them.
    QStringList statuses;
    int width = 0;
    for (const auto& c : cases) {
        config.idiomaPrograma = QString::fromUtf8(c.language);
        // Set to 1 before each session, so that the 0 expected below can only come from
        // openSession, which writes into this same configuration object.
        config.usarProxy = 1;
        // Emptied for each case, so the list compared after the loop holds just the three lines of
        // the last session.
        statuses.clear();
        // The hooks are given by position: status text, window width, notice answer. No language
        // table is set, and the status lines then come out in Spanish, even in the french case.
        session->setHooks({[&](const QString& text) { statuses.append(text); },
                           [&](int w) { width = w; },
                           [&] { return c.notice; },
                           {},
                           {}});
        session->openSession(area.get());
        session->waitForPageLoad();
        EXPECT_EQ(title().toStdString(), c.expectedTitle) << c.language;
        EXPECT_EQ(session->host()->zoomPercent(session->browserId()), 33);
        EXPECT_EQ(config.usarProxy, 0);
        EXPECT_EQ(config.usarIPlocal, 1);
    }
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Abriendo nuevo CEF..."), QStringLiteral("Centrando CEF..."),
                                     QStringLiteral("CEF centrado...")}));
    // Only one browser lives in the area after several sessions.
    EXPECT_EQ(area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Given the interface language, the status lines are in it.
TEST_F(BrowserSessionTest, OpenSessionStatusLinesFollowTheInterfaceLanguage)
{
    const struct
    {
        const char* language;
        QStringList statuses;
    } cases[] = {
        {"english", {"Opening new CEF...", "Centring CEF...", "CEF centred..."}},
        {"spanish", {"Abriendo nuevo CEF...", "Centrando CEF...", "CEF centrado..."}},
    };
    for (const auto& c : cases) {
        LanguageTable language;
        language.load(QString::fromLatin1(c.language), QString());
        QStringList statuses;
        SessionHooks hooks;
        hooks.setStatusLine1 = [&](const QString& text) { statuses.append(text); };
        hooks.setMainWindowWidth = [](int) {};
        // The hooks hold only the address of the table, which lives for one pass of the loop. Each
        // pass therefore installs new hooks before it opens a session.
        hooks.language = &language;
        session->setHooks(hooks);
        session->openSession(area.get());
        // Compared directly after openSession without any wait: all three lines have to be
        // reported, in this order, before it returns.
        EXPECT_EQ(statuses, c.statuses) << c.language;
        session->releaseBrowser();
    }
}

// Without a hook of its own the session widens the window that holds the browser area (the
// main window) to 1280 pixels; its height stays. A free-standing area is left alone.
TEST_F(BrowserSessionTest, OpenSessionWidensTheWindowOfTheBrowserArea)
{
    QWidget window;
    // Lets show() make the window visible to Qt without putting it on a screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(900, 600);
    auto* inner = new QWidget(&window);
    inner->setGeometry(10, 10, 450, 340);
    window.show();
    session->openSession(inner);
    EXPECT_EQ(window.width(), 1280);
    EXPECT_EQ(window.height(), 600);
    EXPECT_NE(session->browserId(), NoBrowser);
    // The browser sits inside inner, which is deleted with the local window at the end of the
    // test, before the fixture's session is destroyed. Releasing here takes the browser down while
    // its parent still exists.
    session->releaseBrowser();

    session->openSession(area.get());
    EXPECT_EQ(area->size(), QSize(450, 340));
}

// The marker only has to exist, so it stays empty, and it must be in the program home before
// openSession looks for it. The news addresses are set as usual, yet the version page is shown
// instead.
TEST_F(BrowserSessionTest, DeveloperSetupShowsTheVersionPage)
{
    QFile marker(programFolder.path(QStringLiteral("developer.flag")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    session->openSession(area.get());
    session->waitForPageLoad();
    EXPECT_EQ(session->executeScript(QStringLiteral("document.querySelector('h1').textContent")),
              QStringLiteral("Placeharvest 2.9p"));
}

TEST_F(BrowserSessionTest, WaitForPageLoadEndsWhenIdleOrAtTheLimit)
{
    openElements();
    QElapsedTimer timer;
    timer.start();
    // The page has already loaded, so the call must return long before its 12000 ms limit. One
    // second leaves room for a slow machine.
    session->waitForPageLoad(12000);
    EXPECT_LT(timer.elapsed(), 1000);

    server.addHeldPath(QStringLiteral("/held"));
    // navigate answers true although this page never finishes loading, so its result says nothing
    // about the load being complete.
    ASSERT_TRUE(session->navigate(server.url(QStringLiteral("/held"))));
    timer.restart();
    session->waitForPageLoad(2000);
    EXPECT_GE(timer.elapsed(), 2000);
    EXPECT_LT(timer.elapsed(), 5000);
    // The page is read in the state it has reached.
    EXPECT_EQ(session->page().text(QStringLiteral("#partial")), QStringLiteral("partial"));
}

// One read operation with the text it should give. The page is passed in as an argument, so the
// lambdas in the table need no captures, and the name appears in the failure message.
struct ReadCase
{
    const char* name;
    std::function<QString(PageElements&)> operation;
    QString expected;
};

// A missing element and an attribute that is not set both read as empty text, so a caller cannot
// tell them apart by the result. Actions differ: they answer false when their element is missing.
TEST_F(BrowserSessionTest, ElementOperationsOnPresentAndMissingElements)
{
    openElements();
    PageElements& page = session->page();
    // The h1 has two spaces on either side in the page source and reads without them, because
    // results are trimmed. For #mixed, text takes textContent and includes the undisplayed span,
    // giving "shown hidden", while innerText follows the rendering and gives "shown".
    const ReadCase reads[] = {
        {"text", [](PageElements& p) { return p.text(QStringLiteral("//h1")); }, "Bar Pepe"},
        {"text by css", [](PageElements& p) { return p.text(QStringLiteral("#title")); }, "Bar Pepe"},
        {"text missing", [](PageElements& p) { return p.text(QStringLiteral("//h2")); }, ""},
        {"textContent of hidden", [](PageElements& p) { return p.text(QStringLiteral("#hidden")); }, "hidden text"},
        {"textContent with hidden part", [](PageElements& p) { return p.text(QStringLiteral("#mixed")); },
         "shown hidden"},
        {"innerText without hidden part", [](PageElements& p) { return p.innerText(QStringLiteral("#mixed")); },
         "shown"},
        {"innerText", [](PageElements& p) { return p.innerText(QStringLiteral("#web")); }, "site"},
        {"innerText missing", [](PageElements& p) { return p.innerText(QStringLiteral("#none")); }, ""},
        {"attribute",
         [](PageElements& p) {
             return p.attribute(QStringLiteral("//a[@aria-label='Web site']"), QStringLiteral("href"));
         },
         "https://example.test/"},
        {"attribute not set",
         [](PageElements& p) { return p.attribute(QStringLiteral("#web"), QStringLiteral("title")); }, ""},
        {"attribute of missing element",
         [](PageElements& p) { return p.attribute(QStringLiteral("#none"), QStringLiteral("href")); }, ""},
    };
    for (const ReadCase& c : reads)
        EXPECT_EQ(c.operation(page).toStdString(), c.expected.toStdString()) << c.name;

    // A class name counts its elements; an XPath tests the length of one node, which ordinary
    // elements do not have.
    EXPECT_EQ(page.count(QStringLiteral("result")), 3);
    EXPECT_EQ(page.count(QStringLiteral("nothing")), 0);
    // The page does have divs, but a div node has no length property, so the count is 0. The table
    // in the next check does not exist at all, and that counts as 0 too.
    EXPECT_EQ(page.count(QStringLiteral("//div")), 0);
    EXPECT_EQ(page.count(QStringLiteral("(//table)[1]")), 0);

    EXPECT_TRUE(page.exists(QStringLiteral("//h1"), QStringLiteral("xpath")));
    EXPECT_FALSE(page.exists(QStringLiteral("//h2"), QStringLiteral("xpath")));
    EXPECT_TRUE(page.exists(QStringLiteral("#web"))) << "found by css through every kind";

    // Actions tell that their element is missing.
    EXPECT_FALSE(page.click(QStringLiteral("//button[@id='none']"), 10));
    EXPECT_FALSE(page.remove(QStringLiteral("#none")));
    EXPECT_FALSE(page.scrollTop(QStringLiteral("#none"), 1));
    EXPECT_FALSE(page.scriptClick(QStringLiteral("//nav")));
}

TEST_F(BrowserSessionTest, ElementActionsChangeThePage)
{
    openElements();
    PageElements& page = session->page();
    // Runs scripts straight through the session, so these checks do not rely on the PageElements
    // methods under test.
    auto value = [&](const char* script) { return session->executeScript(QString::fromUtf8(script)); };

    // A disabled button ignores clicks until its attribute is removed.
    EXPECT_TRUE(page.click(QStringLiteral("//button[@id='go']"), 10));
    // click answered true because the button was found, not because its handler ran. The counter
    // is still unset, which String() turns into the text "undefined".
    EXPECT_EQ(value("String(window.clicks)"), QStringLiteral("undefined"));
    page.removeAttribute(QStringLiteral("#go"), QStringLiteral("disabled"));
    EXPECT_EQ(value("document.getElementById('go').hasAttribute('disabled')"), QStringLiteral("false"));
    EXPECT_TRUE(page.click(QStringLiteral("#go"), 10));
    EXPECT_TRUE(page.scriptClick(QStringLiteral("//button[@id='go']")));
    // One click came from click and one from scriptClick; the earlier click on the disabled button
    // added nothing.
    EXPECT_EQ(value("window.clicks"), QStringLiteral("2"));
    // Removing an attribute of a missing element fails silently.
    page.removeAttribute(QStringLiteral("#none"), QStringLiteral("disabled"));

    // The box is 50 pixels high and holds 2000 pixels of content, so its bottom position is near
    // 1950. The bound of 1000 is loose but far from the top.
    EXPECT_TRUE(page.scrollBottom(QStringLiteral("#feed"), 10));
    // At 33 % the scroll position is fractional.
    EXPECT_GT(value("document.getElementById('feed').scrollTop").toDouble(), 1000);
    EXPECT_TRUE(page.scrollTop(QStringLiteral("#feed"), 10));
    // Back at the top (1 pixel at 33 % snaps to 0).
    EXPECT_LT(value("document.getElementById('feed').scrollTop").toDouble(), 2.0);

    EXPECT_TRUE(page.remove(QStringLiteral("//span[@id='doomed']")));
    EXPECT_FALSE(page.exists(QStringLiteral("//span[@id='doomed']"), QStringLiteral("xpath")));

    // The snapshot holds the page as the actions left it.
    const QString html = page.readPageHtml(Snapshot::Detail);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>")) || html.startsWith(QStringLiteral("<!DOCTYPE")));
    EXPECT_FALSE(html.contains(QStringLiteral("doomed")));
    // readPageHtml returns the text and also keeps it under the given snapshot. Nothing was read
    // into Search, so that one stays empty.
    EXPECT_EQ(page.snapshot(Snapshot::Detail), html);
    EXPECT_TRUE(page.snapshot(Snapshot::Search).isEmpty());
}

TEST_F(BrowserSessionTest, RunScriptKeepsGlobalsAndDropsBlankMarkers)
{
    openElements();
    PageElements& page = session->page();
    // A var statement yields no value, hence the empty answer. With the marker deleted the script
    // reads "var total = 40;", the space behind the marker keeping the two words apart.
    EXPECT_EQ(page.runScript(QStringLiteral("var[enblanco] total = 40;"), 1), QString());
    // total survives from the previous run, since the scripts share the page's global scope. The
    // script yields 42 with two spaces on each side, and the runner trims them.
    EXPECT_EQ(page.runScript(QStringLiteral("'  ' + (total + 2) + '  '"), 1), QStringLiteral("42"));
    // The existence test with a kind that locates nothing sees what the last run left.
    page.text(QStringLiteral("#title"));
    // text left its element in the global elementoZ. For this kind the script only tests that
    // variable, so the locator plays no part, and setting the variable to null turns the answer to
    // false.
    EXPECT_TRUE(page.exists(QStringLiteral("ignored"), QStringLiteral("tag name")));
    page.runScript(QStringLiteral("elementoZ = null;"));
    EXPECT_FALSE(page.exists(QStringLiteral("ignored"), QStringLiteral("tag name")));
}

TEST_F(BrowserSessionTest, ReleaseAndRecreateManyTimes)
{
    // Each creation releases the previous browser and host first; every third cycle also
    // releases explicitly, as a session restart does.
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_TRUE(session->createBrowser(area.get(), true, true, server.url(QStringLiteral("/elements")))) << cycle;
        session->waitForPageLoad();
        ASSERT_EQ(session->page().count(QStringLiteral("result")), 3) << cycle;
        // True for cycles 1, 4 and 7. Cycles 2, 5 and 8 therefore start after an explicit release,
        // while the other cycles after the first replace a live browser.
        if (cycle % 3 == 1) {
            session->releaseBrowser();
            EXPECT_EQ(session->browserId(), NoBrowser);
            EXPECT_FALSE(session->libraryLoaded());
            EXPECT_EQ(session->page().text(QStringLiteral("#title")), QString());
        }
    }
    // Cycle 9 does not release, so one browser widget remains. A widget left behind by an earlier
    // cycle would raise the number.
    EXPECT_EQ(area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(BrowserSessionCache, CacheFolderIsEmptiedOrCreated)
{
    QTemporaryDir temporary;
    const QString folder = BrowserSession::prepareCacheFolder(temporary.path());
    EXPECT_EQ(folder, temporary.filePath(QStringLiteral("phvCache")));
    ASSERT_TRUE(QDir(folder).exists());

    QDir(folder).mkpath(QStringLiteral("deep/deeper"));
    QFile file(folder + QStringLiteral("/deep/deeper/locked.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    file.setPermissions(QFile::ReadOwner);
    // Without write permission on a folder, an ordinary Unix user cannot delete what is in it, so
    // emptying the cache has to cope with permissions. This is set last because the file had to be
    // created in that folder first.
    QFile::setPermissions(folder + QStringLiteral("/deep/deeper"), QFile::ReadOwner | QFile::ExeOwner);

    EXPECT_EQ(BrowserSession::prepareCacheFolder(temporary.path() + QStringLiteral("/")), folder);
    EXPECT_TRUE(QDir(folder).exists());
    // Hidden entries count as content here, while the dot entries do not. The cache folder itself
    // must survive; only its contents go.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(BrowserSession::prepareCacheFolder(QString()), QString());
}

// createBrowser is not called, so the operations have to manage without a browser: reads give
// empty text, and navigate and reload answer false, navigate with an error text as well.
TEST(BrowserSessionWithoutBrowser, OperationsAnswerEmpty)
{
    STRconfig config;
    Endpoints endpoints;
    phv::UserDialogs dialogs{true};
    BrowserSession session(config, endpoints, phv::ProgramEnvironment::fromProcess(), dialogs);
    EXPECT_EQ(session.page().text(QStringLiteral("//h1")), QString());
    EXPECT_EQ(session.page().readPageHtml(Snapshot::Search), QString());
    QString error;
    EXPECT_FALSE(session.navigate(QStringLiteral("http://127.0.0.1/"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(session.reload());
    EXPECT_EQ(session.url(), QString());
    QElapsedTimer timer;
    timer.start();
    session.waitForPageLoad(5000);
    // With nothing to load, the wait must return early rather than use up its 5000 ms.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(session.newsAddress(), QString());
}

} // namespace
