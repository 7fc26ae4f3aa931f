#pragma once
// The element operations: each builds its page script, runs it, makes its fixed waits and
// maps the answer. Results are texts: empty when nothing was found by a read,
// "ElementoNulo" for a missing element of an action, "nulete" for the attribute read.
// Every wait is a responsive wait (scaled by PLACEHARVEST_WAIT_SCALE).
//
// The element variables are page-global, so two operations must never interleave: main
// thread only, one operation at a time.

#include "browser/PageDriver.h"

#include <QString>

namespace phv::browser {

// The fixed waits of the element operations (unscaled milliseconds): the script wait of a
// standard operation, its wait after, the existence test's script wait, and the script
// waits of removing an attribute and of focusing by XPath.
constexpr double ElementScriptWaitMs = 10;
constexpr double ElementWaitAfterMs = 50;
constexpr double ExistenceScriptWaitMs = 1;
constexpr double SetValorScriptWaitMs = 1000;
constexpr double SetFocusScriptWaitMs = 500;

class PageScripts
{
public:
    explicit PageScripts(PageDriver& driver);

    // Removes every "[enblanco]", runs the script, waits waitMs, returns the trimmed value.
    // language is not passed on (kept for the callers' shape).
    QString runPageScript(const QString& script, const QString& language = {}, double waitMs = 0);

    // Existence test: tries `kind` (or, when empty, xpath, css selector, id, link text,
    // partial link text, tag name in this order) until one answers "OK_...". Returns the
    // text after "OK_" trimmed (the element object's name), empty when not found.
    QString WebGadget_ElementGetID(const QString& locator, const QString& kind = {},
                                   const QString& variable = QStringLiteral("elementoZ"));
    QString WebGadget_ElementGetText(const QString& locator);
    QString WebGadget_ElementGetinnerText(const QString& locator);
    // "nulete" when the element is missing; empty when it lacks the attribute.
    QString WebGadget_ElementGetAttribute(const QString& locator, const QString& attributeName);
    // Removes the attribute; a missing element makes the script fail silently.
    void WebGadget_SetValorToId(const QString& locator, const QString& attributeName);
    // Empty on success, "ElementoNulo" when missing.
    QString WebGadget_ElementClick(const QString& locator, double waitMs);
    QString WebGadget_ElementRemove(const QString& locator);
    QString WebGadget_ElementScrollTop(const QString& locator, double waitMs);
    QString WebGadget_ElementScrollBottom(const QString& locator, double waitMs);
    // A class name, or an XPath starting with "//" or "(//". The count as text, empty when
    // none.
    QString WebGadget_ElementCount(const QString& locator);
    QString WebGadget_SetFocusByXPath(const QString& locator);

    // Reads the page HTML (trimmed) into snapshot `snapshotFlag` (0 or 1) and returns it.
    QString readPageHtml(int snapshotFlag = 0);
    const QString& snapshot(int snapshotFlag) const;

    // Repeats responsive waits of 2 ms until more than `milliseconds` (scaled) have passed.
    static void shortWait(double milliseconds);

private:
    QString runStandard(const QString& script, double waitAfterMs);

    PageDriver& m_driver;
    QString m_snapshots[2];
};

} // namespace phv::browser
