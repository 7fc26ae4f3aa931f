#include "search/SearchRun.h"

#include "core/CountdownWait.h"
#include "core/CurrentProject.h"
#include "core/MainWindowPort.h"
#include "core/MapSiteLanguages.h"
#include "core/RunEntry.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "browser/BrowserSession.h"
#include "browser/host/BrowserHost.h"
#include "common/DuplicateKeys.h"
#include "common/ProgramFolder.h"
#include "common/ProjectDataFile.h"
#include "common/TextUtils.h"
#include "email/EmailWorkers.h"
#include "project/TemporaryWorkbook.h"
#include "project/WorkbookParts.h"
#include "search/CoordinatesReader.h"
#include "search/LocalityDrift.h"
#include "search/PlaceHarvester.h"
#include "search/ReviewsReader.h"
#include "search/RunLocators.h"
#include "search/SearchAddress.h"
#include "search/SearchContext.h"
#include "search/SiteEntry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace phv::search {

using namespace phv::search::run;

// Counters and marks of the run and of its current search.
struct SearchRun::State
{
    bool continueFlag = false; // C
    bool resumePending = false; // the search a continued run resumes has not begun yet
    bool stopped = false;
    int keywordIndex = 0;
    // search context
    QString keyword, placeText;
    bool urlFlag = false;
    bool linkMode = false;
    QString itemLocator = ItemArticle;
    LocalityDrift localityDrift, provinceDrift;
    // counters of one search
    int page = 0;
    int placeIndex = 0;
    int itemCount = 0;
    int storedForLocality = 0;
    int consecutiveDuplicates = 0;
    int totalDuplicates = 0;
    int loadingCounter = 0;
    bool searchGoingOn = false;
    bool placeInProgress = false;
    bool singlePlacePage = false;
    // New browsers opened in a row for the same page and place after its render process ended.
    int renewals = 0;
    int renewedPage = 0, renewedPlace = 0;
    // across searches: rows of the results list (a new workbook part starts it at 0)
    int rowCounter = 0;
};

namespace {

MainWindowPort* port()
{
    return phv::mainWindowPort();
}

int number(const QString& text)
{
    return int(phv::text::integerValue(text));
}

QString logsStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
}

void copyInto(const QString& source, const QString& target)
{
    QFile::remove(target);
    QFile::copy(source, target);
}

} // namespace

// The result pages of one search.
class SearchRun::Pages
{
public:
    Pages(SearchRun& run) : m_run(run), c(run.m_res.context), s(*run.m_state) {}

    void harvest();

private:
    bool slow() const { return !s.urlFlag; }
    // The browser's render process has ended: nothing on the page can be read any more.
    bool browserGone() const { return c.browser.renderProcessEnded(); }
    void slowWait(double ms)
    {
        if (slow())
            c.wait(ms);
    }
    int countList();
    QString listClass();
    void loadWholeList();
    bool noResults() { return c.exists(NoResultsClearFilters, QStringLiteral("xpath")) || c.exists(NoResultsAddPlace); }
    bool rangeShown() { return c.exists(RangeStart); }
    bool placeLoop(int i);
    bool waitForPlace(const QString& resultXPath);
    void storePlace(int i, const QString& resultXPath);
    void dropRecord(int row);
    void bringListBackAfterStore(int i);
    void bringListBackAfterReject(int i);
    void waitForListClass();
    bool driftEndsSearch(const PlaceRecord& record);
    void turnPage();
    QStringList titles();

    SearchRun& m_run;
    SearchContext& c;
    State& s;
};

int SearchRun::Pages::countList()
{
    return number(c.browser.scripts().WebGadget_ElementCount(listClass()));
}

QString SearchRun::Pages::listClass()
{
    return c.attribute(listXPath(s.itemLocator), QStringLiteral("class"));
}

void SearchRun::Pages::waitForListClass()
{
    for (int reads = 0; reads < 11 && listClass().isEmpty(); ++reads)
        c.wait(100);
}

