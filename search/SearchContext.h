#pragma once
// What the site entry and the place readers work with: the program-wide records, the one
// browser session, the project's duplicate keys and the ignore lists, plus the element
// operations on the current page with their fixed waits. No window is needed: status lines
// go to the run's view when it has one.
//
// Main thread only, like the browser it drives.

#include "core/AppContext.h"
#include "core/RunView.h"
#include "browser/BrowserSession.h"

#include <QString>

class DuplicateKeys;
class FilterLists;
class QWidget;

namespace phv::search {

// The two page HTML snapshots: the result-page loop reads the page into the search snapshot,
// the coordinate reader into the detail snapshot.
constexpr int SearchSnapshot = 0;
constexpr int DetailSnapshot = 1;

// The page-load limit of the browser session.
constexpr int PageLoadLimitMs = browser::PageLoadLimitMs;

class SearchContext
{
public:
    SearchContext(AppContext& app, browser::BrowserSession& browser, DuplicateKeys& keys, const FilterLists& filters);

    AppContext& app;
    browser::BrowserSession& browser;
    DuplicateKeys& keys;
    const FilterLists& filters;

    // Where a restart of the browsing session puts the new browser (the main window's browser
    // area, or a headless area when no window is shown).
    QWidget* browserArea = nullptr;
    // Where status line 1 goes; none in the engine's own tests.
    RunView* view = nullptr;
    // Name of the locality being searched; empty or message 26 ("-ListaVacia-") when the
    // keyword is searched alone.
    QString currentLocality;
    // The next-page button of the current page was disabled when the run enabled it: the page
    // is the last one even where the site does not disable the button again.
    bool nextPageFoundDisabled = false;

    STRconfig& config() { return app.config; }
    bool stopRequested() const { return app.run.stopRequested(); }
    QString message(int number) const;

    // Element operations (see browser/PageScripts.h); each adds its fixed waits to the account.
    // exists(): the existence test; an empty kind tries every kind.
    bool exists(const QString& locator, const QString& kind = {});
    // The existence test restricted to XPath, used by the place readers: for an XPath locator
    // the other kinds only test the variable the XPath run has just set, so a miss gives the
    // same answer with one script instead of six.
    bool find(const QString& locator) { return exists(locator, QStringLiteral("xpath")); }
    QString text(const QString& locator);
    QString innerText(const QString& locator);
    // Empty both for a missing element and for a missing attribute.
    QString attribute(const QString& locator, const QString& name);
    QString click(const QString& locator, double waitMs);
    QString scriptClick(const QString& locator);
    QString scrollBottom(const QString& locator, double waitMs);
    QString scrollTop(const QString& locator, double waitMs);
    // How many elements the locator (an XPath or a class name) finds; 0 for none.
    int count(const QString& locator);
    QString remove(const QString& locator);
    void removeAttribute(const QString& locator, const QString& name);
    QString readPageHtml(int snapshotFlag);
    const QString& snapshot(int snapshotFlag) const;

    // The responsive wait (scaled), the pumping short wait and the page-load wait (not scaled).
    void wait(double milliseconds);
    void shortWait(double milliseconds);
    void waitForPageLoad(int limitMs = PageLoadLimitMs);

    void trace(const QString& text, int level = -1) const;
    void setStatusLine1(const QString& text) const;

    // The fixed waits prescribed so far, in unscaled milliseconds: what a path costs by
    // design, against which the benchmark measures the program's own overhead.
    double prescribedWaitMs() const { return m_prescribedWaitMs; }

    // Where the time beyond the prescribed waits goes (for the benchmark).
    using Costs = RunCosts;
    const Costs& costs() const { return m_costs; }

private:
    // Runs an element operation whose fixed waits are `fixedMs` (at wait scale 1).
    template <typename Operation> auto timed(double fixedMs, int scripts, Operation operation);

    double m_prescribedWaitMs = 0;
    Costs m_costs;
};

} // namespace phv::search
