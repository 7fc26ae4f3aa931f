// Entering the local map site in a real browser: every consent variant, the generic buttons,
// the skip-consent and fast flags, the next-page button, navigation retries and the restart
// with clean cookies.
#include "SearchHarness.h"

#include "core/Trace.h"
#include "browser/host/BrowserHost.h"
#include "search/SiteEntry.h"
#include "common/MessageIds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

using nlohmann::json;
using phv::testing::resultItem;
using namespace phv::search;

namespace {

json siteData()
{
    json places = json::array();
    places.push_back({{"id", "e01"}, {"name", "Casa Lucio"}, {"address", "Calle Cava Baja, 35, 28005 Madrid"}});
    places.push_back({{"id", "e02"}, {"name", "Bar Pepe"}, {"address", "Calle de Toledo, 12, 28005 Madrid"}});
    return json{{"switches", {{"batch", 0}, {"settleMs", 0}, {"loadMs", 0}}},
                {"places", places},
                {"searches", json::array({{{"q", "entrada"}, {"results", {"e01", "e02"}}}})}};
}

class SiteEntry : public phv::testing::HarnessSuite<siteData>
{
protected:
    static void TearDownTestSuite()
    {
        phv::trace::close();
        HarnessSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << startError;
        harness->app.run.runStarting();
        harness->app.config.modo = 2;
        harness->site->resetSwitches();
        harness->site->resetState();
        harness->clearCookies();
    }