void SearchRun::Pages::loadWholeList()
{
    // Every list load gets its own 30 checks; a counter kept for the whole search would let
    // the later pages' lists be read before they are loaded.
    s.loadingCounter = 0;
    int count = countList();
    int previous = count - 1;
    int stable = 0;
    const QString scrollPane = c.exists(DatePicker) ? ScrollPaneWithDatePicker : ScrollPane;
    while (previous != count) {
        if (c.scrollBottom(scrollPane, 10) == QLatin1String("ElementoNulo"))
            break;
        c.wait(150);
        c.browser.scripts().WebGadget_ElementScrollTop(scrollPane, 10);
        do {
            c.wait(500);
            ++s.loadingCounter;
            c.waitForPageLoad();
            c.wait(200);
        } while (c.exists(ListRegionLoading) && s.loadingCounter <= 30);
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

void SearchRun::Pages::harvest()
{
    s.searchGoingOn = true;
    s.page = 0;
    s.placeIndex = 0;
    s.storedForLocality = 0;
    s.consecutiveDuplicates = 0;
    s.singlePlacePage = false;
    slowWait(1500);
    if (!s.urlFlag) {
        c.click(MapFollowOff, 10);
        for (int i = 0; i < 4; ++i) {
            c.click(ZoomOut, 200);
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
        if (!s.urlFlag && c.browser.host())
            c.browser.host()->SetWebGadgetExAttribute(c.browser.handle(), 100, 33, nullptr);
        if (m_run.m_res.observer.pageStarted)
            m_run.m_res.observer.pageStarted(s.page);
        c.setStatusLine1(c.message(29) + QLatin1Char(' ') + QString::number(s.page) + QStringLiteral(", ") +
                         c.message(28) + QStringLiteral(" '") + s.keyword + QStringLiteral(" -> ") + s.placeText +
                         QLatin1Char('\''));
        c.wait(20);
        c.trace(c.message(29) + QLatin1Char(' ') + QString::number(s.page), 4);
        if (s.page == 1) {
            slowWait(1000);
            acceptConsent(c, false);
        }
        c.waitForPageLoad();
        slowWait(750);
        c.readPageHtml(SearchSnapshot);

        s.itemCount = number(c.text(RangeEnd)) - number(c.text(RangeStart));
        int byClass = number(c.browser.scripts().WebGadget_ElementCount(ItemClass));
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
        if (!s.searchGoingOn || c.stopRequested() || browserGone())
            break;
        turnPage();
        if (!s.searchGoingOn || c.stopRequested() || browserGone())
            break;
    }
}

// One place of the page; false ends the place loop.
bool SearchRun::Pages::placeLoop(int i)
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
        c.click(MapFollowOn, 10);
    c.wait(QRandomGenerator::global()->bounded(100, 501));
    phv::datafile::write(c.app.config, c.app.proyecto,
                         m_run.m_res.keywordText ? m_run.m_res.keywordText() : c.app.proyecto.keywords);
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

    QString resultXPath = indexed(s.itemLocator, i);
    if (s.linkMode && (i == 1 || s.continueFlag)) {
        c.click(indexed(s.itemLocator, 1), 10);
        c.scriptClick(indexed(s.itemLocator, 1));
        c.wait(500);
    }
    if (s.linkMode && countList() == 0) {
        if (i == 1) {
            c.wait(300);
            c.shortWait(250);
            c.wait(300);
        }
        if (!c.exists(indexed(ItemBottomPane, i))) {
            c.click(c.exists(BackButton) ? BackButton : SearchButton, 10);
            waitForListClass();
            countList();
            loadWholeList();
        } else {
            resultXPath = indexed(ItemBottomPane, i);
        }
    }

    if (s.itemCount > 1 || s.page > 1) {
        if (!waitForPlace(resultXPath))
            return !browserGone(); // not found after 30 looks: skipped
    } else {
        s.singlePlacePage = s.itemCount == 0 || (s.itemCount == 1 && c.exists(ShareButton));
    }

    storePlace(i, resultXPath);
    s.continueFlag = false;

    const auto& config = c.app.config;
    if (config.loopUbicaciones && config.LimiteFichasXLocalidad > 0 &&
        s.storedForLocality >= config.LimiteFichasXLocalidad)
        return false;
    if (s.consecutiveDuplicates > 8 || s.singlePlacePage || c.stopRequested() || !s.searchGoingOn || browserGone())
        return false;
    return true;
}

bool SearchRun::Pages::waitForPlace(const QString& resultXPath)
{
    for (int look = 1; look <= 30; ++look) {
        if (c.exists(resultXPath, QStringLiteral("xpath")) || s.linkMode)
            return true;
        if (c.stopRequested() || browserGone())
            return false;
        c.waitForPageLoad();
        c.wait(500);
        c.waitForPageLoad();
    }
    return false;
}

void SearchRun::Pages::storePlace(int i, const QString& resultXPath)
{
    auto& project = c.app.proyecto;
    auto& config = c.app.config;
    RecordLines& lines = m_run.m_res.lines;
    if (!project.continuar)
        ++project.fichasLeidas;
    c.trace(c.message(30) + QLatin1Char(' ') + QString::number(project.fichasLeidas), 6);
    if (auto* p = port())
        p->setStatusLine2(c.message(31) + QLatin1Char(' ') + QString::number(s.page) + QStringLiteral(", ") +
                          c.message(32) + QLatin1Char(' ') + QString::number(i) + QStringLiteral(", ") + c.message(33) +
                          QLatin1Char(' ') + QString::number(project.fichasLeidas));
    c.wait(5);

    c.trace(QStringLiteral("addElement() #1"), 6);
    PlaceRecord fresh;
    fresh.rowNumber = s.rowCounter;
    const int row = lines.appendRecord(fresh);
    PlaceRecord& record = lines.records.back();
    c.trace(QStringLiteral("addElement() #1B"), 6);
    m_run.showRow(row, true);
    c.trace(QStringLiteral("mapsDatos2ListaVirtual() #1"), 6);

    const QString categoryLocator = indexed(PlaceCategory, i);
    if (c.exists(categoryLocator))
        record.category = c.text(categoryLocator).trimmed();
    if (auto* p = port())
        p->setDuplicateMarkVisible(false);
    c.wait(1);
    s.placeInProgress = true;

    const QString result = m_run.m_res.harvester.harvestPlace(i, resultXPath, s.singlePlacePage, s.linkMode, record);
    if (result == HarvestOk) {
        s.consecutiveDuplicates = 0;
        record.rowNumber = s.rowCounter;
        const QString coordinates = readCoordinates(c);
        record.latitude = coordinates.section(QLatin1Char('|'), 0, 0);
        record.longitude = coordinates.section(QLatin1Char('|'), 1, 1);
        m_run.showRow(row, false);
        if (auto* p = port())
            p->setFirstColumnTitle(c.message(34) + QStringLiteral(" (") + QString::number(lines.lineCount()) +
                                   QLatin1Char(')'));
        if (config.opiniones && !c.stopRequested()) {
            c.setStatusLine1(c.message(35) + QStringLiteral(" '") + record.name + QLatin1Char('\''));
            c.wait(10);
            record.reviewsText = readReviews(c, config.opinionesSoloPrincipales, config.opinionesSoloConComentario);
            m_run.showRow(row, false);
            c.wait(0);
        }
        bringListBackAfterStore(i);
        if (browserGone()) {
            // Read from a page whose render process ended part-way: not stored; the search goes
            // on from this place in a new browser.
            dropRecord(row);
            return;
        }
        if (config.email && !c.stopRequested() && m_run.m_emails)
            m_run.m_emails->queuePlace(record);
        auto& writer = m_run.m_res.workbook;
        bool rowWritten = false;
        if (!record.writtenMark && !c.stopRequested()) {
            project.nficha = i;
            rowWritten = writer.run(QStringLiteral("write"), {}, {}, &record);
            if (rowWritten) {
                c.keys.writePending(project.rutaPROYECTO);
                if (m_run.m_res.observer.rowWritten)
                    m_run.m_res.observer.rowWritten(record);
            }
        }
        // Stopped before the row reached the workbook: the place stays in progress and is
        // neither counted nor shown as stored. The end of the run discards it with its e-mail
        // entry and pending key, and continuing harvests it again.
        if (!rowWritten && !record.writtenMark && c.stopRequested())
            return;
        if (!config.email) {
            c.setStatusLine1(c.message(36) + QStringLiteral(" '") + record.name + QLatin1Char('\''));
            c.wait(10);
            if (!c.stopRequested())
                record.writtenMark = 1;
            phv::place::shortenForDisplay(record, config.opiniones, config.iframe);
            m_run.showRow(row, false);
            project.nficha = i;
        }
        m_run.showRow(row, false);
        ++s.rowCounter;
        ++project.fichasGrabadas;
        ++s.storedForLocality;
        if (auto* p = port())
            p->setTotalText(QString::number(project.fichasGrabadas));
        if (m_run.m_res.observer.placeStored)
            m_run.m_res.observer.placeStored(record, project.fichasLeidas, project.fichasGrabadas);
        // With e-mails on the written mark comes only with the e-mail; the row is what counts.
        s.placeInProgress = !rowWritten && !record.writtenMark;
        if (driftEndsSearch(record))
            s.searchGoingOn = false;
        if (s.rowCounter > 499) {
            s.rowCounter = 0;
            if (m_run.m_emails)
                m_run.m_emails->drain();
            writer.run(QStringLiteral("close"));
            phv::project::startWorkbookPart(c.app, writer, lines, false, m_run.headers(), [] {
                if (auto* p = port())
                    p->rebuildResults();
            });
        }
        return;
    }

    // A rejected place still tells where the list has drifted to.
    if (driftEndsSearch(record))
        s.searchGoingOn = false;
    if (result == HarvestDuplicate) {
        ++s.consecutiveDuplicates;
        ++s.totalDuplicates;
        if (auto* p = port())
            p->setDuplicateMarkVisible(true);
        c.wait(1);
    }
    dropRecord(row);
    if (!browserGone())
        bringListBackAfterReject(i);
}

// A place that is not stored leaves the record list, the results list and the pending keys.
void SearchRun::Pages::dropRecord(int row)
{
    RecordLines& lines = m_run.m_res.lines;
    c.keys.dropPending();
    lines.records.pop_back();
    if (lines.lines.size() > row)
        lines.lines.resize(row);
    if (auto* p = port())
        p->setResultRowCount(row);
    s.placeInProgress = false;
}

// The stored place's pane may cover the list (article form and link form alike): bring the
// list back, or the following places of the page are never found.
void SearchRun::Pages::bringListBackAfterStore(int i)
{
    if (s.singlePlacePage)
        return;
    if (!s.linkMode) {
        if (!rangeShown() && countList() == 0)
            bringListBackAfterReject(i);
        return;
    }
    if (countList() != 0)
        return;
    if (i == 1)
        c.wait(1500);
    c.shortWait(250);
    c.wait(500);
    if (c.exists(indexed(ItemBottomPane, 1)) && i <= s.itemCount)
        return;
    do {
        c.click(c.exists(BackButton) ? BackButton : SearchButton, 10);
        c.wait(100);
    } while (c.exists(BackButton) && !c.stopRequested());
    waitForListClass();
    countList();
    loadWholeList();
}

void SearchRun::Pages::bringListBackAfterReject(int i)
{
    if (s.singlePlacePage)
        return;
    if (s.linkMode && c.exists(indexed(ItemBottomPane, 1)) && i <= s.itemCount)
        return;
    do {
        int tries = 0;
        do {
            if (rangeShown())
                break;
            if (!c.exists(BackButton)) {
                if (tries >= 20) {
                    if (c.browser.host())
                        c.browser.host()->SetWebGadgetExState(c.browser.handle(), 4, nullptr); // reload
                    c.waitForPageLoad(12000);
                    c.waitForPageLoad(2500);
                } else if (tries >= 11) {
                    c.click(SearchButton, 10);
                }
            } else {
                c.click(BackButton, 10);
            }
            c.waitForPageLoad();
            c.wait(200);
            ++tries;
            if (c.stopRequested() || tries > 49 || countList() > 0)
                break;
        } while (c.exists(ShareButton));
    } while (c.exists(BackButton) && !c.stopRequested() && !rangeShown() && countList() == 0);
    c.waitForPageLoad();
    c.wait(50);
}

bool SearchRun::Pages::driftEndsSearch(const PlaceRecord& record)
{
    const bool localityEnds = s.localityDrift.armed() && s.localityDrift.observe(record.locality);
    const bool provinceEnds = s.provinceDrift.armed() && s.provinceDrift.observe(record.province);
    return localityEnds || provinceEnds;
}

QStringList SearchRun::Pages::titles()
{
    QStringList list;
    const QString& titleLocator = s.linkMode ? TitleLink : TitleArticle;
    for (int index = 1; index <= 20; ++index) {
        QString title;
        const QString locator = indexed(titleLocator, index);
        if (c.exists(locator, QStringLiteral("xpath"))) {
            title = c.text(locator).trimmed();
            const QString subtitle = indexed(Subtitle, index);
            if (c.exists(subtitle, QStringLiteral("xpath")))
                title += c.text(subtitle).trimmed();
        }
        list.append(title);
    }
    return list;
}

void SearchRun::Pages::turnPage()
{
    auto& config = c.app.config;
    if (!s.singlePlacePage) {
        do {
            for (int tries = 0; tries < 50; ++tries) {
                if (rangeShown() || countList() > 0 || !c.exists(ShareButton))
                    break;
                if (c.exists(BackButton))
                    c.click(BackButton, 10);
                else if (tries >= 11)
                    c.click(SearchButton, 10);
                c.waitForPageLoad();
                c.wait(200);
            }
        } while (c.exists(BackButton) && !c.stopRequested() && !rangeShown() && countList() == 0);
    }
    c.waitForPageLoad();
    slowWait(1000);

    if (!c.exists(NextPage, QStringLiteral("xpath")) || c.exists(NoResultsClearFilters, QStringLiteral("xpath"))) {
        s.searchGoingOn = false;
        return;
    }
    c.wait(100);
    enableNextPageButton(c);
    c.wait(100);
    // The button as the site drew it decides: once the run has removed "disabled", only a site
    // that puts it back would still show the last page.
    if (c.nextPageFoundDisabled || c.attribute(NextPage, QStringLiteral("disabled")) == QLatin1String("true") ||
        c.stopRequested()) {
        s.searchGoingOn = false;
        return;
    }
    c.wait(250);
    if (config.loopUbicaciones && config.LimiteFichasXLocalidad > 0 &&
        s.storedForLocality >= config.LimiteFichasXLocalidad) {
        s.searchGoingOn = false;
        return;
    }

    const QStringList before = titles();
    int retries = 0;
    bool changed = false;
    while (!changed && !c.stopRequested() && s.searchGoingOn && !browserGone()) {
        c.wait(250);
        c.nextPageFoundDisabled = false; // a new page brings its own button
        c.click(NextPage, 5);
        c.waitForPageLoad();
        c.wait(500);
        while ((c.exists(SearchBoxLoading1) || c.exists(SearchBoxLoading2)) && !c.stopRequested())
            c.wait(10);
        c.wait(750);
        enableNextPageButton(c);
        const QStringList after = titles();
        const int target = number(c.text(PageCaption));
        changed = after != before;
        if (changed)
            break;
        while (true) {
            if (auto* p = port())
                p->setStatusLine1(QString());
            const QString countdownText =
                QStringLiteral("Conexión a Google Maps errónea. Reintentando en %%tiempo%% segundos");
            phv::countdownWait(
                5000,
                [](const QString& text) {
                    if (auto* p = port())
                        p->setStatusLine1(text);
                },
                countdownText, &config.Cancelado);
            c.browser.scripts().WebGadget_ElementRemove(ErrorBar);
            c.waitForPageLoad();
            const int caption = number(c.text(PageCaption));
            if (caption > target || target == 0)
                c.click(PreviousPage, 10);
            else if (caption < target)
                c.click(NextPage, 10);
            c.waitForPageLoad();
            c.wait(500);
            c.trace(QStringLiteral("Conexión a Google Maps errónea. Reintentos: ") + QString::number(retries) +
                        QStringLiteral(". GoogleReintentosGlobales: ") +
                        QString::number(phv::run::pageFailureCounter()) +
                        QStringLiteral(". GoogleReintentarForzado: ") + QString::number(phv::run::restartRequest()) +
                        QStringLiteral(". PaginaActual: ") + QString::number(target),
                    2);
            if (browserGone())
                return; // not the site's refusal: the page is gone
            ++retries;
            if (retries > 4) {
                s.searchGoingOn = false;
                if (++phv::run::pageFailureCounter() >= 5) {
                    config.Cancelado = 1;
                    phv::run::restartRequest() = 1;
                    phv::run::pageFailureCounter() = 0;
                }
                return;
            }
            if (c.stopRequested())
                break;
            if (number(c.text(PageCaption)) == target && target > 0)
                break;
        }
        c.waitForPageLoad();
        c.wait(500);
    }
    if (changed)
        phv::run::pageFailureCounter() = 0;
    c.waitForPageLoad();
    c.wait(250);
    while (c.exists(SearchBoxLoading1) && s.searchGoingOn && !c.stopRequested())
        c.wait(10);
    if (!c.app.proyecto.continuar)
        c.app.proyecto.pagina = s.page;
    if (s.consecutiveDuplicates > 8)
        s.searchGoingOn = false;
}

// ---------------------------------------------------------------------------------------

SearchRun::SearchRun(RunResources resources) : m_res(std::move(resources)), m_state(std::make_unique<State>()) {}

SearchRun::~SearchRun() = default;

void SearchRun::cancel(SearchContext& context)
{
    if (auto* p = port()) {
        p->setStartEnabled(false);
        p->setContinueEnabled(false);
        p->setCancelEnabled(false);
        p->setStatusLine2(context.message(18));
    }
    QThread::msleep(20);
    context.app.config.Cancelado = 1;
}

QStringList SearchRun::headers() const
{
    return phv::place::headerTexts(m_res.context.app.language);
}

void SearchRun::showRow(int row, bool grow)
{
    RecordLines& lines = m_res.lines;
    if (row < 0 || row >= lines.recordCount())
        return;
    lines.setLine(row, phv::place::buildRecordLine(lines.records[size_t(row)]));
    if (auto* p = port())
        p->resultRowChanged(row, grow);
}

RunOutcome SearchRun::start(bool continueMode)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    if (!m_res.job)
        phv::trace::openNew(c.message(15)); // one trace file per run
    c.trace(QStringLiteral("PLACEHARVEST_INICIAR(), 0"), -1);
    auto* p = port();
    if (p) {
        p->setRunOptionsEnabled(false);
        p->setStartEnabled(false);
        p->setContinueEnabled(false);
    }
    config.Cancelado = 0;
    if (p) {
        p->setCancelEnabled(true);
        p->setStatusLine2(QString());
    }
    c.wait(20);

    bool run = true;
    const int rows = p ? p->resultRowCount() : m_res.lines.lineCount();
    if (!continueMode && (rows > 0 || project.xlsParteNumero > 1)) {
        const auto answer = phv::dialogs::ask(
            {QStringLiteral("ATENCIÓN"),
             QStringLiteral("ACTUALMENTE HAY UN PROYECTO CON DATOS\r\n\r\n¿Quieres continuarlo?\r\n\r\n(Pulsa SI para "
                            "conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)"),
             phv::dialogs::Buttons::YesNoCancel, phv::dialogs::Icon::Question, phv::dialogs::Answer::Yes});
        if (answer == phv::dialogs::Answer::Yes)
            continueMode = true;
        else if (answer == phv::dialogs::Answer::Cancel)
            run = false;
    }
    bool started = false;
    if (run) {
        if (!continueMode && p)
            p->takeOptionsIntoSettings();
        config.modo = 2;
        if (config.LimiteFichasXLocalidad < 0 || config.LimiteFichasXLocalidad > 20000)
            config.LimiteFichasXLocalidad = 0;
        if (p)
            p->showSettings();
        const QString dataFile = phv::datafile::pathFor(project);
        const QString safetyCopy = project.rutaPROYECTO + QStringLiteral("$SEG_$phv_scrap.tmp");
        if (continueMode && QFileInfo(dataFile).size() > 0)
            copyInto(dataFile, safetyCopy);
        started = runSearch(continueMode);
        if (continueMode) {
            if (QFileInfo(dataFile).size() == 0 && QFileInfo(safetyCopy).size() > 0)
                copyInto(safetyCopy, dataFile);
            if (QFileInfo(dataFile).size() > 0)
                QFile::remove(safetyCopy);
        }
    }
    c.keys.close();
    c.keys.setDeferFileWrites(false);
    if (p) {
        p->setCancelEnabled(false);
    }
    c.wait(100);
    c.setStatusLine1(c.message(43));
    if (p) {
        p->setStatusLine2(QString());
        p->setStartEnabled(true);
        p->setContinueEnabled(m_state->stopped);
        p->setRunOptionsEnabled(true);
    }
    c.wait(20);
    c.trace(QStringLiteral("FIN DE PLACEHARVEST_INICIAR(), 0"), -1);
    if (!run || !started)
        return RunOutcome::NotStarted;
    return m_state->stopped ? RunOutcome::Stopped : RunOutcome::Finished;
}

bool SearchRun::prepareProject(bool continueMode, int& firstLocality)
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    auto& writer = m_res.workbook;
    if (continueMode) {
        if (!writer.hasProjectPart())
            return false;
        if (!writer.run(QStringLiteral("append"))) {
            c.trace(c.message(25), 2);
            return false;
        }
        firstLocality = project.LugaresEnUsoIDX;
        m_state->rowCounter = phv::mainWindowPort() ? phv::mainWindowPort()->resultRowCount() : m_res.lines.lineCount();
        m_res.lines.records.clear();
    } else {
        const QString folder = m_res.job ? m_res.job->projectFolder : QString();
        if (!phv::project::startWorkbookPart(
                c.app, writer, m_res.lines, true, headers(),
                [] {
                    if (auto* p = port())
                        p->rebuildResults();
                },
                folder))
            return false;
        firstLocality = 0;
        m_state->rowCounter = 0;
    }
    c.keys.setDeferFileWrites(true);
    c.keys.load(project.rutaPROYECTO);
    PlaceRecord scratch;
    m_res.harvester.harvestPlace(-1, HarvestReset, false, false, scratch);
    if (!m_res.job)
        phv::currentProject::write(project.rutaPROYECTO);
    QFile::remove(phv::datafile::pathFor(project));
    project.keywords = m_res.keywordText ? m_res.keywordText().trimmed() : project.keywords;
    return true;
}

