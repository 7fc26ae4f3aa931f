// The local map site in a real Chromium (Qt WebEngine, offscreen): the program's XPath
// expressions find the elements, and clicking, scrolling and turning pages behave.

#include "fixtures/mapsite/MapSiteFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkCookie>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdlib>
#include <functional>
#include <memory>

using nlohmann::json;
using phv::fixtures::MapSiteFixture;

namespace {

// Chromium cannot use its sandbox when the tests run as root; the attribute must precede
// the application object, which the shared test main creates.
const bool g_webEngineSetUp = [] {
    // The lambda runs during static initialisation, before main, so both variables are in the
    // environment when the engine starts; its return value only gives the constant something to
    // hold.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    // Qt WebEngine draws through OpenGL contexts shared with the widgets, and this turns the
    // sharing on for the whole application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Gives each test its own running site, a fresh profile and a visible view. The helpers turn the
// engine's asynchronous calls into blocking ones by spinning a local event loop, so a test reads
// as a plain sequence: load, waitFor, then xpath, exists and click. Calls on site act on the
// server; the helpers act on the document in the browser.
class MapSiteBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here skips the test body but not TearDown, which then resets pointers
        // that are still null, and that does nothing.
        ASSERT_TRUE(site.start(&error)) << error;
        profile = std::make_unique<QWebEngineProfile>(); // off the record: no cookies kept between tests
        view = std::make_unique<QWebEngineView>();
        // The view is the Qt parent of the page and deletes it, so the raw pointer kept here owns
        // nothing.
        page = new QWebEnginePage(profile.get(), view.get());
        view->setPage(page);
        view->resize(1200, 800);
        view->show();
    }

    void TearDown() override
    {
        // The view goes first because it takes its page with it, and a profile must outlive the
        // pages that use it. The site stops last, when no page is left to ask it for anything.
        view.reset();
        profile.reset();
        site.stop();
    }

    // Blocks until loadFinished or until 15 seconds have passed; a timeout leaves ok false, just
    // like a failed load. True means that the document arrived, not that its results are shown:
    // those are added by script and need a waitFor.
    bool load(const std::string& url)
    {
        QEventLoop loop;
        bool ok = false;
        auto connection = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool result) {
            ok = result;
            loop.quit();
        });
        // The loop is the receiver of the timer, so when the load ends first and the loop is
        // destroyed, the pending timer has nothing left to call.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        page->load(QUrl(QString::fromStdString(url)));
        loop.exec();
        // The lambda refers to locals of this call, so it must be cut off before they go; the page
        // lives on and will emit loadFinished again at the next load.
        QObject::disconnect(connection);
        return ok;
    }

    // Runs a script in the page and waits for its value. A script that yields undefined gives an
    // invalid QVariant, which toString() turns into "" and toInt() into 0.
    QVariant js(const QString& script)
    {
        QEventLoop loop;
        QVariant value;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& v) {
            value = v;
            done = true;
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // quit() has no effect on a loop that is not running yet, so if the answer came during
        // runJavaScript, entering exec() would wait for the timer.
        if (!done)
            loop.exec();
        return value;
    }

    // The program's locating statement, then a property of the element ("" when missing).
    QString xpath(const QString& locator, const QString& expression = "e.textContent.trim()")
    {
        // The locator is pasted between double quotes, so strings inside it need single quotes.
        // The expression sees the node as e and may act on it before giving a value: "(e.click(),
        // 'x')" clicks and yields "x". String() turns null into "null", so a missing attribute
        // differs from a missing element.
        return js("(function(){var e = document.evaluate(\"" + locator +
                  "\", document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;"
                  "return e ? String(" +
                  expression + ") : '';})()")
            .toString();
    }

    // Asks for a constant instead of the text, so an element with empty text still counts as
    // present.
    bool exists(const QString& locator) { return !xpath(locator, "'x'").isEmpty(); }

    // e.click() runs the page's handlers before it returns, so what they change at once can be
    // checked on the next line without a wait. The assertion leaves only this helper: after a
    // missing element the test is marked failed but carries on.
    void click(const QString& locator) { ASSERT_EQ(xpath(locator, "(e.click(), 'x')"), "x") << locator.toStdString(); }

    // Tests the condition first, then again about every 25 ms until it holds or ms have passed.
    // The inner event loop keeps the engine's messages flowing between tries, which a plain sleep
    // would block. Time is looked at between tries, so a slow condition can overrun the limit.
    bool waitFor(const std::function<bool()>& condition, int ms = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms)
                return false;
            QEventLoop loop;
            QTimer::singleShot(25, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // Takes a whole class attribute as well as one name; with several names an element must carry
    // all of them.
    int countClass(const QString& className)
    {
        return js("document.getElementsByClassName('" + className + "').length").toInt();
    }

    // Members are destroyed in reverse order, so this order too drops the view with its page
    // before the profile, and the profile before the site.
    MapSiteFixture site;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWebEngineView> view;
    QWebEnginePage* page = nullptr;
};

