#include "search/SearchContext.h"

#include "core/Trace.h"
#include "browser/BrowserSession.h"

namespace phv::search {

SearchContext::SearchContext(AppContext& appContext, browser::BrowserSession& session, DuplicateKeys& duplicateKeys,
                             const FilterLists& filterLists)
    : app(appContext), browser(session), page(session.page()), keys(duplicateKeys), filters(filterLists),
      m_prescribedAtStart(page.prescribedWaitMs()), m_costsAtStart(page.costs())
{}

QString SearchContext::message(int number) const
{
    return app.language.message(number);
}

void SearchContext::wait(double milliseconds)
{
    page.wait(milliseconds);
}

void SearchContext::shortWait(double milliseconds)
{
    page.shortWait(milliseconds);
}

void SearchContext::waitForPageLoad(int limitMs)
{
    page.waitForPageLoad(limitMs);
}

double SearchContext::prescribedWaitMs() const
{
    return page.prescribedWaitMs() - m_prescribedAtStart;
}

SearchContext::Costs SearchContext::costs() const
{
    const Costs& now = page.costs();
    Costs since;
    since.scripts = now.scripts - m_costsAtStart.scripts;
    since.elementOpsMs = now.elementOpsMs - m_costsAtStart.elementOpsMs;
    since.waitOverrunMs = now.waitOverrunMs - m_costsAtStart.waitOverrunMs;
    since.pageLoadMs = now.pageLoadMs - m_costsAtStart.pageLoadMs;
    since.pageReadsMs = now.pageReadsMs - m_costsAtStart.pageReadsMs;
    return since;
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