bool SearchRun::runSearch(bool continueMode)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    State& s = *m_state;
    s = State();
    s.continueFlag = continueMode;
    s.resumePending = continueMode;
    c.trace(QStringLiteral("PLACEHARVEST_BASICO_Scroll(): continuar=") + QString::number(continueMode ? 1 : 0), 0);
    project.continuar = continueMode ? 1 : 0;
    config.DeepRip =
        (config.descripcion || config.codigoPlus || config.direccion || config.provincia || config.webSite ||
         config.telefono || config.email || config.claimed || config.urlFicha || config.iframe || config.opiniones)
            ? 1
            : 0;
    config.modo = 2;
    m_emails.reset();
    if (config.email) {
        email::EmailHost host;
        host.rewriteRow = [this](PlaceRecord& record) {
            m_res.workbook.run(QStringLiteral("rewrite"), {}, {}, &record);
        };
        host.refreshRow = [this](const PlaceRecord& record) { showRow(record.rowNumber, false); };
        host.mailIgnoreList = m_res.mailIgnoreList;
        m_emails = std::make_unique<email::EmailWorkers>(c.app, host);
    }
    if (auto* p = port())
        p->setThreadsText(QStringLiteral("Threads: 0"));

    int firstLocality = 0;
    if (!prepareProject(continueMode, firstLocality))
        return false;
    QVector<LocalityEntry> localities =
        m_res.job ? m_res.job->localities : m_res.locations.buildLocalityList(project, config);
    if (localities.isEmpty()) {
        LocalityEntry alone;
        alone.province = c.message(26);
        localities.append(alone);
    }

    const QStringList keywordLines = project.keywords.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int k = std::max(0, project.idKeyword); k < keywordLines.size() && !config.Cancelado; ++k) {
        project.idKeyword = k;
        s.keywordIndex = k;
        const QString keyword = keywordForSearch(keywordLines.at(k));
        if (keyword.isEmpty())
            continue;
        for (int l = std::clamp(firstLocality, 0, int(localities.size()) - 1); l < localities.size(); ++l) {
            searchLocality(keyword, localities.at(l), l);
            if (config.Cancelado || s.urlFlag)
                break;
        }
        firstLocality = 0;
        c.wait(100);
    }
    if (!config.Cancelado)
        c.trace(c.message(37), 2);
    endOfRun();
    return true;
}

