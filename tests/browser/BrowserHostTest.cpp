// The browser host over Qt WebEngine against pages served on 127.0.0.1.
#include "browser/host/BrowserHost.h"
#include "LocalWebServer.h"
#include "browser/BrowserSession.h"
#include "support/RenderProcesses.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace phv::browser;

namespace {

// The spaces around the heading text let tests see that nothing trims it. The button covers the
// top left 400 by 300 pixels, so a click at (100, 100) lands on it, and each click adds one to
// window.clicks.
const QByteArray TestPage = R"(<!DOCTYPE html><html><head><title>Test</title></head><body>
<h1 id="title">  Bar Pepe  </h1>
<button id="counter" style="position:absolute;left:0;top:0;width:400px;height:300px"
        onclick="window.clicks = (window.clicks || 0) + 1">press</button>
</body></html>)";

// The result is read from isBusy() after the wait, not from the wait itself, so a load that
// outlasts limitMs shows up as false.
bool waitIdle(BrowserHost& host, BrowserId handle, int limitMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    waitForPageLoad(&host, handle, limitMs);
    return !host.isBusy(handle);
}

// Each test gets its own server, area, host and one browser without a page. Tests load what they
// need through open() and read it back through run() and html().
class BrowserHostTest : public ::testing::Test
{
protected:
    // The server must be listening before a test asks it for a URL, and the area must exist before
    // the browser that is placed in it. A failed ASSERT here makes the test body not run at all.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.addPage(QStringLiteral("/page"), TestPage);
        area.reset(BrowserSession::makeHeadlessArea(450, 340));
        host = std::make_unique<BrowserHost>();
        handle = host->create(QRect(0, 0, 450, 340), QString(), area.get(), &error);
        ASSERT_NE(handle, NoBrowser) << error.toStdString();
    }

    // Loads a server path and returns only once the browser is idle, so the next script sees the
    // finished page. A failed ASSERT leaves this helper only; the calling test goes on with its
    // next line.
    void open(const QString& path)
    {
        ASSERT_TRUE(host->navigate(handle, server.url(path), &error)) << error.toStdString();
        ASSERT_TRUE(waitIdle(*host, handle));
    }

    // A failed call and an empty value both come back as an empty string here. Tests that must
    // tell them apart look at error or compare the host's own result with std::nullopt.
    QString run(const QString& script) { return host->runScript(handle, script, 65535, &error).value_or(QString()); }
    QString html(int capacity) { return host->html(handle, capacity, &error).value_or(QString()); }

    // Members are destroyed in reverse order: the host goes first with its browsers, then the area
    // that holds their widgets, and the server last. Keep this order when adding members.
    LocalWebServer server;
    std::unique_ptr<QWidget> area;
    std::unique_ptr<BrowserHost> host;
    BrowserId handle = NoBrowser;
    QString error;
};

TEST_F(BrowserHostTest, NavigatesAndReadsAddressAndHtml)
{
    open(QStringLiteral("/page"));
    EXPECT_EQ(host->url(handle, &error), server.url(QStringLiteral("/page")));
    const QString page = html(4096000);
    EXPECT_TRUE(page.contains(QStringLiteral("<h1 id=\"title\">  Bar Pepe  </h1>"))) << page.toStdString();
    // The capacity counts characters of the result: the page is longer than 15, so exactly 15 come
    // back.
    EXPECT_EQ(html(15).size(), 15);

    // The HTML is the current document, with what scripts changed.
    run(QStringLiteral("document.body.appendChild(document.createElement('aside')).id = 'late';"));
    EXPECT_TRUE(html(4096000).contains(QStringLiteral("<aside id=\"late\">")));
}

