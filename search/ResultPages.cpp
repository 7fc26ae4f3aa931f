#include "search/ResultPages.h"

#include "search/PlaceIdentity.h"

#include "core/CountdownWait.h"
#include "browser/BrowserSession.h"
#include "common/MessageIds.h"
#include "project/files/ProjectDataFile.h"
#include "common/TextUtils.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceStore.h"
#include "search/SearchContext.h"
#include "search/SearchRun.h"
#include "search/SiteEntry.h"

#include <QRandomGenerator>

namespace phv::search {

using namespace phv::search::run;

namespace {

int number(const QString& text)
{
    return int(phv::text::integerValue(text));
}

} // namespace

ResultPages::ResultPages(const RunParts& parts) : m_parts(parts), c(parts.res.context), s(parts.state) {}

bool ResultPages::browserGone() const
{
    return c.browser.renderProcessEnded();
}

void ResultPages::slowWait(double ms)
{
    if (slow())
        c.wait(ms);
}

int ResultPages::countList()
{
    return c.page.count(listClass());
}

QString ResultPages::listClass()
{
    return c.page.attribute(listXPath(s.itemLocator), QStringLiteral("class"));
}

bool ResultPages::noResults()
{
    return c.page.exists(NoResultsClearFilters, QStringLiteral("xpath")) || c.page.exists(NoResultsAddPlace);
}

bool ResultPages::rangeShown()
{
    return c.page.exists(RangeStart);
}

void ResultPages::waitForListClass()
{
    for (int reads = 0; reads < 11 && listClass().isEmpty(); ++reads)
        c.wait(100);
}

bool ResultPages::judge()
{
    if (!s.urlFlag)
        c.wait(500);
    bool acceptable = noResults();
    s.linkMode = false;
    s.itemLocator = ItemArticle;
    bool counted = false;
    const bool rangeText = c.page.exists(RangeStart) || c.page.exists(RangeEnd);
    if (!rangeText)
        counted = countList() > 0;
    if (!acceptable) {
        if (counted) {
            s.itemCount = c.page.count(c.page.attribute(AnyArticle, QStringLiteral("class")));
        } else {
            const int byClass = c.page.count(ItemClass);
            s.itemCount = std::max(number(c.page.text(RangeEnd)) - number(c.page.text(RangeStart)) + 1, byClass);
            // Without range text and list the count of 1 is only the "+ 1": a blank or blocked
            // page must not pass for a single place.
            acceptable = s.itemCount == 1 &&
                         (rangeText || byClass > 0 || c.page.exists(ShareButton) || c.page.exists(PlaceHeading));
        }
    }
    auto linkModeCheck = [&] {
        if (c.page.exists(indexed(ItemLink, 1))) {
            s.itemLocator = ItemLink;
            s.linkMode = true;
        }
    };
    linkModeCheck();
    for (int check = 1; check <= 4 && !acceptable; ++check) {
        s.itemLocator = ItemArticle;
        s.linkMode = false;
        if (check == 2 || check == 4) {
            c.wait(500);
            s.itemLocator = ItemLink;
            s.linkMode = true;
        }
        linkModeCheck();
        if (c.page.exists(indexed(s.itemLocator, 1), QStringLiteral("xpath"))) {
            acceptable = true;
            break;
        }
        if (!s.urlFlag)
            c.wait(400);
        if (check == 4) {
            // Read before the session goes: the run reports a page nobody recognises.
            s.unrecognisedPage = inspectOpenedPage(c);
            s.unrecognisedHtml = c.browser.pageHtml(browser::PageHtmlCapacity);
            restartBrowsingWithCleanCookies(c);
        }
    }
    return acceptable;
}

void ResultPages::loadWholeList()
{
    // Every list load gets its own 30 checks; a counter kept for the whole search would let
    // the later pages' lists be read before they are loaded.
    s.loadingCounter = 0;
    int count = countList();
    int previous = count - 1;
    int stable = 0;
    const QString scrollPane = c.page.exists(DatePicker) ? ScrollPaneWithDatePicker : ScrollPane;
    while (previous != count) {
        if (!c.page.scrollBottom(scrollPane, 10))
            break;
        c.wait(150);
        c.page.scrollTop(scrollPane, 10);
        do {
            c.wait(500);
            ++s.loadingCounter;
            c.waitForPageLoad();
            c.wait(200);
        } while (c.page.exists(ListRegionLoading) && s.loadingCounter <= 30);
        previous = count;
        count = countList();
        if (count == previous) {
            ++stable;
            if (stable < 3)
                --previous;
            c.wait(2000);
        } else {
            stable = 0;
        }
        if (c.stopRequested() || browserGone())
            break;
    }
    s.itemCount = count;
}

// The list is back after a place's pane: wait for its items, then load all of it again.
void ResultPages::reloadList()
{
    waitForListClass();
    countList();
    loadWholeList();
}

void ResultPages::harvest()
{
    s.searchGoingOn = true;
    s.page = 0;
    s.placeIndex = 0;
    s.consecutiveDuplicates = 0;
    s.singlePlacePage = false;
    s.listed = 0;
    slowWait(1500);
    if (!s.urlFlag) {
        c.page.click(MapFollowOff, 10);
        // A view's list is what its own zoom shows.
        for (int i = 0; i < 4 && s.viewAddress.isEmpty(); ++i) {
            c.page.click(ZoomOut, 200);
            c.wait(50);
        }
    }
    while (true) {
        ++s.page;
        // The position always names the page being read, so that a crash resumes on it
        // (and not on the page before, or on a page number of the previous search).
        if (!c.app.proyecto.continuar) {
            c.app.proyecto.pagina = s.page;
            c.app.proyecto.nficha = 0;
        }
        if (!s.urlFlag)
            c.browser.setZoomPercent(MapZoomPercent);
        m_parts.res.view.pageStarted(s.page);
        c.setStatusLine1(c.message(msg::PageCaps) + QLatin1Char(' ') + QString::number(s.page) + QStringLiteral(", ") +
                         c.message(msg::HandlingKeyword) + QStringLiteral(" '") + s.keyword + QStringLiteral(" -> ") +
                         s.placeText + QLatin1Char('\''));
        c.wait(20);
        c.trace(c.message(msg::PageCaps) + QLatin1Char(' ') + QString::number(s.page), 4);
        if (s.page == 1) {
            slowWait(1000);
            acceptConsent(c, false);
        }
        c.waitForPageLoad();
        slowWait(750);
        c.page.readPageHtml(SearchSnapshot);

        s.itemCount = number(c.page.text(RangeEnd)) - number(c.page.text(RangeStart));
        int byClass = c.page.count(ItemClass);
        if (byClass == 0)
            byClass = countList();
        s.itemCount = std::max(s.itemCount, byClass);

        const bool skipPage = s.continueFlag && s.page < c.app.proyecto.pagina;
        if (!skipPage) {
            for (int i = 1; i <= s.itemCount + 1; ++i) {
                s.placeIndex = i;
                if (!placeLoop(i))
                    break;
            }
        }
        s.listed += s.singlePlacePage ? 1 : std::max(0, s.itemCount);
        if (!s.searchGoingOn || c.stopRequested() || browserGone())
            break;
        turnPage();
        if (!s.searchGoingOn || c.stopRequested() || browserGone())
            break;
    }
}

// One place of the page; false ends the place loop.
bool ResultPages::placeLoop(int i)
{
    if (browserGone())
        return false; // the search goes on from this place in a new browser
    if (s.urlFlag && s.itemCount > 1)
        return true;
    c.wait(100);
    c.waitForPageLoad();
    c.wait(50);
    if (i == 1 && s.itemCount > 1)
        loadWholeList();
    if (!s.urlFlag)
        c.page.click(MapFollowOn, 10);
    c.wait(QRandomGenerator::global()->bounded(100, 501));
    phv::datafile::write(c.app.config, c.app.proyecto,
                         m_parts.res.keywordText ? m_parts.res.keywordText() : c.app.proyecto.keywords);
    if (s.continueFlag && s.page < c.app.proyecto.pagina)
        return false; // the page is skipped: straight to page turning
    c.app.proyecto.continuar = 0;
    if (noResults()) {
        s.searchGoingOn = false;
        return false;
    }
    c.trace(QStringLiteral("NumFicha: ") + QString::number(i), 4);
    if (s.continueFlag && i < c.app.proyecto.nficha)
        return true;

    // A refresh's known place, by its entry in the list, is stored without opening it.
    if (PlaceStore known(m_parts); storeKnown(known, i)) {
        s.continueFlag = false;
        return !(tooManyDuplicates() || c.stopRequested() || !s.searchGoingOn || browserGone());
    }
    QString resultXPath = indexed(s.itemLocator, i);
    if (s.linkMode && (i == 1 || s.continueFlag)) {
        c.page.click(indexed(s.itemLocator, 1), 10);
        c.page.scriptClick(indexed(s.itemLocator, 1));
        c.wait(500);
    }
    if (s.linkMode && countList() == 0) {
        if (i == 1) {
            c.wait(300);
            c.shortWait(250);
            c.wait(300);
        }
        if (!c.page.exists(indexed(ItemBottomPane, i))) {
            c.page.click(c.page.exists(BackButton) ? BackButton : SearchButton, 10);
            reloadList();
        } else {
            resultXPath = indexed(ItemBottomPane, i);
        }
    }

    if (s.itemCount > 1 || s.page > 1) {
        if (!waitForPlace(resultXPath)) {
            if (browserGone() || blockShown(s.page, i))
                return false;
            return true; // not found after 30 looks: skipped
        }
    } else {
        s.singlePlacePage = s.itemCount == 0 || (s.itemCount == 1 && c.page.exists(ShareButton));
    }

    PlaceStore store(m_parts);
    handlePlace(store, i, resultXPath);
    s.continueFlag = false;

    const auto& config = c.app.config;
    if (config.loopUbicaciones && s.limitPerLocality > 0 && s.storedForLocality >= s.limitPerLocality)
        return false;
    if (tooManyDuplicates() || s.singlePlacePage || c.stopRequested() || !s.searchGoingOn || browserGone())
        return false;
    return true;
}

bool ResultPages::waitForPlace(const QString& resultXPath)
{
    for (int look = 1; look <= 30; ++look) {
        if (c.page.exists(resultXPath, QStringLiteral("xpath")) || s.linkMode)
            return true;
        if (c.stopRequested() || browserGone())
            return false;
        c.waitForPageLoad();
        c.wait(500);
        c.waitForPageLoad();
    }
    return false;
}

bool ResultPages::storeKnown(PlaceStore& store, int i)
{
    if (!m_parts.res.knownPlace || !s.linkMode)
        return false;
    ListEntry entry;
    entry.placeId = sitePlaceId(c.page.attribute(indexed(s.itemLocator, i), QStringLiteral("href")));
    if (entry.placeId.isEmpty())
        return false;
    entry.name = c.page.text(indexed(TitleLink, i));
    entry.rating = c.page.text(indexed(ListRating, i));
    entry.reviewCount = c.page.text(indexed(ListReviewCount, i));
    const std::optional<PlaceRecord> known = m_parts.res.knownPlace(entry);
    c.trace(QStringLiteral("Entrada de la lista: ") + entry.placeId + QLatin1Char(' ') + entry.name + QLatin1Char(' ') +
                entry.rating + QLatin1Char(' ') + entry.reviewCount + (known ? QStringLiteral(" conocida") : QString()),
            4);
    return known && store.keepKnown(i, *known);
}

// The place is read, the list brought back, then the place kept or dropped.
void ResultPages::handlePlace(PlaceStore& store, int i, const QString& resultXPath)
{
    int row = 0;
    const HarvestResult result = store.read(i, resultXPath, row);
    if (result == HarvestResult::Ok) {
        bringListBackAfterStore(i);
        store.keep(i, row);
        return;
    }
    // A place that did not open may be the site refusing it: then nothing of it counts and the
    // search is made again from this place.
    if (result != HarvestResult::Duplicate && !browserGone() && !c.stopRequested() && blockShown(s.page, i)) {
        store.forget(row);
        return;
    }
    store.reject(row, result);
    if (!browserGone())
        bringListBack(i);
}

bool ResultPages::blockShown(int page, int place)
{
    OpenedPage opened = inspectOpenedPage(c);
    if (!opened.block)
        return false;
    s.midSearchBlock = std::move(opened);
    s.blockedPage = page;
    s.blockedPlace = place;
    s.searchGoingOn = false;
    return true;
}

// The stored place's pane may cover the list (article form and link form alike): bring the
// list back, or the following places of the page are never found.
void ResultPages::bringListBackAfterStore(int i)
{
    if (s.singlePlacePage)
        return;
    if (!s.linkMode) {
        if (!rangeShown() && countList() == 0)
            bringListBack(i);
        return;
    }
    if (countList() != 0)
        return;
    if (i == 1)
        c.wait(1500);
    c.shortWait(250);
    c.wait(500);
    if (c.page.exists(indexed(ItemBottomPane, 1)) && i <= s.itemCount)
        return;
    // The link form's pane closes with the back button, pressed until it is gone.
    do {
        c.page.click(c.page.exists(BackButton) ? BackButton : SearchButton, 10);
        c.wait(100);
    } while (c.page.exists(BackButton) && !c.stopRequested());
    reloadList();
}

// After place i, stored or rejected: back to the list unless the place's pane keeps it.
void ResultPages::bringListBack(int i)
{
    if (s.singlePlacePage)
        return;
    if (s.linkMode && c.page.exists(indexed(ItemBottomPane, 1)) && i <= s.itemCount)
        return;
    returnToList(ListReturn::AfterPlace);
    c.waitForPageLoad();
    c.wait(50);
}

// The back button, or after 11 tries without one the search button, until the list or its
// range text shows (at most 50 tries a round, rounds while a back button remains). After a
// place the first try comes at once, and 20 tries without a back button reload the page;
// before a page turn nothing is pressed while a list or no place pane is shown.
void ResultPages::returnToList(ListReturn when)
{
    const bool afterPlace = when == ListReturn::AfterPlace;
    do {
        int tries = 0;
        while (true) {
            if (rangeShown())
                break;
            if (!afterPlace && (countList() > 0 || !c.page.exists(ShareButton)))
                break;
            if (c.page.exists(BackButton)) {
                c.page.click(BackButton, 10);
            } else if (afterPlace && tries >= 20) {
                c.browser.reload();
                c.waitForPageLoad(PageLoadLimitMs);
                c.waitForPageLoad(2500);
            } else if (tries >= 11) {
                c.page.click(SearchButton, 10);
            }
            c.waitForPageLoad();
            c.wait(200);
            ++tries;
            if (tries >= 50)
                break;
            if (afterPlace && (c.stopRequested() || countList() > 0 || !c.page.exists(ShareButton)))
                break;
        }
    } while (c.page.exists(BackButton) && !c.stopRequested() && !rangeShown() && countList() == 0);
}

QStringList ResultPages::titles()
{
    QStringList list;
    const QString& titleLocator = s.linkMode ? TitleLink : TitleArticle;
    for (int index = 1; index <= 20; ++index) {
        QString title;
        const QString locator = indexed(titleLocator, index);
        if (c.page.exists(locator, QStringLiteral("xpath"))) {
            title = c.page.text(locator).trimmed();
            const QString subtitle = indexed(Subtitle, index);
            if (c.page.exists(subtitle, QStringLiteral("xpath")))
                title += c.page.text(subtitle).trimmed();
        }
        list.append(title);
    }
    return list;
}

void ResultPages::turnPage()
{
    auto& config = c.app.config;
    if (!s.singlePlacePage)
        returnToList(ListReturn::BeforePageTurn);
    c.waitForPageLoad();
    slowWait(1000);

    if (!c.page.exists(NextPage, QStringLiteral("xpath")) ||
        c.page.exists(NoResultsClearFilters, QStringLiteral("xpath"))) {
        s.searchGoingOn = false;
        return;
    }
    c.wait(100);
    enableNextPageButton(c);
    c.wait(100);
    // The button as the site drew it decides: once the run has removed "disabled", only a site
    // that puts it back would still show the last page.
    if (c.nextPageFoundDisabled || c.page.attribute(NextPage, QStringLiteral("disabled")) == QLatin1String("true") ||
        c.stopRequested()) {
        s.searchGoingOn = false;
        return;
    }
    c.wait(250);
    if (config.loopUbicaciones && s.limitPerLocality > 0 && s.storedForLocality >= s.limitPerLocality) {
        s.searchGoingOn = false;
        return;
    }

    const QStringList before = titles();
    int retries = 0;
    bool changed = false;
    while (!changed && !c.stopRequested() && s.searchGoingOn && !browserGone()) {
        c.wait(250);
        c.nextPageFoundDisabled = false; // a new page brings its own button
        c.page.click(NextPage, 5);
        c.waitForPageLoad();
        c.wait(500);
        while ((c.page.exists(SearchBoxLoading1) || c.page.exists(SearchBoxLoading2)) && !c.stopRequested())
            c.wait(10);
        c.wait(750);
        // The site may answer the turn with its block page instead of the next results.
        if (blockShown(s.page + 1, 1))
            return;
        enableNextPageButton(c);
        const QStringList after = titles();
        const int target = number(c.page.text(PageCaption));
        changed = after != before;
        if (changed)
            break;
        while (true) {
            c.setStatusLine1(QString());
            const QString countdownText = c.message(msg::MapSiteRetrying);
            phv::countdownWait(
                5000, c.app.environment.waitScale, [this](const QString& text) { c.setStatusLine1(text); },
                countdownText, [this] { return c.stopRequested(); });
            c.page.remove(ErrorBar);
            c.waitForPageLoad();
            const int caption = number(c.page.text(PageCaption));
            if (caption > target || target == 0)
                c.page.click(PreviousPage, 10);
            else if (caption < target)
                c.page.click(NextPage, 10);
            c.waitForPageLoad();
            c.wait(500);
            c.trace(QStringLiteral("Conexión a Google Maps errónea. Reintentos: ") + QString::number(retries) +
                        QStringLiteral(". GoogleReintentosGlobales: ") +
                        QString::number(s.pageFailures) +
                        QStringLiteral(". GoogleReintentarForzado: ") + QString::number(s.restartRequested ? 1 : 0) +
                        QStringLiteral(". PaginaActual: ") + QString::number(target),
                    2);
            if (browserGone())
                return; // not the site's refusal: the page is gone
            if (blockShown(s.page + 1, 1))
                return;
            ++retries;
            if (retries > 4) {
                s.searchGoingOn = false;
                if (++s.pageFailures >= 5) {
                    c.app.run.requestStop(StopReason::RestartRequest);
                    s.restartRequested = true;
                    s.pageFailures = 0;
                }
                return;
            }
            if (c.stopRequested())
                break;
            if (number(c.page.text(PageCaption)) == target && target > 0)
                break;
        }
        c.waitForPageLoad();
        c.wait(500);
    }
    if (changed)
        s.pageFailures = 0;
    c.waitForPageLoad();
    c.wait(250);
    while (c.page.exists(SearchBoxLoading1) && s.searchGoingOn && !c.stopRequested())
        c.wait(10);
    if (!c.app.proyecto.continuar)
        c.app.proyecto.pagina = s.page;
    if (tooManyDuplicates())
        s.searchGoingOn = false;
}

bool ResultPages::tooManyDuplicates() const
{
    return s.consecutiveDuplicates > 8 && s.viewAddress.isEmpty();
}

} // namespace phv::search
