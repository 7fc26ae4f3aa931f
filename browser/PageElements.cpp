/*
 * Turns requests about page elements into scripts, has the driver run them and translates the
 * answers into found or missing, text or number. Standard operations go through runStandard, which
 * runs the script, waits and accounts; the others call run and account themselves because their
 * waits differ. Each operation splits its time in two: fixed waits are summed unscaled, and the
 * measured rest goes to the cost field for its kind. Page HTML is kept in two snapshots that stay
 * until the next read of the same one.
 */
#include "browser/PageElements.h"

#include "browser/PageScriptText.h"
#include "common/TextUtils.h"
#include "core/Wait.h"

#include <QElapsedTimer>

namespace phv::browser {
namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Any value but Search lands in slot 1, and m_snapshots has two slots; a third Snapshot value
// needs changes in both places.
int slot(Snapshot snapshot)
{
    return snapshot == Snapshot::Search ? 0 : 1;
}

} // namespace

// The driver may still be under construction here, as BrowserSession passes itself, so nothing may
// be called on it yet.
PageElements::PageElements(PageDriver& driver, double waitScale) : m_driver(driver), m_waitScale(waitScale) {}

QString PageElements::run(const QString& script, double waitMs)
{
    // The answer is taken before the wait, so the wait gives the page time to react but cannot
    // change the value returned.
    const QString value = m_driver.executeScript(scripts::withoutBlankMarkers(script));
    if (waitMs > 0)
        responsiveWait(waitMs, m_waitScale);
    return value.trimmed();
}

// fixedMs comes in unscaled, but the time really waited was scaled, so the scale is applied before
// subtracting. With scale 0.5, fixedMs 60 and 42 ms elapsed, 60 is added to the prescribed waits
// and 42 - 30 = 12 to the element costs.
void PageElements::account(const QElapsedTimer& start, double fixedMs, int scripts)
{
    m_prescribedWaitMs += fixedMs;
    m_costs.scripts += scripts;
    m_costs.elementOpsMs += elapsedMs(start) - fixedMs * m_waitScale;
}

bool PageElements::runStandard(const QString& script, double waitAfterMs, QString* value)
{
    QElapsedTimer start;
    start.start();
    const QString answer = run(script, ElementScriptWaitMs);
    if (waitAfterMs > 0)
        responsiveWait(waitAfterMs, m_waitScale);
    account(start, ElementScriptWaitMs + waitAfterMs, 1);
    // The comparison needs the trimmed answer that run gives. A missing element clears *value, so
    // the marker is not handed on as text.
    const bool found = answer != scripts::NotFound;
    if (value)
        *value = found ? answer : QString();
    return found;
}

QString PageElements::runScript(const QString& script, double waitMs)
{
    QElapsedTimer start;
    start.start();
    // The answer is not interpreted: the caller gets what its own script returned, trimmed.
    const QString value = run(script, waitMs);
    account(start, waitMs, 1);
    return value;
}

bool PageElements::exists(const QString& locator, const QString& kind)
{
    QElapsedTimer start;
    start.start();
    const QStringList kinds = kind.isEmpty() ? scripts::existenceKinds() : QStringList{kind};
    int runs = 0;
    bool found = false;
    for (const QString& oneKind : kinds) {
        ++runs;
        const QString value =
            run(scripts::existenceScript(locator, oneKind, scripts::ElementVariable), ExistenceScriptWaitMs);
        // The answer names the element object after the prefix; the prefix alone is no element.
        if (value != scripts::NotFound && value.startsWith(scripts::FoundPrefix) &&
            value.size() > scripts::FoundPrefix.size()) {
            found = true;
            break;
        }
    }
    // Only the kinds really tried are charged: an element found by the third one counts three
    // scripts and 3 ms of fixed wait.
    account(start, ExistenceScriptWaitMs * runs, runs);
    return found;
}

bool PageElements::find(const QString& xpath)
{
    return exists(xpath, QStringLiteral("xpath"));
}

QString PageElements::text(const QString& locator)
{
    QString value;
    runStandard(scripts::getTextScript(locator), ElementWaitAfterMs, &value);
    return value;
}

QString PageElements::innerText(const QString& locator)
{
    QString value;
    runStandard(scripts::getInnerTextScript(locator), ElementWaitAfterMs, &value);
    return value;
}

