/*
 * Turns element operations into page scripts, runs them through the PageDriver and translates the
 * answers for callers. Most operations go through runStandard(), which adds a second wait to the
 * one runPageScript() makes; the existence test, attribute removal and focusing call
 * runPageScript() directly with waits of their own. The two HTML snapshots are separate from the
 * scripts and change only in readPageHtml().
 */
#include "browser/PageScripts.h"

#include "core/Wait.h"
#include "browser/PageScriptText.h"
#include "browser/host/BrowserHost.h"

#include <QElapsedTimer>

namespace phv::browser {

PageScripts::PageScripts(PageDriver& driver) : m_driver(driver) {}

// The value is taken before the wait, so what the page does during the wait cannot change the
// answer. The marker is stripped from the finished script, so one inside a locator or attribute
// name goes as well.
QString PageScripts::runPageScript(const QString& script, const QString&, double waitMs)
{
    const QString value = m_driver.executeScript(scripts::withoutBlankMarkers(script));
    if (waitMs > 0)
        responsiveWait(waitMs);
    return value.trimmed();
}

// Both waits add up: a text read spends 10 ms in runPageScript() and 50 ms here, 60 ms unscaled,
// even when the element is missing.
QString PageScripts::runStandard(const QString& script, double waitAfterMs)
{
    const QString value = runPageScript(script, {}, ElementScriptWaitMs);
    if (waitAfterMs > 0)
        responsiveWait(waitAfterMs);
    return value;
}

QString PageScripts::WebGadget_ElementGetID(const QString& locator, const QString& kind, const QString& variable)
{
    const QStringList kinds = kind.isEmpty() ? scripts::existenceKinds() : QStringList{kind};
    for (const QString& oneKind : kinds) {
        const QString value =
            runPageScript(scripts::existenceScript(locator, oneKind, variable), {}, ExistenceScriptWaitMs);
        // "OK_" is three characters long, so "OK_elementoZ" yields "elementoZ". A bare "OK_" names
        // no element and the next kind is tried.
        if (value != scripts::NotFound && value.startsWith(scripts::FoundPrefix) && value.size() > 3)
            return value.mid(3).trimmed();
    }
    return {};
}

QString PageScripts::WebGadget_ElementGetText(const QString& locator)
{
    const QString value = runStandard(scripts::getTextScript(locator), ElementWaitAfterMs);
    return value == scripts::NotFound ? QString() : value;
}

QString PageScripts::WebGadget_ElementGetinnerText(const QString& locator)
{
    const QString value = runStandard(scripts::getInnerTextScript(locator), ElementWaitAfterMs);
    return value == scripts::NotFound ? QString() : value;
}

QString PageScripts::WebGadget_ElementGetAttribute(const QString& locator, const QString& attributeName)
{
    const QString value = runStandard(scripts::getAttributeScript(locator, attributeName), ElementWaitAfterMs);
    return value == scripts::NotFound ? scripts::MissingAttribute : value;
}

void PageScripts::WebGadget_SetValorToId(const QString& locator, const QString& attributeName)
{
    // The answer is dropped, so the caller gets no sign of whether the attribute was removed.
    runPageScript(scripts::setValorToIdScript(locator, attributeName), {}, SetValorScriptWaitMs);
}

QString PageScripts::WebGadget_ElementClick(const QString& locator, double waitMs)
{
    return runStandard(scripts::clickScript(locator), waitMs);
}

QString PageScripts::WebGadget_ElementRemove(const QString& locator)
{
    return runStandard(scripts::removeScript(locator), ElementWaitAfterMs);
}

QString PageScripts::WebGadget_ElementScrollTop(const QString& locator, double waitMs)
{
    return runStandard(scripts::scrollTopScript(locator), waitMs);
}

QString PageScripts::WebGadget_ElementScrollBottom(const QString& locator, double waitMs)
{
    return runStandard(scripts::scrollBottomScript(locator), waitMs);
}

QString PageScripts::WebGadget_ElementCount(const QString& locator)
{
    const QString value = runStandard(scripts::countScript(locator), ElementWaitAfterMs);
    return value == scripts::NotFound ? QString() : value;
}

QString PageScripts::WebGadget_SetFocusByXPath(const QString& locator)
{
    return runPageScript(scripts::setFocusByXPathScript(locator), {}, SetFocusScriptWaitMs);
}

QString PageScripts::readPageHtml(int snapshotFlag)
{
    // Any flag other than 0 selects the second snapshot, so the index stays within the array.
    QString& target = m_snapshots[snapshotFlag == 0 ? 0 : 1];
    // Emptied before the read, so old HTML is not left behind while the new text is being fetched.
    target.clear();
    target = m_driver.pageHtml(host::PageHtmlCapacity).trimmed();
    return target;
}

const QString& PageScripts::snapshot(int snapshotFlag) const
{
    return m_snapshots[snapshotFlag == 0 ? 0 : 1];
}

void PageScripts::shortWait(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    const double limit = milliseconds * waitScale();
    // The body runs before the first check, so even 0 ms makes one wait. With a scaled limit of 10
    // the loop goes on while elapsed() reads 10 and ends at 11 or later.
    do {
        responsiveWait(2);
    } while (timer.elapsed() <= limit);
}

} // namespace phv::browser
