#include "search/SearchContext.h"

#include "app/core/MainWindowPort.h"
#include "app/core/Trace.h"
#include "app/core/Wait.h"
#include "browser/BrowserSession.h"
#include "browser/PageScriptText.h"
#include "browser/PageScripts.h"

namespace phv::search {
namespace {

// The fixed waits of the element operations themselves (script wait + wait after).
constexpr double ExistenceScriptMs = 1;
constexpr double ElementScriptMs = 10;
constexpr double ElementAfterMs = 50;
constexpr double SetFocusScriptMs = 500;
constexpr double RemoveAttributeScriptMs = 1000;

} // namespace

SearchContext::SearchContext(AppContext& appContext, browser::BrowserSession& session, DuplicateKeys& duplicateKeys,
                             const FilterLists& filterLists)
    : app(appContext)
    , browser(session)
    , keys(duplicateKeys)
    , filters(filterLists)
{
}

QString SearchContext::message(int number) const
{
    return app.language.message(number);
}

bool SearchContext::exists(const QString& locator, const QString& kind)
{
    const QString found = browser.scripts().WebGadget_ElementGetID(locator, kind);
    // A miss with every kind runs one script per kind.
    const int runs = found.isEmpty() && kind.isEmpty() ? int(browser::scripts::existenceKinds().size()) : 1;
    m_prescribedWaitMs += ExistenceScriptMs * runs;
    return !found.isEmpty();
}

QString SearchContext::text(const QString& locator)
{
    m_prescribedWaitMs += ElementScriptMs + ElementAfterMs;
    return browser.scripts().WebGadget_ElementGetText(locator);
}

QString SearchContext::innerText(const QString& locator)
{
    m_prescribedWaitMs += ElementScriptMs + ElementAfterMs;
    return browser.scripts().WebGadget_ElementGetinnerText(locator);
}

QString SearchContext::attribute(const QString& locator, const QString& name)
{
    m_prescribedWaitMs += ElementScriptMs + ElementAfterMs;
    const QString value = browser.scripts().WebGadget_ElementGetAttribute(locator, name);
    return value == browser::scripts::MissingAttribute ? QString() : value;
}

QString SearchContext::click(const QString& locator, double waitMs)
{
    m_prescribedWaitMs += ElementScriptMs + waitMs;
    return browser.scripts().WebGadget_ElementClick(locator, waitMs);
}

QString SearchContext::scriptClick(const QString& locator)
{
    m_prescribedWaitMs += SetFocusScriptMs;
    return browser.scripts().WebGadget_SetFocusByXPath(locator);
}

QString SearchContext::scrollBottom(const QString& locator, double waitMs)
{
    m_prescribedWaitMs += ElementScriptMs + waitMs;
    return browser.scripts().WebGadget_ElementScrollBottom(locator, waitMs);
}

void SearchContext::removeAttribute(const QString& locator, const QString& name)
{
    m_prescribedWaitMs += RemoveAttributeScriptMs;
    browser.scripts().WebGadget_SetValorToId(locator, name);
}

QString SearchContext::readPageHtml(int snapshotFlag)
{
    return browser.scripts().readPageHtml(snapshotFlag);
}

const QString& SearchContext::snapshot(int snapshotFlag) const
{
    return browser.scripts().snapshot(snapshotFlag);
}

void SearchContext::wait(double milliseconds)
{
    m_prescribedWaitMs += milliseconds;
    responsiveWait(milliseconds);
}

void SearchContext::shortWait(double milliseconds)
{
    m_prescribedWaitMs += milliseconds;
    browser::PageScripts::shortWait(milliseconds);
}

void SearchContext::waitForPageLoad(int limitMs)
{
    browser.waitForPageLoad(limitMs);
}

void SearchContext::trace(const QString& text, int level) const
{
    trace::line(text, level);
}

void SearchContext::setStatusLine1(const QString& text) const
{
    if (MainWindowPort* port = mainWindowPort())
        port->setStatusLine1(text);
}

} // namespace phv::search
