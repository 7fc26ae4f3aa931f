#include "search/SearchContext.h"

#include "core/Trace.h"
#include "core/Wait.h"
#include "browser/BrowserSession.h"
#include "browser/PageScriptText.h"
#include "browser/PageScripts.h"
#include "common/TextUtils.h"

#include <QElapsedTimer>

namespace phv::search {
namespace {

// The fixed waits of the element operations themselves (script wait + wait after).
constexpr double ExistenceScriptMs = browser::ExistenceScriptWaitMs;
constexpr double ElementScriptMs = browser::ElementScriptWaitMs;
constexpr double ElementAfterMs = browser::ElementWaitAfterMs;
constexpr double SetFocusScriptMs = browser::SetFocusScriptWaitMs;
constexpr double RemoveAttributeScriptMs = browser::SetValorScriptWaitMs;

} // namespace

SearchContext::SearchContext(AppContext& appContext, browser::BrowserSession& session, DuplicateKeys& duplicateKeys,
                             const FilterLists& filterLists)
    : app(appContext), browser(session), keys(duplicateKeys), filters(filterLists)
{}

QString SearchContext::message(int number) const
{
    return app.language.message(number);
}

template <typename Operation> auto SearchContext::timed(double fixedMs, int scripts, Operation operation)
{
    QElapsedTimer timer;
    timer.start();
    auto result = operation();
    m_prescribedWaitMs += fixedMs;
    m_costs.scripts += scripts;
    m_costs.elementOpsMs += double(timer.nsecsElapsed()) / 1e6 - fixedMs * waitScale();
    return result;
}

bool SearchContext::exists(const QString& locator, const QString& kind)
{
    QElapsedTimer timer;
    timer.start();
    const QString found = browser.scripts().WebGadget_ElementGetID(locator, kind);
    // A miss with every kind runs one script per kind.
    const int runs = found.isEmpty() && kind.isEmpty() ? int(browser::scripts::existenceKinds().size()) : 1;
    m_prescribedWaitMs += ExistenceScriptMs * runs;
    m_costs.scripts += runs;
    m_costs.elementOpsMs += double(timer.nsecsElapsed()) / 1e6 - ExistenceScriptMs * runs * waitScale();
    return !found.isEmpty();
}

QString SearchContext::text(const QString& locator)
{
    return timed(ElementScriptMs + ElementAfterMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementGetText(locator); });
}

QString SearchContext::innerText(const QString& locator)
{
    return timed(ElementScriptMs + ElementAfterMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementGetinnerText(locator); });
}

QString SearchContext::attribute(const QString& locator, const QString& name)
{
    const QString value = timed(ElementScriptMs + ElementAfterMs, 1,
                                [&] { return browser.scripts().WebGadget_ElementGetAttribute(locator, name); });
    return value == browser::scripts::MissingAttribute ? QString() : value;
}

QString SearchContext::click(const QString& locator, double waitMs)
{
    return timed(ElementScriptMs + waitMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementClick(locator, waitMs); });
}

QString SearchContext::scriptClick(const QString& locator)
{
    return timed(SetFocusScriptMs, 1, [&] { return browser.scripts().WebGadget_SetFocusByXPath(locator); });
}

QString SearchContext::scrollBottom(const QString& locator, double waitMs)
{
    return timed(ElementScriptMs + waitMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementScrollBottom(locator, waitMs); });
}

QString SearchContext::scrollTop(const QString& locator, double waitMs)
{
    return timed(ElementScriptMs + waitMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementScrollTop(locator, waitMs); });
}

int SearchContext::count(const QString& locator)
{
    const QString value =
        timed(ElementScriptMs + ElementAfterMs, 1, [&] { return browser.scripts().WebGadget_ElementCount(locator); });
    return int(text::integerValue(value));
}

QString SearchContext::remove(const QString& locator)
{
    return timed(ElementScriptMs + ElementAfterMs, 1,
                 [&] { return browser.scripts().WebGadget_ElementRemove(locator); });
}

void SearchContext::removeAttribute(const QString& locator, const QString& name)
{
    timed(RemoveAttributeScriptMs, 1, [&] {
        browser.scripts().WebGadget_SetValorToId(locator, name);
        return 0;
    });
}

QString SearchContext::readPageHtml(int snapshotFlag)
{
    QElapsedTimer timer;
    timer.start();
    const QString html = browser.scripts().readPageHtml(snapshotFlag);
    m_costs.pageReadsMs += double(timer.nsecsElapsed()) / 1e6;
    return html;
}

const QString& SearchContext::snapshot(int snapshotFlag) const
{
    return browser.scripts().snapshot(snapshotFlag);
}

void SearchContext::wait(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    m_prescribedWaitMs += milliseconds;
    responsiveWait(milliseconds);
    m_costs.waitOverrunMs += double(timer.nsecsElapsed()) / 1e6 - milliseconds * waitScale();
}

void SearchContext::shortWait(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    m_prescribedWaitMs += milliseconds;
    browser::PageScripts::shortWait(milliseconds);
    m_costs.waitOverrunMs += double(timer.nsecsElapsed()) / 1e6 - milliseconds * waitScale();
}

void SearchContext::waitForPageLoad(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    browser.waitForPageLoad(limitMs);
    m_costs.pageLoadMs += double(timer.nsecsElapsed()) / 1e6;
}

void SearchContext::trace(const QString& text, int level) const
{
    trace::line(text, level);
}

void SearchContext::setStatusLine1(const QString& text) const
{
    if (view)
        view->setStatusLine1(text);
}

} // namespace phv::search