void SearchRun::searchLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    State& s = *m_state;
    const QString base = baseAddress(c.app.endpoints.mapSite, phv::mapSiteLanguageCode(config.UrlUsadaID));
    const QString connector = phv::mapSiteLanguageConnector(config.UrlUsadaID);
    // The position names the search in progress. Only the search a continued run resumes
    // keeps the saved page and place; every other one starts at page 1, place 1, and the
    // continue flag skips nothing in it.
    if (s.resumePending) {
        s.resumePending = false;
        s.page = project.pagina;
        s.placeIndex = project.nficha;
    } else {
        s.continueFlag = false;
        project.continuar = 0;
        s.page = 1;
        s.placeIndex = 1;
        project.pagina = 1;
        project.nficha = 1;
    }
    while (true) {
        renewBrowserIfEnded();
        s.keyword = keyword;
        s.urlFlag = isUrlKeyword(keyword);
        s.placeText.clear();
        if (!s.urlFlag)
            enterMapSite(c, QStringLiteral("about:blank"), true, false);
        project.LugaresEnUsoIDX = localityIndex;
        QueryOptions options;
        options.singleLocality = project.localidadID != 0;
        options.loopLocalities = config.loopUbicaciones;
        options.forceCountry = config.forzarPaisEnBusqueda;
        const SearchAddress search = buildSearchAddress(base, connector, keyword, locality, options, c.message(26));
        s.placeText = search.placeText;
        s.localityDrift = LocalityDrift(search.localityDriftArmed);
        s.provinceDrift = LocalityDrift(search.provinceDriftArmed);
        c.currentLocality = placeName(locality.province) == c.message(26) ? QString() : placeName(locality.locality);
        const QString address = s.urlFlag ? addressBarForm(keyword) : search.address;
        if (m_res.observer.searchStarted)
            m_res.observer.searchStarted(keyword, s.placeText);
        // An address no browser opens is a search without results, not a reason to hang.
        if (address.isEmpty() || enterMapSite(c, address, false, s.urlFlag) != 1) {
            if (!config.Cancelado)
                c.trace(c.message(27) + QLatin1Char(' ') + keyword + QStringLiteral(" -> ") + c.message(77), 2);
            return;
        }
        acceptConsent(c, true);
        c.trace(c.message(27) + QLatin1Char(' ') + keyword + QStringLiteral(" -> ") + s.placeText, 2);
        c.setStatusLine1(c.message(28) + QStringLiteral(" '") + keyword + QStringLiteral(" -> ") + s.placeText +
                         QLatin1Char('\''));
        c.wait(20);
        if (!s.urlFlag)
            c.wait(500);
        if (auto* p = port())
            p->setCurrentLocality(config.loopUbicaciones ? c.message(109) + QStringLiteral(": ") + s.placeText
                                                         : QString());
        if (!s.urlFlag)
            c.wait(1000);

        int counter = 0;
        for (const QString& loading : {SearchBoxLoading1, SearchBoxLoading2, ResultPaneLoading}) {
            do {
                c.wait(10);
                if (config.Cancelado)
                    return;
                ++counter;
            } while (c.exists(loading) && counter <= 500);
            if (loading == SearchBoxLoading1)
                c.wait(500);
        }
        if (c.exists(SearchBoxLoading1)) {
            if (!s.urlFlag)
                c.wait(500);
            continue;
        }
        if (c.browser.renderProcessEnded() || !judgePage())
            continue;
        Pages(*this).harvest();
        if (!c.browser.renderProcessEnded() || c.stopRequested())
            return;
        resumeAfterBrowserEnd();
    }
}