QStringList PageElements::textsAfter(const QString& xpath, const QString& stopSelector)
{
    QString value;
    // No wait after, so this read costs 10 ms of fixed waits where text() costs 10 + 50 = 60.
    runStandard(scripts::textsAfterScript(xpath, stopSelector), 0, &value);
    // Splitting empty text would give a list with one empty entry, so a missing element is caught
    // first.
    return value.isEmpty() ? QStringList() : value.split(QLatin1Char('\n'));
}

QString PageElements::attribute(const QString& locator, const QString& name)
{
    QString value;
    runStandard(scripts::getAttributeScript(locator, name), ElementWaitAfterMs, &value);
    return value;
}

int PageElements::count(const QString& locator)
{
    QString value;
    runStandard(scripts::countScript(locator), ElementWaitAfterMs, &value);
    return int(text::integerValue(value));
}

bool PageElements::click(const QString& locator, double waitMs)
{
    // waitMs comes on top of the script wait: 500 here means 510 ms prescribed.
    return runStandard(scripts::clickScript(locator), waitMs);
}

bool PageElements::scriptClick(const QString& xpath)
{
    QElapsedTimer start;
    start.start();
    // Goes past runStandard because its single wait of 500 ms replaces both the 10 ms script wait
    // and the wait after.
    const QString value = run(scripts::setFocusByXPathScript(xpath), ScriptClickWaitMs);
    account(start, ScriptClickWaitMs, 1);
    return value != scripts::NotFound;
}

bool PageElements::scrollBottom(const QString& locator, double waitMs)
{
    return runStandard(scripts::scrollBottomScript(locator), waitMs);
}

bool PageElements::scrollTop(const QString& locator, double waitMs)
{
    return runStandard(scripts::scrollTopScript(locator), waitMs);
}

bool PageElements::remove(const QString& locator)
{
    return runStandard(scripts::removeScript(locator), ElementWaitAfterMs);
}

void PageElements::removeAttribute(const QString& locator, const QString& name)
{
    QElapsedTimer start;
    start.start();
    // The answer is dropped, and the full wait of 1000 ms is made even when the element is
    // missing.
    run(scripts::setValorToIdScript(locator, name), RemoveAttributeScriptWaitMs);
    account(start, RemoveAttributeScriptWaitMs, 1);
}

QString PageElements::readPageHtml(Snapshot snapshot)
{
    QElapsedTimer start;
    start.start();
    QString& target = m_snapshots[slot(snapshot)];
    // Emptied before the read, so the slot does not show the previous page while the new one is
    // being fetched.
    target.clear();
    target = m_driver.pageHtml(PageHtmlCapacity).trimmed();
    m_costs.pageReadsMs += elapsedMs(start);
    return target;
}

const QString& PageElements::snapshot(Snapshot snapshot) const
{
    // The reference follows the slot: the next readPageHtml of the same snapshot changes the text
    // behind it, so copy what must last.
    return m_snapshots[slot(snapshot)];
}

void PageElements::wait(double milliseconds)
{
    QElapsedTimer start;
    start.start();
    m_prescribedWaitMs += milliseconds;
    responsiveWait(milliseconds, m_waitScale);
    // Only the excess counts: at scale 1 a wait of 100 ms that took 103 adds 3.
    m_costs.waitOverrunMs += elapsedMs(start) - milliseconds * m_waitScale;
}

void PageElements::shortWait(double milliseconds)
{
    QElapsedTimer start;
    start.start();
    m_prescribedWaitMs += milliseconds;
    const double limit = milliseconds * m_waitScale;
    // Runs at least once, even for 0 ms. elapsed() counts whole milliseconds, so a limit of 5 is
    // left at 6 at the earliest.
    do {
        responsiveWait(2, m_waitScale);
    } while (start.elapsed() <= limit);
    m_costs.waitOverrunMs += elapsedMs(start) - milliseconds * m_waitScale;
}

void PageElements::waitForPageLoad(int limitMs)
{
    QElapsedTimer start;
    start.start();
    m_driver.waitForPageLoad(limitMs);
    // The whole time goes to the page-load cost and none to the prescribed waits, since the page
    // decides how long it takes.
    m_costs.pageLoadMs += elapsedMs(start);
}

} // namespace phv::browser
