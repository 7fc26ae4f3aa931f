#pragma once
// What the site entry and the place readers work with: the program-wide records, the one
// browser session and its element operations (page), the project's duplicate keys and the
// ignore lists. No window is needed: status lines go to the run's view when it has one.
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
constexpr auto SearchSnapshot = browser::Snapshot::Search;
constexpr auto DetailSnapshot = browser::Snapshot::Detail;

// The page-load limit of the browser session.
constexpr int PageLoadLimitMs = browser::PageLoadLimitMs;

class SearchContext
{
public:
    SearchContext(AppContext& app, browser::BrowserSession& browser, DuplicateKeys& keys, const FilterLists& filters);

    AppContext& app;
    browser::BrowserSession& browser;
    // The element operations on the current page, with their fixed waits; their accounting
    // is this context's (prescribedWaitMs, costs).
    browser::PageElements& page;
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

    // The responsive wait (scaled), the pumping short wait and the page-load wait (not scaled).
    void wait(double milliseconds);
    void shortWait(double milliseconds);
    void waitForPageLoad(int limitMs = PageLoadLimitMs);

    void trace(const QString& text, int level = -1) const;
    void setStatusLine1(const QString& text) const;

    // The fixed waits prescribed since this context was made, in unscaled milliseconds: what
    // a path costs by design, against which the benchmark measures the program's own overhead.
    double prescribedWaitMs() const;

    // Where the time beyond the prescribed waits went since this context was made.
    using Costs = RunCosts;
    Costs costs() const;

private:
    // The page's account when this context was made: the session's page outlives a run.
    double m_prescribedAtStart = 0;
    Costs m_costsAtStart;
};

} // namespace phv::search
