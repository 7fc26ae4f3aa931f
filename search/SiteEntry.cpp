#include "search/SiteEntry.h"

#include "browser/BrowserSession.h"
#include "common/Endpoints.h"
#include "common/MessageIds.h"
#include "search/SearchContext.h"

namespace phv::search {
namespace {

// A slow entry waits 500 ms before each check, so a pane that never goes holds it for 21 x 500 ms
// = 10.5 s, after which it carries on regardless. A fast entry makes the checks without these
// waits.
constexpr int LoadingPaneChecks = 21;
constexpr int ClickPassXPaths = 6; // the seventh consent XPath is only looked for

void hideBrowser(SearchContext& context, bool hide)
{
    context.browser.setHidden(hide);
}

} // namespace

QVector<QPair<QString, QString>> consentCookieDeletions(const Endpoints& endpoints)
{
    const QStringList names{QStringLiteral("CONSENT"), QStringLiteral("NID"), QStringLiteral("OGPC"),
                            QStringLiteral("OTZ")};
    QVector<QPair<QString, QString>> deletions;
    // The scheme is put in front here, so the endpoints must hold bare host names.
    for (const QString& host : {endpoints.consentHost, endpoints.accountsHost, endpoints.mainWebHost})
        for (const QString& name : names)
            deletions.append({QStringLiteral("https://") + host, name});
    return deletions;
}

bool enterMapSite(SearchContext& context, const QString& address, bool skipConsent, bool fast, QString* loadError)
{
    if (loadError)
        loadError->clear();
    const auto slowWait = [&](double milliseconds) {
        if (!fast)
            context.wait(milliseconds);
    };
    context.trace(QStringLiteral("PLACEHARVEST_GMAPS_ENTRAR(): ") + address, -1);

    hideBrowser(context, true);
    slowWait(1000);
    context.nextPageFoundDisabled = false;

    bool accepted = false;
    for (int tries = 1;; ++tries) {
        QString error;
        accepted = context.browser.navigate(address, &error);
        slowWait(5000);
        if (accepted) {
            context.waitForPageLoad();
            const QString failedLoad = context.browser.loadError();
            if (!failedLoad.isEmpty()) {
                accepted = false;
                error = failedLoad;
                if (loadError)
                    *loadError = failedLoad;
            } else if (loadError) {
                loadError->clear();
            }
        }
        if (!accepted) {
            context.trace(context.message(msg::Error) + QStringLiteral(":") + context.message(msg::UrlUnreachable) +
                              QStringLiteral(": ") + error.trimmed(),
                          2);
            // Even a fast entry waits here: without a wait the window could not deliver the
            // Cancel that ends these retries.
            context.wait(2000);
        }
        if (accepted || context.stopRequested())
            break;
        if (tries >= NavigationTries) {
            context.trace(QStringLiteral("PLACEHARVEST_GMAPS_ENTRAR(): ") + context.message(msg::UrlUnreachable) +
                              QStringLiteral(", ") + QString::number(tries) + QStringLiteral(" intentos: ") + address,
                          2);
            hideBrowser(context, false);
            return accepted;
        }
    }

    context.waitForPageLoad();
    slowWait(1000);
    if (!fast) {
        context.browser.setZoomPercent(MapZoomPercent);
    }
    context.wait(500);
    hideBrowser(context, false);
    slowWait(3000);

    if (!skipConsent) {
        acceptConsent(context, false);
        context.trace(QStringLiteral("RIP MODE: ") + QString::number(context.config().modo), 2);
    }

    context.waitForPageLoad();
    slowWait(500);
    for (int check = 0; check < LoadingPaneChecks; ++check) {
        slowWait(500);
        if (!context.page.exists(run::LoadingPane))
            break;
    }
    enableNextPageButton(context);
    return accepted;
}

void acceptConsent(SearchContext& context, bool pressGeneric)
{
    context.waitForPageLoad();
    const QStringList xpaths = consentButtonXPaths(context.app.endpoints.consentHost);
    const QString xpathKind = QStringLiteral("xpath");
    bool found = false;
    // Nothing is pressed until one of the XPaths is found; a page without any costs 50 ms per
    // XPath and is left untouched.
    for (const QString& xpath : xpaths) {
        if (context.page.exists(xpath, xpathKind)) {
            found = true;
            break;
        }
        context.wait(50);
    }
    if (!found)
        return;

    // These buttons are not tied to the consent XPaths and could match others on an ordinary page,
    // which is why they are pressed only after the search above succeeded.
    if (pressGeneric) {
        for (const QString& button : genericConsentButtons()) {
            context.page.click(button, 10);
            context.wait(500);
        }
    }
    // Each XPath is looked up again right before its click, since an earlier click may have
    // changed the page. The list must hold at least six entries for at(i). If only the seventh
    // matches, nothing is clicked here.
    for (int i = 0; i < ClickPassXPaths; ++i) {
        if (context.page.exists(xpaths.at(i), xpathKind)) {
            context.page.click(xpaths.at(i), 10);
            context.wait(2000);
        }
    }
    context.wait(1500);
}

void restartBrowsingWithCleanCookies(SearchContext& context)
{
    context.browser.releaseBrowser();
    // The deletions go through the new session, so they come after it is open; if it cannot be
    // opened, no cookie is deleted.
    if (!context.browser.openSession(context.browserArea))
        return;
    for (const auto& [origin, name] : consentCookieDeletions(context.app.endpoints))
        context.browser.deleteCookie(origin, name);
}

void enableNextPageButton(SearchContext& context)
{
    if (!context.page.exists(run::NextPage))
        return;
    // Has to be read before the removal below wipes it out. A second call on the same button finds
    // the attribute gone but leaves the flag set, as this function never clears it.
    if (context.page.attribute(run::NextPage, QStringLiteral("disabled")) == QLatin1String("true"))
        context.nextPageFoundDisabled = true;
    context.page.removeAttribute(run::NextPage, QStringLiteral("disabled"));
    context.page.removeAttribute(run::NextPage, QStringLiteral("class"));
}

} // namespace phv::search