TEST_F(BrowserHostTest, RejectsBadAddressesAndUnknownHandles)
{
    EXPECT_FALSE(host->navigate(handle, QStringLiteral("not an address"), &error));
    // Trimming first means that a message of nothing but white space does not count as an error
    // text.
    EXPECT_FALSE(error.trimmed().isEmpty());
    EXPECT_FALSE(host->navigate(handle, QString(), &error));
    // The host has made a single browser, so an offset of 1000 gives a handle that belongs to
    // none.
    EXPECT_FALSE(host->navigate(handle + 1000, server.url(QStringLiteral("/page")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(host->isOpen(handle + 1000));
    // An unknown handle gives std::nullopt, which differs from the empty text that a script
    // without a value may give.
    EXPECT_EQ(host->runScript(handle + 1000, QStringLiteral("1"), 100, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(host->stop(handle + 1000, &error));
    // Zero marks the failure, since it is no usable zoom; a working browser starts at 100.
    EXPECT_EQ(host->zoomPercent(handle + 1000, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    // A successful call leaves no error text.
    EXPECT_TRUE(host->isOpen(handle));
    EXPECT_TRUE(host->stop(handle, &error));
    // The failed zoom call above left a text in error, so finding it empty proves that stop()
    // cleared it.
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(BrowserHostTest, ScriptValuesComeBackAsText)
{
    // The cases share one loaded page and run in order, so a variable set by one is still there
    // for the next. Values without a text form (null, undefined, a bare declaration) and scripts
    // that throw or do not parse all end as empty text through run().
    open(QStringLiteral("/page"));
    const struct
    {
        const char* script;
        const char* expected;
    } cases[] = {
        {"'abc'", "abc"},
        {"'  spaced  '", "  spaced  "},
        {"1 + 1", "2"},
        {"1.5 * 3", "4.5"},
        {"-7", "-7"},
        {"true", "true"},
        {"1 > 2", "false"},
        {"null", ""},
        {"undefined", ""},
        {"var x = 1;", ""},
        {"throw new Error('boom')", ""},
        {"syntax error here (", ""},
        {"document.getElementById('title').textContent", "  Bar Pepe  "},
        {"'OK_' + document.getElementById('title')", "OK_[object HTMLHeadingElement]"},
        {"'x'; 'last expression wins'", "last expression wins"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.script)).toStdString(), c.expected) << c.script;

    // Page-global variables survive from one run to the next.
    run(QStringLiteral("var kept = 20;"));
    EXPECT_EQ(run(QStringLiteral("kept + 1")), QStringLiteral("21"));
    // The value is cut to the result capacity.
    EXPECT_EQ(host->runScript(handle, QStringLiteral("'abcdefgh'"), 3, &error), QStringLiteral("abc"));
}

TEST_F(BrowserHostTest, ShowsGivenHtml)
{
    // The letter outside ASCII shows that the text keeps its encoding on the way into the page and
    // back.
    ASSERT_TRUE(host->setHtml(handle, QStringLiteral("<h1>Hola ñ</h1>"), &error));
    // The HTML loads like any other page, so the heading can be queried only after the wait.
    ASSERT_TRUE(waitIdle(*host, handle));
    EXPECT_EQ(run(QStringLiteral("document.querySelector('h1').textContent")), QStringLiteral("Hola ñ"));
    EXPECT_FALSE(host->setHtml(handle + 1000, QStringLiteral("<p>"), &error));
}

TEST_F(BrowserHostTest, ZoomHideAndShow)
{
    open(QStringLiteral("/page"));
    EXPECT_EQ(host->zoomPercent(handle, &error), 100);
    // A view 450 pixels wide at 33 % gives 450 / 0.33, about 1363 CSS pixels; the bound of 1300
    // below leaves room for rounding and a scroll bar.
    EXPECT_TRUE(host->setZoomPercent(handle, 33, &error));
    EXPECT_EQ(host->zoomPercent(handle, &error), 33);
    // The page lays out three times as wide at 33 %.
    EXPECT_GE(run(QStringLiteral("window.innerWidth")).toInt(), 1300);
    // Qt WebEngine takes zoom factors from 0.25 to 5.0, so 5 % lies below the range and must be
    // refused with an error text.
    EXPECT_FALSE(host->setZoomPercent(handle, 5, &error));
    EXPECT_FALSE(error.isEmpty());

    QWidget* widget = host->widget(handle);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 450, 340));
    // Qt reports a child widget as visible only if its parents are shown too, so this also depends
    // on the area being shown.
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(host->setHidden(handle, true, &error));
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(host->setHidden(handle, false, &error));
    EXPECT_TRUE(widget->isVisible());
    // Scripts run in a hidden browser too.
    EXPECT_TRUE(host->setHidden(handle, true, &error));
    EXPECT_EQ(run(QStringLiteral("6 * 7")), QStringLiteral("42"));
}

TEST_F(BrowserHostTest, UserInputNeverReachesThePage)
{
    open(QStringLiteral("/page"));
    QWidget* widget = host->widget(handle);
    ASSERT_NE(widget, nullptr);
    // Qt drops mouse events for a disabled widget, and disabling a parent disables its children as
    // well.
    EXPECT_FALSE(widget->isEnabled());
    // The web view takes its input through inner widgets, so a click on the outer widget alone
    // would prove little; every descendant is clicked too.
    const QList<QWidget*> inner = widget->findChildren<QWidget*>();
    for (QWidget* target : inner)
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(100, 100));
    // Input would reach the page's render process asynchronously. The pause gives a click that got
    // through time to be counted before the check.
    QTest::qWait(300);
    EXPECT_EQ(run(QStringLiteral("window.clicks || 0")), QStringLiteral("0"));
    // The program still clicks.
    run(QStringLiteral("document.getElementById('counter').click()"));
    EXPECT_EQ(run(QStringLiteral("window.clicks || 0")), QStringLiteral("1"));
}

TEST_F(BrowserHostTest, BusyWhileLoadingUntilStopped)
{
    // The server sends part of this page and then leaves the response open, so the load cannot
    // finish by itself.
    server.addHeldPath(QStringLiteral("/held"));
    ASSERT_TRUE(host->navigate(handle, server.url(QStringLiteral("/held")), &error));
    // Busy from the request on, and still busy well after the server stopped sending.
    EXPECT_TRUE(host->isBusy(handle));
    QTest::qWait(2500);
    EXPECT_TRUE(host->isBusy(handle));
    EXPECT_TRUE(host->stop(handle, &error));
    // The server still has not finished the response, so only the stop() above can make the
    // browser idle within this shorter limit.
    EXPECT_TRUE(waitIdle(*host, handle, 5000));
}

TEST_F(BrowserHostTest, ScriptsAnswerWhileAPageLoads)
{
    server.addHeldPath(QStringLiteral("/held"));
    open(QStringLiteral("/page"));
    // The held page must come last, because the check after the loop reads an element of it.
    for (const char* path : {"/page", "/held"}) {
        ASSERT_TRUE(host->navigate(handle, server.url(QString::fromUtf8(path)), &error));
        QElapsedTimer timer;
        timer.start();
        // Right after navigate() either the old or the new document may answer, so only the time
        // is checked, not the text. The second run, 200 ms later, asks again further into the
        // load.
        run(QStringLiteral("document.title"));
        EXPECT_LT(timer.elapsed(), 5000) << path;
        QTest::qWait(200);
        timer.restart();
        run(QStringLiteral("document.title"));
        EXPECT_LT(timer.elapsed(), 5000) << path;
    }
    // The held page is still loading here, yet scripts can already read the part that has arrived.
    EXPECT_EQ(run(QStringLiteral("document.getElementById('partial').textContent")), QStringLiteral("partial"));
}

TEST_F(BrowserHostTest, ReloadAsksTheServerAgain)
{
    open(QStringLiteral("/page"));
    const int before = server.requestCount(QStringLiteral("/page"));
    // The marker lives in the current document's window, so it disappears only if reload() really
    // builds a new document.
    run(QStringLiteral("window.marker = 1;"));
    EXPECT_TRUE(host->reload(handle, &error));
    ASSERT_TRUE(waitIdle(*host, handle));
    EXPECT_EQ(server.requestCount(QStringLiteral("/page")), before + 1);
    // String() turns a missing marker into the word "undefined", which cannot be confused with the
    // empty text of a failed run.
    EXPECT_EQ(run(QStringLiteral("String(window.marker)")), QStringLiteral("undefined"));
}

TEST_F(BrowserHostTest, DeletesOneCookieOfOneOrigin)
{
    // The extra headers go in as raw text, so each one needs its own closing line break. Path=/
    // makes the browser send both cookies to /echo as well.
    server.addPage(QStringLiteral("/set"), "<html><body>set</body></html>",
                   "Set-Cookie: CONSENT=YES+1; Path=/\r\nSet-Cookie: SOCS=abc; Path=/\r\n");
    server.addPage(QStringLiteral("/echo"), "<html><body>echo</body></html>");
    open(QStringLiteral("/set"));
    open(QStringLiteral("/echo"));
    // Shows that the cookie was being sent beforehand; without this, its absence after the
    // deletion would prove nothing.
    ASSERT_TRUE(server.lastCookieHeader(QStringLiteral("/echo")).contains("CONSENT=YES+1"));

    EXPECT_TRUE(host->deleteCookie(handle, server.origin(), QStringLiteral("CONSENT"), &error)) << error.toStdString();
    // The server keeps the header of the last request, so the page has to be loaded again to show
    // the cookies as they are now.
    open(QStringLiteral("/echo"));
    const QByteArray cookies = server.lastCookieHeader(QStringLiteral("/echo"));
    EXPECT_FALSE(cookies.contains("CONSENT")) << cookies.toStdString();
    EXPECT_TRUE(cookies.contains("SOCS=abc")) << cookies.toStdString();
    // A cookie that does not exist is no error; a nameless one is.
    EXPECT_TRUE(host->deleteCookie(handle, server.origin(), QStringLiteral("NOPE"), &error));
    EXPECT_FALSE(host->deleteCookie(handle, server.origin(), QString(), &error));
}

TEST_F(BrowserHostTest, ProxyCacheAndGpuCalls)
{
    EXPECT_TRUE(host->setProxy(handle, QString(), &error));
    EXPECT_TRUE(error.isEmpty());
    // An empty proxy is accepted, but a proxy address for one browser is refused with an error
    // text rather than ignored.
    EXPECT_FALSE(host->setProxy(handle, QStringLiteral("10.0.0.1:8080"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(host->cachePath(handle, &error), QString());
    // The engine already runs without GPU (the environment asks for it by default).
    EXPECT_TRUE(host->setGpuDisabled(true, &error));
}

TEST_F(BrowserHostTest, FreeStandingBrowserAndFree)
{
    // A null parent makes the browser a window of its own, and the address given here starts the
    // load, so no navigate() is needed before the wait.
    const BrowserId loose = host->create(QRect(5, 5, 300, 200), server.url(QStringLiteral("/page")), nullptr, &error);
    ASSERT_NE(loose, NoBrowser);
    ASSERT_TRUE(waitIdle(*host, loose));
    QWidget* window = host->widget(loose);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(host->runScript(loose, QStringLiteral("document.title"), 100, &error), QStringLiteral("Test"));
    EXPECT_TRUE(host->close(loose, &error));
    EXPECT_FALSE(host->isOpen(loose));
    // The handle died with the first close, so a second one fails, while the fixture's own browser
    // stays open.
    EXPECT_FALSE(host->close(loose, &error));
    EXPECT_TRUE(host->isOpen(handle));
}

TEST_F(BrowserHostTest, SurvivesManyReleaseAndRecreateCycles)
{
    for (int cycle = 0; cycle < 20; ++cycle) {
        host.reset(); // unloading with a live browser destroys it
        host = std::make_unique<BrowserHost>();
        // The same area serves every cycle, so a widget left behind by an earlier host would still
        // be there for the count at the end.
        handle = host->create(QRect(0, 0, 450, 340), server.url(QStringLiteral("/page")), area.get(), &error);
        ASSERT_NE(handle, NoBrowser) << cycle;
        ASSERT_TRUE(waitIdle(*host, handle)) << cycle;
        ASSERT_EQ(run(QStringLiteral("document.title + ' %1'").arg(cycle)), QStringLiteral("Test %1").arg(cycle));
        // Even cycles close their browser themselves; odd ones leave it for the reset at the start
        // of the next cycle. The last cycle is 19, which is odd, so one browser remains; an odd
        // number of cycles would leave none.
        if (cycle % 2 == 0) {
            EXPECT_TRUE(host->close(handle, &error));
        }
    }
    // Only the last cycle's browser is left in the area.
    EXPECT_EQ(area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// A render process that ends (a crash, or the signal that ends the whole process group) must
// not leave scripts waiting for their limit: the waiting call and every later one get the
// null answer at once, the page no longer counts as busy, and a new browser works.
TEST_F(BrowserHostTest, AnEndedRenderProcessAnswersEveryWaitingAndLaterCallAtOnce)
{
    open(QStringLiteral("/page"));
    // With a limit of 20 s, an answer in under 5 s can only come from noticing the ended process,
    // not from the limit running out.
    host->setCallLimit(20000);
    ASSERT_FALSE(host->renderProcessEnded(handle));
    const qint64 self = QCoreApplication::applicationPid();
    ASSERT_FALSE(phv::testing::renderProcesses(self).isEmpty());
    int killed = 0;
    // The timer fires while run() is waiting below, so this works only because that wait keeps
    // processing events. After 500 ms the endless script is already running.
    QTimer::singleShot(500, [&] { killed = phv::testing::signalRenderProcesses(self, SIGKILL); });
    QElapsedTimer timer;
    timer.start();
    // The script never ends by itself: only the end of its render process answers it.
    EXPECT_EQ(run(QStringLiteral("while (true) {} 1")), QString());
    EXPECT_LT(timer.elapsed(), 5000);
    // Makes sure that a process was really signalled, so the empty answer above is not down to
    // some other failure.
    EXPECT_GT(killed, 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(host->renderProcessEnded(handle));

    // From here on the process is already gone, so the calls fail without waiting; all of them
    // together must take less than a second.
    timer.restart();
    EXPECT_EQ(run(QStringLiteral("document.title")), QString());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(host->html(handle, 1000, &error), std::nullopt);
    EXPECT_FALSE(host->isBusy(handle));
    EXPECT_LT(timer.elapsed(), 1000);

    // The ended browser is still open for the host and has to be closed like any other. Its
    // replacement starts with a fresh ended state and runs scripts again.
    EXPECT_TRUE(host->close(handle, &error));
    handle = host->create(QRect(0, 0, 450, 340), server.url(QStringLiteral("/page")), area.get(), &error);
    ASSERT_NE(handle, NoBrowser) << error.toStdString();
    ASSERT_TRUE(waitIdle(*host, handle));
    EXPECT_FALSE(host->renderProcessEnded(handle));
    EXPECT_EQ(run(QStringLiteral("document.title")), QStringLiteral("Test"));
}

TEST_F(BrowserHostTest, TellsTheMainDocumentsErrorStatus)
{
    // No page is registered under this path, so the server answers 404. The load still completes,
    // which is why open() succeeds.
    open(QStringLiteral("/missing"));
    EXPECT_EQ(host->httpStatus(handle, &error), 404);
    open(QStringLiteral("/page"));
    // The status belongs to the latest main document: the 404 must not linger after a good load.
    EXPECT_EQ(host->httpStatus(handle, &error), 200);
    // Zero stands for no status, here because the handle is unknown.
    EXPECT_EQ(host->httpStatus(handle + 100, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

// Pages of the listed hosts download no images or fonts; scripts, and other hosts' pages, are
// untouched, and the image's address stays readable in the page.
TEST_F(BrowserHostTest, MediaBlockingSkipsImagesAndFontsOfTheListedHosts)
{
    // The paragraph has to use the font: a browser downloads an @font-face file only when text
    // needs it, and without text the zero count below would mean nothing.
    server.addPage(QStringLiteral("/media"), R"(<!DOCTYPE html><html><head><title>Media</title>
<style>@font-face{font-family:F;src:url(/font.woff2)}body{font-family:F}</style></head><body>
<p>text in the font</p><img id="photo" src="/photo.png"><script src="/code.js"></script></body></html>)");
    // The one-letter bodies are no valid image, font or script content of note; the test only
    // counts the requests for them.
    for (const char* path : {"/photo.png", "/font.woff2", "/code.js"})
        server.addPage(QLatin1String(path), "x");
    // Taken before the load so that the check below counts only what this page adds.
    const int blockedBefore = host->blockedMediaRequests();

    ASSERT_TRUE(host->setMediaBlocking({QStringLiteral("127.0.0.1")}, &error)) << error.toStdString();
    open(QStringLiteral("/media"));
    // The script's request proves that the page did fetch its resources, so the two zeros below
    // come from the blocking.
    EXPECT_EQ(server.requestCount(QStringLiteral("/code.js")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/photo.png")), 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("/font.woff2")), 0);
    // At least one blocked request each for the image and the font; a repeated attempt would raise
    // the number.
    EXPECT_GE(host->blockedMediaRequests() - blockedBefore, 2);
    EXPECT_EQ(run(QStringLiteral("document.getElementById('photo').getAttribute('src')")), QStringLiteral("/photo.png"));

    ASSERT_TRUE(host->setMediaBlocking({QStringLiteral("elsewhere.example")}, &error));
    open(QStringLiteral("/media"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/photo.png")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/font.woff2")), 1);
    ASSERT_TRUE(host->setMediaBlocking({}, &error));
}

} // namespace