    QString url() const { return QString::fromStdString(harness->site->searchUrl("es", "entrada")); }
    SearchContext& context() { return *harness->context; }
    json state() const { return harness->site->state(); }
    bool lastLoadHadConsent() const
    {
        const json loads = state()["pageLoads"];
        return !loads.empty() && loads.back().value("consentCookie", false);
    }
    static void pause(int ms)
    {
        phv::testing::SearchHarness::waitFor([] { return false; }, ms);
    }
    static QString traceText()
    {
        QFile file(phv::trace::currentFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

};


TEST_F(SiteEntry, AcceptsEveryConsentVariant)
{
    for (int variant = 1; variant <= 7; ++variant) {
        SCOPED_TRACE(variant);
        harness->clearCookies();
        harness->site->setSwitch("consent", variant);
        harness->site->resetState();
        // As the search driver does: enter, then accept again with the generic buttons.
        EXPECT_TRUE(enterMapSite(context(), url(), false, false));
        acceptConsent(context(), true);
        EXPECT_TRUE(harness->waitFor([&] { return !state()["consentPosts"].empty() && lastLoadHadConsent(); }));
        EXPECT_TRUE(harness->waitFor([&] { return context().page.exists(resultItem(2), QStringLiteral("xpath")); }));
        const json s = state();
        ASSERT_FALSE(s["consentPosts"].empty());
        EXPECT_EQ(s["consentPosts"][0].value("variant", 0), variant);
        EXPECT_EQ(s["consentShown"][0], variant);
    }
}

TEST_F(SiteEntry, GenericButtonsOnlyAfterAConsentButtonWasFound)
{
    // No consent page: nothing is pressed.
    ASSERT_TRUE(enterMapSite(context(), url(), true, false));
    ASSERT_TRUE(harness->waitFor([&] { return context().page.exists(resultItem(1), QStringLiteral("xpath")); }));
    harness->site->resetState();
    acceptConsent(context(), true);
    pause(400);
    EXPECT_EQ(state()["counts"].value("searchButton", 0), 0);

    // Skip-consent leaves the consent page alone; accepting without the generic buttons
    // clicks the consent button.
    harness->site->setSwitch("consent", 1);
    harness->site->resetState();
    ASSERT_TRUE(enterMapSite(context(), url(), true, false));
    pause(300);
    EXPECT_TRUE(state()["consentPosts"].empty());
    acceptConsent(context(), false);
    ASSERT_TRUE(harness->waitFor([&] { return !state()["consentPosts"].empty(); }));
    EXPECT_EQ(state()["consentPosts"][0].value("choice", ""), "later");

    // With the generic buttons the third button of the consent page goes first.
    harness->clearCookies();
    harness->site->setSwitch("consent", 7);
    harness->site->resetState();
    ASSERT_TRUE(enterMapSite(context(), url(), true, false));
    ASSERT_TRUE(harness->waitFor([&] {
        return context().page.exists(QStringLiteral("//form//button[@value='OPTIONS']"), QStringLiteral("xpath"));
    }));
    acceptConsent(context(), true);
    ASSERT_TRUE(harness->waitFor([&] { return !state()["consentPosts"].empty(); }));
    EXPECT_EQ(state()["consentPosts"][0].value("choice", ""), "OPTIONS");
}

TEST_F(SiteEntry, FastAndSkipConsentEntries)
{
    phv::trace::openNew(QStringLiteral("entry"));
    phv::browser::BrowserHost* host = harness->session->host();
    const phv::browser::BrowserId browser = harness->session->browserId();
    host->setZoomPercent(browser, 100);

    double before = context().prescribedWaitMs();
    ASSERT_TRUE(enterMapSite(context(), url(), true, true));
    const double fast = context().prescribedWaitMs() - before;
    EXPECT_EQ(host->zoomPercent(browser), 100);
    // Only the 500 ms before showing the browser, the existence tests and the two attribute
    // removals of the next-page button remain.
    EXPECT_GE(fast, 500);
    EXPECT_LT(fast, 2700);
    EXPECT_FALSE(traceText().contains(QStringLiteral("RIP MODE")));
    EXPECT_TRUE(traceText().contains(QStringLiteral("PLACEHARVEST_GMAPS_ENTRAR(): ") + url()));

    before = context().prescribedWaitMs();
    ASSERT_TRUE(enterMapSite(context(), url(), false, false));
    const double slow = context().prescribedWaitMs() - before;
    EXPECT_EQ(host->zoomPercent(browser), 33);
    EXPECT_GE(slow - fast, 11000 - 126);
    EXPECT_TRUE(traceText().contains(QStringLiteral("RIP MODE: 2")));
    phv::trace::close();
}

TEST_F(SiteEntry, EnablesTheNextPageButton)
{
    harness->site->setSwitch("lastPageNext", "plain");
    // Plain navigation: entering the site would already enable the button.
    harness->script(QStringLiteral("window.__previousPage = true; 'x'"));
    ASSERT_TRUE(harness->session->navigate(url()));
    const QString next = QStringLiteral("document.querySelector('button[jsaction*=\"nextPage\"]')");
    // On the only page of the list the button comes disabled.
    ASSERT_TRUE(harness->waitFor([&] {
        return harness->script(QStringLiteral("!window.__previousPage && ") + next +
                               QStringLiteral(".hasAttribute('disabled')")) == "true";
    }));
    enableNextPageButton(context());
    EXPECT_EQ(harness->script(next + QStringLiteral(".hasAttribute('disabled')")), QStringLiteral("false"));
    EXPECT_EQ(harness->script(next + QStringLiteral(".hasAttribute('class')")), QStringLiteral("false"));

    // A page without the button: nothing happens.
    harness->script(next + QStringLiteral(".remove(); 'x'"));
    const double before = context().prescribedWaitMs();
    enableNextPageButton(context());
    EXPECT_LT(context().prescribedWaitMs() - before, 10);
}

TEST_F(SiteEntry, NavigationIsRetriedUntilTheRunIsStoppedOrTheTriesAreSpent)
{
    const QString refused = harness->app.language.message(phv::msg::Error) + QStringLiteral(":") +
                            harness->app.language.message(phv::msg::UrlUnreachable) + QStringLiteral(": ");
    phv::trace::openNew(QStringLiteral("entry"));
    // A Cancel that arrives at the entry's first wait: even a fast entry must let it through
    // (and so it can never reach the second entry below).
    bool cancelled = false;
    QTimer::singleShot(0, [&cancelled] {
        harness->app.run.requestStop(phv::StopReason::UserCancel);
        cancelled = true;
    });
    EXPECT_FALSE(enterMapSite(context(), QStringLiteral("not an address"), true, true));
    ASSERT_TRUE(cancelled) << "the entry never let the Cancel through";
    const int triesBefore = traceText().count(refused);
    EXPECT_GE(triesBefore, 1);
    harness->app.run.runStarting();

    // Without a stop, an address the browser refuses is given up after a bounded number of tries.
    EXPECT_FALSE(enterMapSite(context(), QStringLiteral("not an address"), true, true));
    const QString trace = traceText();
    EXPECT_EQ(trace.count(refused) - triesBefore, NavigationTries);
    EXPECT_TRUE(trace.contains(QString::number(NavigationTries) + QStringLiteral(" intentos: not an address")))
        << trace.toStdString();
    phv::trace::close();
}

TEST_F(SiteEntry, RestartDeletesTheConsentCookies)
{
    harness->site->setSwitch("consent", 4);
    ASSERT_TRUE(enterMapSite(context(), url(), false, false));
    ASSERT_TRUE(harness->waitFor([&] { return lastLoadHadConsent(); }));
    ASSERT_TRUE(harness->waitFor([&] { return context().page.exists(resultItem(1), QStringLiteral("xpath")); }));

    // The cookie is kept: no consent page on the next entry.
    ASSERT_TRUE(enterMapSite(context(), url(), true, false));
    EXPECT_EQ(state()["consentShown"].size(), 1u);

    const std::size_t postsBefore = state()["consentPosts"].size();
    const phv::browser::BrowserId oldBrowser = harness->session->browserId();
    restartBrowsingWithCleanCookies(context());
    EXPECT_NE(harness->session->browserId(), phv::browser::NoBrowser);
    EXPECT_NE(harness->session->browserId(), oldBrowser);
    ASSERT_TRUE(enterMapSite(context(), url(), false, false));
    EXPECT_EQ(state()["consentShown"].size(), 2u);
    EXPECT_TRUE(harness->waitFor([&] { return state()["consentPosts"].size() > postsBefore && lastLoadHadConsent(); }));
}

} // namespace