// The page's render process ended under the search (a crash, a killed helper process): the
// search starts again in a new browser and goes on from the page and place it had reached,
// the way a continued run does. A place whose page ends the render process three times in a
// row is passed over, so that such a page cannot hold the run forever.
void SearchRun::resumeAfterBrowserEnd()
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    State& s = *m_state;
    if (s.renewals > 0 && s.renewedPage == s.page && s.renewedPlace == s.placeIndex) {
        ++s.renewals;
    } else {
        s.renewals = 1;
        s.renewedPage = s.page;
        s.renewedPlace = s.placeIndex;
    }
    c.trace(QStringLiteral("NAVEGADOR: el proceso de la página terminó en la página ") + QString::number(s.page) +
                QStringLiteral(", ficha ") + QString::number(s.placeIndex) + QStringLiteral("; navegador nuevo"),
            2);
    s.continueFlag = true;
    project.continuar = 1;
    project.pagina = std::max(1, s.page);
    project.nficha = s.placeIndex + (s.renewals >= 3 ? 1 : 0);
}

void SearchRun::renewBrowserIfEnded()
{
    SearchContext& c = m_res.context;
    if (c.browser.renderProcessEnded() && !c.stopRequested())
        restartBrowsingWithCleanCookies(c);
}

bool SearchRun::judgePage()
{
    SearchContext& c = m_res.context;
    State& s = *m_state;
    if (!s.urlFlag)
        c.wait(500);
    bool acceptable = c.exists(NoResultsClearFilters, QStringLiteral("xpath")) || c.exists(NoResultsAddPlace);
    s.linkMode = false;
    s.itemLocator = ItemArticle;
    bool counted = false;
    auto countOf = [&](const QString& locator) { return number(c.browser.scripts().WebGadget_ElementCount(locator)); };
    const bool rangeText = c.exists(RangeStart) || c.exists(RangeEnd);
    if (!rangeText) {
        const QString listClass = c.attribute(listXPath(s.itemLocator), QStringLiteral("class"));
        counted = countOf(listClass) > 0;
    }
    if (!acceptable) {
        if (counted) {
            s.itemCount = countOf(c.attribute(QStringLiteral("//div[@role='article']"), QStringLiteral("class")));
        } else {
            const int byClass = countOf(ItemClass);
            s.itemCount = std::max(number(c.text(RangeEnd)) - number(c.text(RangeStart)) + 1, byClass);
            // Without range text and list the count of 1 is only the "+ 1": a blank or blocked
            // page must not pass for a single place.
            acceptable = s.itemCount == 1 &&
                         (rangeText || byClass > 0 || c.exists(ShareButton) || c.exists(PlaceHeading));
        }
    }
    auto linkModeCheck = [&] {
        if (c.exists(indexed(ItemLink, 1))) {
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
        if (c.exists(indexed(s.itemLocator, 1), QStringLiteral("xpath"))) {
            acceptable = true;
            break;
        }
        if (!s.urlFlag)
            c.wait(400);
        if (check == 4)
            restartBrowsingWithCleanCookies(c);
    }
    return acceptable;
}

void SearchRun::endOfRun()
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    State& s = *m_state;
    RecordLines& lines = m_res.lines;
    s.stopped = config.Cancelado != 0;
    if (s.stopped && !lines.records.empty()) {
        PlaceRecord& last = lines.records.back();
        if (!last.writtenMark && s.placeInProgress) {
            if (config.email && m_emails) {
                // Pending places are marked so that their workers end at the first overrun;
                // the discarded place leaves the pending list before its record goes.
                for (PlaceRecord& record : lines.records)
                    record.emailTimeoutMark = 1;
                last.writtenMark = 1;
                m_emails->discard(last);
                c.wait(100);
            }
            c.keys.dropPending();
            const int row = lines.recordCount() - 1;
            lines.records.pop_back();
            if (lines.lines.size() > row)
                lines.lines.resize(row);
            if (auto* p = port())
                p->setResultRowCount(row);
            s.placeIndex = std::max(0, s.placeIndex - 1);
        }
    }
    project.idKeyword = s.keywordIndex;
    // Until a continued run has reached its saved place, that place is still the position.
    if (!project.continuar) {
        project.pagina = s.page;
        project.nficha = s.placeIndex;
    }
    if (config.email && m_emails)
        m_emails->drain();
    m_emails.reset();
    auto& writer = m_res.workbook;
    const QString part = writer.currentPart();
    writer.run(QStringLiteral("close"));
    phv::datafile::write(config, project, m_res.keywordText ? m_res.keywordText() : project.keywords);
    c.wait(1000);
    if (m_res.job)
        return; // a worker's job: its project is the worker's scratch folder
    const QString logs = phv::inProgramFolder(QStringLiteral("LOGS/"));
    QDir().mkpath(logs);
    const QString stamp = logsStamp();
    copyInto(part, logs + stamp + QLatin1Char('_') + QFileInfo(part).fileName());
    copyInto(phv::datafile::pathFor(project), logs + stamp + QStringLiteral("_$phv_scrap.tmp"));
    c.wait(1000);
    if (auto* p = port()) {
        if (lines.recordCount() > 0)
            p->setResultRowCount(lines.lineCount());
        p->setFirstColumnTitle(c.message(34) + QStringLiteral(" (") + QString::number(lines.lineCount()) +
                               QLatin1Char(')'));
    }
    phv::dialogs::inform(QStringLiteral("Info"), c.message(41) + QStringLiteral("\r\n\r\n") + c.message(42));
}

} // namespace phv::search
