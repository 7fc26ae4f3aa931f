#pragma once
// Entering the map site: navigating with retries, zooming out, getting past consent pages,
// waiting for the map's loading pane and making the next-page button usable; and starting
// the browsing session again without the consent cookies.

#include "search/RunLocators.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

struct Endpoints;

namespace phv::search {

class SearchContext;

// The zoom the map site is shown at while a search runs, in percent.
constexpr int MapZoomPercent = 33;

// At most this many navigation calls for one entry: an address the browser refuses is not
// tried for ever.
constexpr int NavigationTries = 5;

// Navigates to address (retrying until the browser accepts it, the run is stopped or
// NavigationTries calls failed), zooms to 33 % unless fast, accepts consent unless
// skipConsent, waits for the loading pane to go and enables the next-page button. The slow
// waits are left out when fast is set. True when the browser accepted the address and its page
// loaded; after a refusal the page steps are left out. A load that reached no server (the
// engine's own error page) counts as a refusal, and its reason goes to *loadError, so a site
// that cannot be reached is not taken for a page nobody recognises.
bool enterMapSite(SearchContext& context, const QString& address, bool skipConsent, bool fast,
                  QString* loadError = nullptr);

// Clicks the consent page's buttons when one of the consent XPaths is on the page; with
// pressGeneric also the first, third and sixth buttons of the page.
void acceptConsent(SearchContext& context, bool pressGeneric);

// Releases the browser, opens a new browsing session in context.browserArea and deletes the
// consent and preference cookies of the map provider's hosts.
void restartBrowsingWithCleanCookies(SearchContext& context);

// Removes "disabled" and then "class" from the next-page button when it is on the page. A
// button found disabled sets context.nextPageFoundDisabled, so that the last page is still
// known after the attribute is gone.
void enableNextPageButton(SearchContext& context);

// The twelve cookie deletions of a restart: (origin, cookie name), origin by origin.
QVector<QPair<QString, QString>> consentCookieDeletions(const Endpoints& endpoints);

} // namespace phv::search
