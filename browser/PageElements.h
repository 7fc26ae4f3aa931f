#pragma once
// The element operations on the current page: each builds its page script, runs it, makes
// its fixed waits and maps the page's answer to a result. Reads answer the text (empty when
// the element is missing), actions whether the element was there, the count a number. The
// page's own markers for a missing element never leave this class.
//
// Every wait is a responsive wait (scaled by the program's wait scale) and is accounted: the
// fixed waits prescribed so far and where the time beyond them went.
//
// The element variables are page-global, so two operations must never interleave: main
// thread only, one operation at a time.

#include "browser/PageDriver.h"
#include "core/RunView.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace phv::browser {

// The fixed waits of the element operations (unscaled milliseconds): the script wait of a
// standard operation, its wait after, the existence test's script wait, and the script
// waits of removing an attribute and of the script click.
constexpr double ElementScriptWaitMs = 10;
constexpr double ElementWaitAfterMs = 50;
constexpr double ExistenceScriptWaitMs = 1;
constexpr double RemoveAttributeScriptWaitMs = 1000;
constexpr double ScriptClickWaitMs = 500;

// The two page HTML snapshots: the result-page loop reads the page into Search, the
// coordinate reader into Detail.
enum class Snapshot { Search, Detail };

class PageElements
{
public:
    // waitScale: the program's wait scale, applied to every fixed wait.
    PageElements(PageDriver& driver, double waitScale);

    // Removes every "[enblanco]", runs the script, waits waitMs, returns the trimmed value.
    QString runScript(const QString& script, double waitMs = 0);

    // The existence test: tries `kind` ("xpath", "css selector", ...) or, when empty, every
    // kind in order until one finds the element.
    bool exists(const QString& locator, const QString& kind = {});
    // The existence test restricted to XPath, used by the place readers: for an XPath locator
    // the other kinds only test the variable the XPath run has just set, so a miss gives the
    // same answer with one script instead of six.
    bool find(const QString& xpath);
    QString text(const QString& locator);      // textContent, trimmed
    QString innerText(const QString& locator); // innerText, trimmed
    // The texts that follow the element an XPath finds up to the first element matching
    // `stopSelector` (scripts::textsAfterScript); empty when the element is missing.
    QStringList textsAfter(const QString& xpath, const QString& stopSelector);
    // Empty both for a missing element and for a missing attribute.
    QString attribute(const QString& locator, const QString& name);
    // How many elements the locator (an XPath or a class name) finds; 0 for none.
    int count(const QString& locator);

    // Actions: true when the element was there. waitMs is the wait after the script.
    bool click(const QString& locator, double waitMs);
    // Clicks the element an XPath finds, with the longer script wait of a focus change.
    bool scriptClick(const QString& xpath);
    bool scrollBottom(const QString& locator, double waitMs);
    bool scrollTop(const QString& locator, double waitMs);
    bool remove(const QString& locator);
    // Removes the attribute; a missing element is silently passed over.
    void removeAttribute(const QString& locator, const QString& name);

    // Reads the page HTML (trimmed) into the snapshot and returns it.
    QString readPageHtml(Snapshot snapshot);
    const QString& snapshot(Snapshot snapshot) const;

    // The responsive wait, the pumping short wait (responsive waits of 2 ms until more than
    // the time has passed) and the page-load wait (not scaled).
    void wait(double milliseconds);
    void shortWait(double milliseconds);
    void waitForPageLoad(int limitMs);

    // The fixed waits prescribed so far, in unscaled milliseconds: what a path costs by
    // design, against which the benchmark measures the program's own overhead.
    double prescribedWaitMs() const { return m_prescribedWaitMs; }
    // Where the time beyond the prescribed waits went.
    const RunCosts& costs() const { return m_costs; }

private:
    // Runs a script without accounting: the value, trimmed, after waitMs.
    QString run(const QString& script, double waitMs);
    // Runs a standard element script (script wait + wait after), accounted; true when the
    // element was there, its trimmed value in *value.
    bool runStandard(const QString& script, double waitAfterMs, QString* value = nullptr);
    // Accounts `scripts` script runs whose fixed waits were fixedMs, over the time since start.
    void account(const QElapsedTimer& start, double fixedMs, int scripts);

    PageDriver& m_driver;
    double m_waitScale;
    QString m_snapshots[2];
    double m_prescribedWaitMs = 0;
    RunCosts m_costs;
};

} // namespace phv::browser