// The outer parentheses make an added index count over the whole document: kArticle + "[1]" is the
// first card on the page. Without them it would be the first article under each parent.
const QString kArticle = "(//div[@role='feed']//div[@role='article'])";
// The scrolling box of the list, found by position: first child of the second div in the main
// pane. Hotel lists have it under the third div instead.
const QString kListPane = "//div[contains(@role,'main')]/div[2]/div[1]";
const QString kRegionLoading = "//div[contains(@role,'region') and @tabindex='-1']";
// contains() compares the class attribute as text, so the names must stand in this order with
// single spaces; the locator stops matching as soon as the page drops the loading names.
const QString kSearchLoading1 =
    "//div[contains(@class,'searchbox searchbox-shadow noprint clear-button-shown loading show-loading')]";
// Matching part of jsaction leaves room for other text around the action name, here and in the two
// locators below.
const QString kNext = "//button[contains(@jsaction,'paginationSection.nextPage')]";
const QString kBack = "//button[contains(@jsaction,'omnibox.back')]";
const QString kShare = "//button[contains(@jsaction,'placeActions.share')]";

TEST_F(MapSiteBrowser, ListPlaceReviewsShareAndNextPage)
{
    // The fx_ parameter sets a switch for this address alone. The next three checks need the page
    // still in its loading state, and without a settle time the list could already have replaced
    // it.
    ASSERT_TRUE(load(site.searchUrl("es", "tapas") + "&fx_settleMs=400"));
    EXPECT_TRUE(exists(kSearchLoading1));
    EXPECT_TRUE(exists("//div[contains(@id,'pane__loading-pane-div')]"));
    EXPECT_TRUE(exists("//div[@id='loading-pane-div']"));
    ASSERT_TRUE(waitFor([&] { return exists(kArticle + "[1]"); }));
    EXPECT_FALSE(exists(kSearchLoading1));
    EXPECT_FALSE(exists("//div[@id='loading-pane-div']"));
    EXPECT_TRUE(exists("//div[@class='id-content-container']//div[@id='pane']"));

    // The list as the search driver reads it.
    EXPECT_EQ(xpath("//div[@class='fontBodySmall']//span[1]/span[1]"), "1");
    // The result range stands in the page in two markups, and both have to agree on the start;
    // this first page runs from 1 to 20.
    EXPECT_EQ(xpath("//div[@class='fontBodySmall']//span[1]/span[2]"), "20");
    EXPECT_EQ(xpath("//div[@class='gm2-caption']/div/span/span[1]"), "1");
    EXPECT_EQ(xpath("(//h3[contains(@class,'section-result-title')])[1]"), "Casa Lucio");
    // The outer parentheses number the matches over the whole page, so [2] is the second address
    // shown and not a second span inside one card.
    EXPECT_EQ(xpath("((//div[contains(@class,'gm2-body-2')][1])//span[contains(@jsan,'gm2-body-2')][1])[2]"),
              "Calle de Toledo, 12, 28005 Madrid");
    EXPECT_EQ(xpath("(//span[contains(@class,'section-result-details')])[2]"), "Bar");
    // Counting by the class read from the first card tells how many cards are loaded: 5 at first,
    // the batch size that this search sets for itself.
    const QString listClass = xpath(kArticle, "e.getAttribute('class')");
    EXPECT_EQ(listClass, "result-card");
    EXPECT_EQ(countClass(listClass), 5);
    // This search shows its results as cards, so the locator of the link form must find nothing;
    // the consent test covers the link form.
    EXPECT_FALSE(exists("(//div[contains(@jsaction,'mouseover')]/a[contains(@jsaction,'focus:pane')])[1]"));
    EXPECT_EQ(xpath("//button[contains(@jsaction,'paginationSection.previousPage')]", "e.getAttribute('disabled')"),
              "true");
    EXPECT_FALSE(exists(kShare));

    // The locator includes the button's state, so after the click the button is found only under
    // the opposite aria-checked value.
    click("//button[@aria-checked='false' and contains(@jsaction,'pane.queryOnPan')]");
    EXPECT_TRUE(exists("//button[@aria-checked='true' and contains(@jsaction,'pane.queryOnPan')]"));
    click("//button[@id='widget-zoom-out']");

    // Scrolling the list pane to its end loads the rest of the page in batches.
    int count = countClass(listClass);
    // With batches of 5 the count goes 5, 10, 15, 20 in three rounds; the limit of six ends the
    // loop if the list stops growing.
    for (int round = 0; round < 6 && count < 20; ++round) {
        // The browser clamps scrollTop to the largest offset, so scrollHeight always reaches the
        // end. The loading region is checked without a wait, so it must be in the document by the
        // next script call.
        xpath(kListPane, "(e.scrollTop = e.scrollHeight, 'x')");
        EXPECT_TRUE(exists(kRegionLoading)) << "round " << round;
        ASSERT_TRUE(waitFor([&] { return !exists(kRegionLoading); }));
        const int grown = countClass(listClass);
        EXPECT_GT(grown, count);
        count = grown;
    }
    EXPECT_EQ(count, 20);

    // Opening a place replaces the list by its pane.
    click(kArticle + "[1]");
    // Nothing waits between the click and these checks: the list has to give way to the place pane
    // within the click itself.
    EXPECT_FALSE(exists(kArticle + "[1]"));
    EXPECT_TRUE(exists(kBack));
    EXPECT_TRUE(exists(kShare));
    EXPECT_EQ(xpath("//h1[contains(@class,'fontHead')]"), "Casa Lucio");
    EXPECT_EQ(xpath("//button[@jsaction='pane.rating.category']"), "Restaurante");
    // The site was asked for Spanish, so the rating has a decimal comma.
    EXPECT_EQ(xpath("//div[contains(@jsaction,'pane.rating.moreReviews')]//span/span/span"), "4,5");
    // The number in brackets is the total that the review API reports for this place, and the full
    // list below has to reach it.
    EXPECT_EQ(xpath("(//div[@role='button' and @jsaction='pane.rating.moreReviews']/span[2])[1]"), "(7)");
    EXPECT_EQ(xpath("//button[@data-item-id='address']"), "Calle Cava Baja, 35, 28005 Madrid");
    EXPECT_EQ(xpath("//button[@data-item-id='address']", "e.getAttribute('aria-label')"),
              "Dirección: Calle Cava Baja, 35, 28005 Madrid");
    EXPECT_EQ(xpath("//button[contains(@data-item-id,'oloc')]"), "8CGR+9X Madrid");
    EXPECT_EQ(xpath("//button[contains(@data-item-id,'phone:')]"), "+34 913 65 32 52");
    EXPECT_EQ(xpath("//a[@data-item-id='authority']", "e.getAttribute('href')"), "https://casalucio.example/");
    EXPECT_TRUE(exists("//a[@data-item-id='merchant']"));
    // The image address has no scheme and takes that of the page, hence the leading slashes.
    EXPECT_TRUE(xpath("//button[contains(@jsaction,'pane.heroHeaderImage')]/img", "e.getAttribute('src')")
                    .startsWith("//127.0.0.1:"));
    // Seven days, today first, then the text after the first ".".
    const QString hours =
        xpath("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]", "e.getAttribute('aria-label')");
    const char* const days[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and % 7 turns Sunday into 0 to fit a
    // table that begins with domingo: Wednesday is 3, miércoles.
    EXPECT_TRUE(hours.startsWith(QString::fromUtf8(days[QDate::currentDate().dayOfWeek() % 7]) + ", "))
        << hours.toStdString();
    EXPECT_EQ(hours.section('.', 0, 0).split("; ").size(), 7);
    // innerText follows the rendered layout and gives line breaks as \n, which textContent would
    // not do for breaks made by markup.
    EXPECT_EQ(xpath("//button[contains(@jsaction,'pane.attributes.expand')]//span", "e.innerText"),
              "Cocina castellana desde 1974.\nHuevos estrellados & asados.");
    // Opening a place also changes the page address: the latitude follows !3d and the longitude
    // !4d.
    EXPECT_TRUE(page->url().toString().contains("!3d40.4118221!4d-3.7087631!16s"));

    // Main reviews on the pane, then the full list behind its loading overlay.
    const QString review = "//div[contains(@class,'fontBodyMedium') and contains(@jsan,'data-review-id')]";
    // Unlike kArticle, this path has no outer parentheses, so its index counts among siblings: [7]
    // exists only when seven reviews stand side by side under one parent.
    EXPECT_EQ(xpath(review + "[1]//a[contains(@href,'contrib')]/div/span"), "Ana García");
    EXPECT_EQ(xpath(review + "[1]/div/div[3]/div[4]/div/span[@role='img'][1]", "e.getAttribute('aria-label')"),
              "5 estrellas");
    EXPECT_FALSE(exists(review + "[4]"));
    ASSERT_TRUE(exists("//button[contains(@jsaction,'pane.rating.moreReviews')]"));
    click("//button[contains(@jsaction,'pane.rating.moreReviews')]");
    EXPECT_FALSE(exists("//button[contains(@jsaction,'pane.rating.moreReviews')]"));
    // The locator compares the whole class attribute, so it stops matching once the overlay
    // changes its class or leaves the document.
    ASSERT_TRUE(waitFor(
        [&] { return !exists("//div[@class='widget-pane widget-pane-visible widget-pane-content-disabled']"); }));
    // In this layout the full list sits in the first main pane; the stacked layout, tested with
    // hotels, adds a second one.
    EXPECT_TRUE(exists("(//div[@role='main'])[1]/div[@tabindex='-1']"));
    EXPECT_FALSE(exists("(//div[@role='main'])[2]/div[@tabindex='-1']"));
    ASSERT_TRUE(exists(review + "[7]"));
    click(review + "[5]//button[@jsaction='pane.review.expandReview']");
    // The tags must appear as letters, which shows that the page inserts review text as text and
    // not as markup. This is the review at offset 4 in the review API.
    EXPECT_TRUE(xpath(review + "[5]//div[@class='MyEned']/span[2]", "e.innerText")
                    .startsWith("Mucho ruido <b>y</b> poca atención & esperas largas.\n\nNo repetiría"));
    // A review without text still takes its place in the list, so later indexes do not shift.
    EXPECT_EQ(xpath(review + "[3]//div[@class='MyEned']/span[2]"), "");
    click("//button[@aria-label='Back' and contains(@jsaction,'touchcancel')]");
    EXPECT_TRUE(exists("//button[contains(@jsaction,'pane.rating.moreReviews')]"));

    // Share dialog: link, embed tab, close.
    click("//button[contains(@jsaction,'pane.placeActions.share')]");
    EXPECT_EQ(xpath("//input[contains(@jsaction,'pane.copyLink.clickInput')]", "e.getAttribute('value')"),
              "https://maps.fixture.test/l/m01");
    click("//div[@role='tablist']/button[2]");
    EXPECT_TRUE(xpath("//input[contains(@jsaction,'pane.embedMap.clickInput')]", "e.getAttribute('value')")
                    .startsWith("<iframe src=\"https://maps.fixture.test/embed"));
    click("//button[@jsaction='modal.close']");
    EXPECT_FALSE(exists("//button[@jsaction='modal.close']"));

    // Back to the list, then the next page really changes it.
    click(kBack);
    EXPECT_FALSE(exists(kShare));
    EXPECT_EQ(xpath("(//h3[contains(@class,'section-result-title')])[1]"), "Casa Lucio");
    // A disabled button swallows clicks, so the attribute is cleared first, whatever state the
    // button is in.
    xpath(kNext, "(e.removeAttribute('disabled'), e.removeAttribute('class'), 'x')");
    click(kNext);
    // Pages hold 20 results, so the second begins at 21. Waiting for that number tells the new
    // list from the old one, which may still be on show.
    ASSERT_TRUE(waitFor([&] { return xpath("//div[@class='gm2-caption']/div/span/span[1]") == "21"; }));
    EXPECT_FALSE(exists(kSearchLoading1));
    EXPECT_EQ(xpath("(//h3[contains(@class,'section-result-title')])[1]"), "Bar Pepe");
    // Last page: the site disables its next button again whenever a script enables it.
    xpath(kNext, "(e.removeAttribute('disabled'), e.removeAttribute('class'), 'x')");
    // Nothing was clicked here; the attribute has to come back by itself, hence the polling.
    ASSERT_TRUE(waitFor([&] { return xpath(kNext, "e.getAttribute('disabled')") == "true"; }));

    // The site learns of the page turn separately from what the document shows, so its count may
    // lag; value() gives 0 while the key is still missing.
    ASSERT_TRUE(waitFor([&] { return site.state()["counts"].value("nextPage", 0) == 1; }));
    json state = site.state();
    EXPECT_EQ(state["placesOpened"], json::array({"m01"}));
    EXPECT_EQ(state["reviewsOpened"], json::array({"m01"}));
    EXPECT_EQ(state["counts"].value("zoomOut", 0), 1);
}

TEST_F(MapSiteBrowser, ConsentHostFormLeadsBackToTheList)
{
    site.setSwitch("consent", 4);
    ASSERT_TRUE(load(site.searchUrl("es", "pizzerías")));
    const QString host = QString::fromStdString(site.consentHost());
    // The form posts to /save on the consent host, so "/s" after the host matches it, while a form
    // posting to /accept would not.
    const QString accept = "(//form[contains(@action,'" + host + "/s')]//input[@type='submit'])";
    ASSERT_TRUE(waitFor([&] { return exists(accept); })) << page->url().toString().toStdString();
    // host() leaves out the port, which consentHost() includes.
    EXPECT_TRUE(page->url().host() == "consent.localhost");
    click(accept);
    const QString link = "(//div[contains(@jsaction,'mouseover')]/a[contains(@jsaction,'focus:pane')])";
    // Submitting leads through redirects back to the search and then to a fresh load of the list,
    // so the limit is longer than the default.
    ASSERT_TRUE(waitFor([&] { return exists(link + "[1]"); }, 15000)) << page->url().toString().toStdString();
    EXPECT_EQ(xpath("(//div[contains(@class,'fontHeadlineSmall')]/span)[1]"), "Pizzería D'Angelo");
    json state = site.state();
    ASSERT_EQ(state["consentPosts"].size(), 1u);
    EXPECT_EQ(state["consentPosts"][0]["variant"], 4);

    // The consent cookies live on the main web host, where an "https://" origin deletes them.
    const QString mainWeb = "https://127.0.0.1:" + QString::number(site.port());
    // The profile lasts for the whole test, and a CONSENT cookie left from the first round would
    // keep the second consent step from showing.
    for (const char* name : {"CONSENT", "NID", "OGPC", "OTZ"})
        profile->cookieStore()->deleteCookie(QNetworkCookie(name), QUrl(mainWeb));
    site.setSwitch("consent", 2);
    ASSERT_TRUE(load(site.searchUrl("es", "pizzerías")));
    ASSERT_TRUE(waitFor([&] { return exists("//*[@id='introAgreeButton']"); }));
    click("//*[@id='introAgreeButton']");
    // The second consent variant sits inside the map page, yet it is recorded in the same list of
    // posts.
    ASSERT_TRUE(waitFor([&] { return site.state()["consentPosts"].size() == 2; }));
    // The site can count the post before the browser shows the page that follows, so both the new
    // list and the missing button are awaited.
    ASSERT_TRUE(waitFor([&] { return exists(link + "[1]") && !exists("//*[@id='introAgreeButton']"); }));
    EXPECT_EQ(site.state()["consentPosts"][1]["variant"], 2);

    // Link form: a place opens over the list and the bottom pane offers the other results.
    click(link + "[1]");
    EXPECT_FALSE(exists(link + "[1]"));
    ASSERT_TRUE(exists("((//div[@id='bottom-pane']//div[@role='link']))[2]"));
    click("((//div[@id='bottom-pane']//div[@role='link']))[2]");
    EXPECT_EQ(xpath("//h1[contains(@class,'fontHead')]"), "Casa Lucio");
    // Moving from one place to another inside the page also replaces the coordinates in the
    // address.
    EXPECT_TRUE(page->url().toString().contains("!3d40.4118221!4d-3.7087631"));
}

TEST_F(MapSiteBrowser, HotelHoursSourcesAndFaults)
{
    // Hotel list: the date picker shifts the list pane to the third child.
    site.setSwitch("reviewsPane", "stacked"); // page switches take effect at the next load
    ASSERT_TRUE(load(site.searchUrl("es", "hoteles en Sevilla")));
    ASSERT_TRUE(waitFor([&] { return exists(kArticle + "[1]"); }));
    EXPECT_TRUE(exists("//span[contains(@jsaction,'dateRange.startDatePickerClick')]"));
    // This is the box that kListPane finds in other lists, one div later; its class name proves
    // that the path hit the scrolling list.
    EXPECT_EQ(xpath("//div[contains(@role,'main')]/div[3]/div[1]", "e.className"), "list-scroll");
    click(kArticle + "[1]");
    EXPECT_TRUE(exists("//span[contains(@jsaction,'dateRange.startDatePickerClick')]"));
    // following:: takes whatever comes after a button in document order, nested or not, so
    // aria-expanded='true' alone decides whether the description is found.
    EXPECT_FALSE(exists("//button//following::div[@aria-expanded='true']"));
    click("//button[@jsaction='pane.hotels.moreDetails']");
    EXPECT_EQ(xpath("//button//following::div[@aria-expanded='true']", "e.innerText"),
              "Hotel de cinco estrellas.\nPiscina & spa.");
    const QString review = "//div[contains(@class,'fontBodyMedium') and contains(@jsan,'data-review-id')]";
    // Hotel reviews give the rating as text such as "5/5", so the path to the star image must find
    // nothing here.
    EXPECT_FALSE(exists(review + "[1]/div/div[3]/div[4]/div/span[@role='img'][1]"));
    EXPECT_EQ(xpath(review + "[1]/div[@data-review-id]/div[3]/div[4]/div/span[1]"), "5/5");
    EXPECT_FALSE(exists("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]"));

    // The full reviews list as a second main pane, loaded by scrolling its own area.
    const QString container2 = "(//div[@role='main'])[2]/div[@tabindex='-1']";
    EXPECT_FALSE(exists(container2));
    click("//button[contains(@jsaction,'pane.rating.moreReviews')]");
    // The first batch holds ten reviews; the eleventh must stay away until the second pane's own
    // area is scrolled.
    ASSERT_TRUE(waitFor([&] { return exists(review + "[10]"); }));
    EXPECT_TRUE(exists(container2));
    EXPECT_FALSE(exists(review + "[11]"));
    xpath(container2, "(e.scrollTop = e.scrollHeight, 'x')");
    ASSERT_TRUE(waitFor([&] { return exists(review + "[15]"); }));
    EXPECT_EQ(xpath(review + "[15]//div[@class='MyEned']/span[2]"), "Estancia número 15.");
    click("//button[@aria-label='Back' and contains(@jsaction,'touchcancel')]");
    // Back removes the second pane, and the place pane with its first review must still be there.
    EXPECT_FALSE(exists(container2));
    EXPECT_EQ(xpath(review + "[1]/div[@data-review-id]/div[3]/div[4]/div/span[1]"), "5/5");
    // The switch stays on the site until it is changed, so without this the next place would load
    // in the stacked layout too.
    site.setSwitch("reviewsPane", "inline");

    // A "before" place loaded from its address: hours behind the first button, and its
    // coordinates ahead of its id in the page source.
    const std::string hex2 = site.data().place("m02")->hexId;
    ASSERT_TRUE(load(site.placeUrl("m02")));
    ASSERT_TRUE(waitFor([&] { return exists("//h1[contains(@class,'fontHead')]"); }));
    EXPECT_EQ(xpath("//h1[contains(@class,'fontHead')]"), "L'Àncora d'en Pep");
    const QString html = js("document.documentElement.outerHTML").toString();
    const int at = html.indexOf(QString::fromStdString(hex2));
    // The 60 characters before the id are read next, so there must be that many; a missing id
    // gives -1 and stops here as well.
    ASSERT_GE(at, 61);
    // The coordinates end right before the id, latitude first, with only the closing bracket, a
    // comma and the opening quote between them.
    EXPECT_TRUE(html.mid(at - 60, 60).endsWith(",[null,null,40.4225,-3.6772],\""));
    EXPECT_FALSE(page->url().toString().contains("!3d"));
    EXPECT_FALSE(exists("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]"));
    click("//button[@data-item-id='oh']");
    EXPECT_TRUE(xpath("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]", "e.getAttribute('aria-label')")
                    .contains("martes, de 13:00 a 16:00 y de 20:00 a 23:30"));
    click("//button[contains(@jsaction, 'pane.topappbar.back')]");
    EXPECT_FALSE(exists("//button[contains(@jsaction, 'pane.topappbar.back')]"));
    EXPECT_FALSE(exists("//div[@role='main']//button[@aria-label='Back']"));

    // An "after" place: no id in its own source; category in the second rating span; hours
    // behind the second button; a share dialog that will not close.
    site.setSwitch("stickyDialog", true);
    ASSERT_TRUE(load(site.placeUrl("m03")));
    ASSERT_TRUE(waitFor([&] { return exists("//h1[contains(@class,'fontHead')]"); }));
    // The served shell does contain this id, as the HTTP test checks, so the page must have
    // dropped it by the time the name is shown.
    EXPECT_FALSE(js("document.documentElement.outerHTML")
                     .toString()
                     .contains(QString::fromStdString(site.data().place("m03")->hexId)));
    EXPECT_FALSE(exists("//button[@jsaction='pane.rating.category']"));
    EXPECT_EQ(xpath("(//span[@jsaction='pane.rating.moreReviews'])[2]/span/span"), "Cafetería");
    click("//div[@role='button' and contains(@jsaction,'pane.openhours')]");
    EXPECT_TRUE(exists("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]"));
    click("//div[@role='main']//button[@aria-label='Back']");
    EXPECT_FALSE(exists("//div[contains(@class,'fontBodyMedium')][1]/div[@aria-label]"));
    click(kShare);
    click("//button[@jsaction='modal.close']");
    // With stickyDialog on, the click on close leaves the dialog where it was.
    EXPECT_TRUE(exists("//button[@jsaction='modal.close']"));
    site.setSwitch("stickyDialog", false);

    // A refused page turn keeps the list and shows the error bar; the next one goes through.
    site.setSwitch("stuckNext", 1);
    // The delay is meant for the place opened further down, but it has to be set before this load
    // to take effect.
    site.setSwitch("placeDelayMs", 400);
    site.setSwitch("nextDisabled", true);
    ASSERT_TRUE(load(site.searchUrl("es", "tapas")));
    ASSERT_TRUE(waitFor([&] { return exists(kArticle + "[1]"); }));
    EXPECT_EQ(xpath(kNext, "e.getAttribute('disabled') + ' ' + e.className"), "true pager next disabled");
    click(kNext); // a disabled button ignores the click
    // The ignored click used up nothing: the one refusal set by stuckNext is still to come.
    EXPECT_FALSE(exists("//div[@class='snackbar noprint snackbar-open']"));
    xpath(kNext, "(e.removeAttribute('disabled'), e.removeAttribute('class'), 'x')");
    EXPECT_EQ(xpath(kNext, "String(e.getAttribute('disabled'))"), "null");
    click(kNext);
    ASSERT_TRUE(waitFor([&] { return exists("//div[@class='snackbar noprint snackbar-open']"); }));
    EXPECT_EQ(xpath("//div[@class='gm2-caption']/div/span/span[1]"), "1");
    // The loading state has to end and the old error bar is taken out before the next try. The
    // single refusal is spent, so that click gets through to result 21.
    ASSERT_TRUE(waitFor([&] { return !exists(kSearchLoading1); }));
    xpath("//div[@class='snackbar noprint snackbar-open']", "(e.remove(), 'x')");
    click(kNext);
    ASSERT_TRUE(waitFor([&] { return xpath("//div[@class='gm2-caption']/div/span/span[1]") == "21"; }));

    // A slow place pane: the list goes at once, the name comes later.
    click(kArticle + "[1]");
    // The pane now comes in two steps, and the checks down to the share button must run within the
    // 400 ms delay.
    EXPECT_FALSE(exists(kArticle + "[1]"));
    EXPECT_TRUE(exists(kBack));
    EXPECT_FALSE(exists("//h1[contains(@class,'fontHead')]"));
    EXPECT_FALSE(exists(kShare));
    ASSERT_TRUE(waitFor([&] { return exists("//h1[contains(@class,'fontHead')]"); }));
    EXPECT_EQ(xpath("//h1[contains(@class,'fontHead')]"), "Bar Pepe");
    site.setSwitch("placeDelayMs", 0);

    // No results, and a query that names one place.
    ASSERT_TRUE(load(site.searchUrl("es", "restaurantes sin filtros")));
    ASSERT_TRUE(waitFor([&] { return exists("//button[@jsaction='pane.filters.clearAll']"); }));
    // An empty result has more than one form; this search is set to the one that offers to clear
    // the filters.
    EXPECT_FALSE(exists("//button[@jsaction='pane.bad-query.clickAddAPlace']"));
    // The query is the name of one place, so its pane opens directly, with neither cards nor a
    // result range.
    ASSERT_TRUE(load(site.searchUrl("es", "Café Niño")));
    ASSERT_TRUE(waitFor([&] { return exists("//h1[contains(@class,'fontHead')]"); }));
    EXPECT_TRUE(exists(kShare));
    EXPECT_FALSE(exists(kArticle + "[1]"));
    EXPECT_FALSE(exists("//div[@class='fontBodySmall']//span[1]/span[1]"));
}

} // namespace
