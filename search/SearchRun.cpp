#include "search/SearchRun.h"

#include "search/RunEnd.h"

#include "core/CurrentProject.h"
#include "core/MapSiteLanguages.h"
#include "core/Trace.h"
#include "browser/BrowserSession.h"
#include "project/files/DuplicateKeys.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "project/files/ProjectDataFile.h"
#include "common/RecordJson.h"
#include "email/EmailWorkers.h"
#include "project/TemporaryWorkbook.h"
#include "search/BlockCheck.h"
#include "search/BlockPolicy.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceSink.h"
#include "search/PlaceStore.h"
#include "search/ResultPages.h"
#include "search/RunLocators.h"
#include "search/RunState.h"
#include "search/SearchAddress.h"
#include "search/SearchContext.h"
#include "search/SearchedKeywords.h"
#include "search/SiteEntry.h"
#include "search/ViewSearches.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace phv::search {

using namespace phv::search::run;

namespace {

QString logsStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
}

void copyInto(const QString& source, const QString& target)
{
    QFile::remove(target);
    QFile::copy(source, target);
}

// Fresh sessions a search's result page may go unrecognised before the search is set aside.
constexpr int UnrecognisedPageSessions = 3;

} // namespace

RunOptions takeRunOptions(STRconfig& config, RunView& view, bool newRun)
{
    if (newRun)
        view.takeOptionsIntoSettings();
    config.modo = 2;
    if (config.LimiteFichasXLocalidad < 0 || config.LimiteFichasXLocalidad > 20000)
        config.LimiteFichasXLocalidad = 0;
    // Any field read from a place's own page makes the run open every place.
    config.DeepRip =
        (config.descripcion || config.codigoPlus || config.direccion || config.provincia || config.webSite ||
         config.telefono || config.email || config.claimed || config.urlFicha || config.iframe || config.opiniones)
            ? 1
            : 0;
    RunOptions options;
    options.email = config.email != 0;
    options.deepRip = config.DeepRip != 0;
    options.limitPerLocality = config.LimiteFichasXLocalidad;
    return options;
}

SearchRun::SearchRun(RunResources resources) : m_res(std::move(resources)), m_state(std::make_unique<RunState>()) {}

SearchRun::~SearchRun() = default;

int SearchRun::rowsShown() const
{
    const int rows = m_res.view.resultRowCount();
    return rows >= 0 ? rows : m_res.lines.lineCount();
}

RunParts SearchRun::parts()
{
    return {m_res, *m_state, m_emails.get()};
}

RunOutcome SearchRun::start(bool continueMode)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    if (!m_res.job) {
        phv::trace::openNew(c.message(msg::TraceCreationDate)); // one trace file per run
        phv::trace::traceUnseenDialogs(*c.app.dialogs);
    }
    c.trace(QStringLiteral("PLACEHARVEST_INICIAR(), 0"), -1);
    RunView& view = m_res.view;
    c.app.run.runStarting();
    lockRunControls(view);
    c.wait(20);

    bool run = true;
    const int rows = rowsShown();
    if (!continueMode && (rows > 0 || project.xlsParteNumero > 1)) {
        const RunView::KeepProject answer = view.askKeepProject(*c.app.dialogs, c.app.language);
        if (answer == RunView::KeepProject::Keep)
            continueMode = true;
        else if (answer == RunView::KeepProject::Cancel)
            run = false;
    }
    bool started = false;
    if (run) {
        m_options = takeRunOptions(config, view, !continueMode);
        view.showSettings();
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
    view.setCancelEnabled(false);
    c.wait(100);
    c.setStatusLine1(c.message(msg::Waiting));
    view.setStatusLine2(QString());
    m_end.outcome = run && started ? outcome() : RunOutcome::NotStarted;
    unlockRunControls(view, m_end.outcome != RunOutcome::Finished && m_end.outcome != RunOutcome::NotStarted);
    c.wait(20);
    c.trace(QStringLiteral("FIN DE PLACEHARVEST_INICIAR(), 0"), -1);
    return m_end.outcome;
}

RunOutcome SearchRun::outcome() const
{
    if (m_state->restartRequested)
        return RunOutcome::RestartRequested;
    if (m_state->stopped)
        return RunOutcome::Stopped;
    if (!m_state->siteUnreachable.isEmpty())
        return RunOutcome::SiteUnreachable;
    if (m_state->endedByBlock)
        return RunOutcome::Blocked;
    return m_setAsideThisRun.isEmpty() ? RunOutcome::Finished : RunOutcome::SetAside;
}

bool SearchRun::prepareProject(bool continueMode, int& firstLocality)
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    auto& writer = m_res.workbook;
    if (continueMode) {
        if (!writer.hasProjectPart())
            return false;
        // A project left before its first row (a refresh's own folder, a run killed at once)
        // has no part yet: it is made here, as a new run makes it.
        const bool opened = QFileInfo::exists(writer.currentPart())
                                ? writer.append()
                                : writer.create(writer.currentPart(), phv::place::headerTexts(c.app.language));
        if (!opened) {
            c.trace(c.message(msg::ContinueFileError), 2);
            return false;
        }
        firstLocality = project.LugaresEnUsoIDX;
        m_state->rowCounter = rowsShown();
        m_res.lines.records.clear();
    } else if (m_res.job) {
        // A worker's job keeps no project: its places go to the worker's sink, its keys are
        // the ones the worker set, and no file is named after a project folder.
        phv::resetRunPosition(project);
        project.LugaresEnUsoIDX = 0;
        project.rutaPROYECTO.clear();
        m_res.lines.clear();
        firstLocality = 0;
        m_state->rowCounter = 0;
    } else {
        if (!phv::project::startWorkbookPart(c.app, writer, m_res.lines, true, phv::place::headerTexts(c.app.language),
                                             [this] { m_res.view.rebuildResults(); }))
            return false;
        firstLocality = 0;
        m_state->rowCounter = 0;
    }
    c.keys.setDeferFileWrites(true);
    m_res.harvester.reset();
    if (!m_res.job) {
        c.keys.load(project.rutaPROYECTO);
        phv::currentProject::write(project.rutaPROYECTO);
        QFile::remove(phv::datafile::pathFor(project));
    }
    project.keywords = m_res.keywordText ? m_res.keywordText().trimmed() : project.keywords;
    return true;
}

bool SearchRun::runSearch(bool continueMode)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
    s = RunState();
    s.limitPerLocality = m_options.limitPerLocality;
    s.continueFlag = continueMode;
    s.resumePending = continueMode;
    c.trace(QStringLiteral("PLACEHARVEST_BASICO_Scroll(): continuar=") + QString::number(continueMode ? 1 : 0), 0);
    project.continuar = continueMode ? 1 : 0;
    m_emails.reset();
    if (m_options.email) {
        email::EmailHost host;
        host.rewriteRow = [this](PlaceRecord& record) { m_res.places.placeComplete(record); };
        host.refreshRow = [this](const PlaceRecord& record) {
            showRow(m_res.lines, m_res.view, record.rowNumber, record, false);
        };
        host.mailIgnoreList = m_res.mailIgnoreList;
        host.view = &m_res.view;
        m_emails = std::make_unique<email::EmailWorkers>(c.app, host);
    }
    m_res.view.setThreadsText(QStringLiteral("Threads: 0"));

    int firstLocality = 0;
    // The keyword text and position the project kept; preparing the project takes the new text.
    const QString keptKeywords = project.keywords;
    const int keptPosition = project.idKeyword;
    if (!prepareProject(continueMode, firstLocality) || !prepareArea(continueMode))
        return false;
    // "Total cards extracted" is the project's count: 0 for a new one, not the last project's.
    if (!m_res.job)
        m_res.view.setTotalText(QString::number(project.fichasGrabadas));
    QVector<LocalityEntry> localities =
        m_res.job ? m_res.job->localities : m_res.locations.buildLocalityList(project, config);
    if (localities.isEmpty()) {
        LocalityEntry alone;
        alone.province = c.message(msg::EmptyList);
        localities.append(alone);
    }

    // The searches a continued run makes again at its end; a new run starts without any.
    m_setAsideFile.clear();
    m_setAsideThisRun.clear();
    if (!m_res.job) {
        QString error;
        if (continueMode)
            m_setAsideFile = readSetAsideSearches(project.rutaPROYECTO, &error);
        else
            writeSetAsideSearches(project.rutaPROYECTO, {}, &error);
        if (!error.isEmpty())
            c.trace(error, 2);
    }
    const QVector<SetAsideSearch> toRedo = m_setAsideFile;

    const QStringList keywordLines = keywordLinesOf(project.keywords);
    // A continued run passes over what the project searched before, matched by keyword text,
    // so a keyword added to a finished project is searched and nothing else again.
    const KeywordPlan plan =
        continueMode ? planContinuedKeywords(keywordLinesOf(keptKeywords), keptPosition, keywordLines) : KeywordPlan();
    // The run's total: every search still to make, those set aside before included.
    m_progress = RunProgress();
    for (int k = 0; k < keywordLines.size(); ++k) {
        const QString keyword = keywordForSearch(keywordLines.at(k));
        if (keyword.isEmpty() || (k < plan.searched.size() && plan.searched.at(k)))
            continue;
        const int from = k == plan.resumeLine ? std::clamp(firstLocality, 0, int(localities.size()) - 1) : 0;
        // A keyword over an area is one search, however many views it takes.
        m_progress.total += isUrlKeyword(keyword) || m_views ? 1 : int(localities.size()) - from;
    }
    m_progress.total += int(toRedo.size());
    m_clock.start();
    m_res.view.progressChanged(m_progress);
    for (int k = 0; k < keywordLines.size() && runGoesOn(); ++k) {
        if (k < plan.searched.size() && plan.searched.at(k))
            continue;
        const bool resumes = k == plan.resumeLine;
        s.resumePending = resumes;
        project.idKeyword = k;
        s.keywordIndex = k;
        m_keywordLine = keywordLines.at(k);
        const QString keyword = keywordForSearch(keywordLines.at(k));
        if (keyword.isEmpty())
            continue;
        if (m_views && !isUrlKeyword(keyword)) {
            searchAreaViews(keyword);
            if (runGoesOn())
                searchMade();
            continue;
        }
        for (int l = resumes ? std::clamp(firstLocality, 0, int(localities.size()) - 1) : 0; l < localities.size();
             ++l) {
            searchKeywordLocality(keyword, localities.at(l), l);
            if (!runGoesOn())
                break;
            searchMade();
            if (s.urlFlag)
                break;
        }
        c.wait(100);
    }
    // A finished run's position lies past its last keyword line: every search was made.
    if (runGoesOn()) {
        s.keywordIndex = int(keywordLines.size());
        s.finishedAll = true;
    }
    if (runGoesOn() && !toRedo.isEmpty())
        redoSetAsideSearches(keywordLines, localities);
    if (m_views)
        m_res.view.areaSearched(m_views->views().size(), m_views->places(), m_views->stillSaturated());
    if (runGoesOn())
        c.trace(c.message(msg::NoMoreKeywords), 2);
    listSetAsideSearches();
    endOfRun();
    return true;
}

void SearchRun::searchLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex)
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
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
    s.blockAttempts = 0;
    s.freshSessions = 0;
    // Kept while the search is made again (a block, a new browser): the places it stored
    // before still count against the locality's limit.
    s.storedForLocality = 0;
    s.listed = 0;
    s.midSearchBlock = OpenedPage();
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
        const SearchAddress search =
            buildSearchAddress(base, connector, keyword, locality, options, c.message(msg::EmptyList));
        s.placeText = search.placeText;
        const bool view = !s.viewAddress.isEmpty();
        if (view)
            s.placeText = s.viewLabel;
        s.localityDrift = LocalityDrift(search.localityDriftArmed && !view);
        s.provinceDrift = LocalityDrift(search.provinceDriftArmed && !view);
        c.currentLocality =
            placeName(locality.province) == c.message(msg::EmptyList) ? QString() : placeName(locality.locality);
        const QString address = s.urlFlag ? addressBarForm(keyword) : view ? s.viewAddress : search.address;
        m_res.view.searchStarted(keyword, s.placeText);
        // An address no browser opens is a search without results, not a reason to hang; a map
        // site that cannot be reached ends the run, as every other search would fail the same way.
        QString loadError;
        if (address.isEmpty() || !enterMapSite(c, address, false, s.urlFlag, &loadError)) {
            if (!c.stopRequested() && !s.urlFlag && !loadError.isEmpty()) {
                s.siteUnreachable = loadError + QStringLiteral(", ") + address;
                c.trace(c.message(msg::TreatKeyword) + QLatin1Char(' ') + keyword + QStringLiteral(" -> ") +
                            c.message(msg::UrlUnreachable) + QStringLiteral(": ") + s.siteUnreachable,
                        2);
                return;
            }
            if (!c.stopRequested())
                c.trace(c.message(msg::TreatKeyword) + QLatin1Char(' ') + keyword + QStringLiteral(" -> ") +
                            c.message(msg::UrlUnreachable),
                        2);
            return;
        }
        // A block answer is no result: nothing is counted and the policy decides when the
        // same search is made again.
        const OpenedPage opened = inspectOpenedPage(c);
        if (opened.block) {
            if (answerBlock(opened))
                continue;
            return;
        }
        acceptConsent(c, true);
        c.trace(c.message(msg::TreatKeyword) + QLatin1Char(' ') + keyword + QStringLiteral(" -> ") + s.placeText, 2);
        c.setStatusLine1(c.message(msg::HandlingKeyword) + QStringLiteral(" '") + keyword + QStringLiteral(" -> ") +
                         s.placeText + QLatin1Char('\''));
        c.wait(20);
        if (!s.urlFlag)
            c.wait(500);
        m_res.view.setCurrentLocality(
            config.loopUbicaciones ? c.message(msg::CurrentZone) + QStringLiteral(": ") + s.placeText : QString());
        if (!s.urlFlag)
            c.wait(1000);

        int counter = 0;
        for (const QString& loading : {SearchBoxLoading1, SearchBoxLoading2, ResultPaneLoading}) {
            do {
                c.wait(10);
                if (c.stopRequested())
                    return;
                ++counter;
            } while (c.page.exists(loading) && counter <= 500);
            if (loading == SearchBoxLoading1)
                c.wait(500);
        }
        if (c.page.exists(SearchBoxLoading1)) {
            if (!s.urlFlag)
                c.wait(500);
            continue;
        }
        ResultPages pages(parts());
        if (c.browser.renderProcessEnded())
            continue;
        if (!pages.judge()) {
            if (c.stopRequested())
                return;
            if (c.browser.renderProcessEnded())
                continue;
            if (s.unrecognisedPage.block) {
                if (answerBlock(s.unrecognisedPage))
                    continue;
                return;
            }
            // The steps make the search again in a fresh session; a page that no fresh session
            // changes is reported and the search set aside, so a changed site cannot hold the
            // run for ever without a word.
            if (++s.freshSessions >= UnrecognisedPageSessions) {
                setSearchAside(keyword, localityIndex);
                return;
            }
            c.trace(QStringLiteral("PÁGINA NO RECONOCIDA: ") + s.unrecognisedPage.address + QStringLiteral(" (") +
                        s.unrecognisedPage.title + QStringLiteral("); sesión nueva ") +
                        QString::number(s.freshSessions) + QStringLiteral(" de ") +
                        QString::number(UnrecognisedPageSessions - 1),
                    2);
            continue;
        }
        pages.harvest();
        if (s.midSearchBlock.block && !c.stopRequested()) {
            const OpenedPage blocked = std::exchange(s.midSearchBlock, OpenedPage());
            resumeAfterBlock();
            if (answerBlock(blocked))
                continue;
            return;
        }
        if (!c.browser.renderProcessEnded() || c.stopRequested())
            return;
        resumeAfterBrowserEnd();
    }
}

// The site refused a page turn or a place in the middle of the search: the search is made
// again from that page and place, the way a renewed browser goes on. The places before it are
// passed over, not read again, so none is stored or counted twice. A search that was still
// passing over pages to reach its position keeps that position.
void SearchRun::resumeAfterBlock()
{
    auto& project = m_res.context.app.proyecto;
    RunState& s = *m_state;
    const bool beforePosition =
        s.continueFlag && (s.blockedPage < project.pagina ||
                           (s.blockedPage == project.pagina && s.blockedPlace < project.nficha));
    if (!beforePosition) {
        project.pagina = std::max(1, s.blockedPage);
        project.nficha = std::max(1, s.blockedPlace);
    }
    s.continueFlag = true;
    project.continuar = 1;
    s.page = project.pagina;
    s.placeIndex = project.nficha;
}

// The page's render process ended under the search (a crash, a killed helper process): the
// search starts again in a new browser and goes on from the page and place it had reached,
// the way a continued run does. A place whose page ends the render process three times in a
// row is passed over, so that such a page cannot hold the run forever.
void SearchRun::resumeAfterBrowserEnd()
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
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

void SearchRun::searchMade()
{
    ++m_progress.done;
    m_progress.elapsedMs = m_clock.elapsed();
    m_res.view.progressChanged(m_progress);
}

void SearchRun::endOfRun()
{
    SearchContext& c = m_res.context;
    auto& config = c.app.config;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
    RecordLines& lines = m_res.lines;
    s.stopped = c.stopRequested();
    if (s.stopped && !lines.records.empty()) {
        PlaceRecord& last = lines.records.back();
        if (!last.writtenMark && s.placeInProgress) {
            if (m_options.email && m_emails) {
                // Pending places are marked so that their workers end at the first overrun;
                // the discarded place leaves the pending list before its record goes.
                for (PlaceRecord& record : lines.records)
                    record.emailTimeoutMark = 1;
                last.writtenMark = 1;
                m_emails->discard(last);
                c.wait(100);
            }
            // The place's line is the last one: in a continued run the list holds the lines
            // of the places stored before as well.
            PlaceStore(parts()).dropLastRecord(lines.lineCount() - 1);
            s.placeIndex = std::max(0, s.placeIndex - 1);
        }
    }
    project.idKeyword = s.keywordIndex;
    // Until a continued run has reached its saved place, that place is still the position.
    if (!project.continuar) {
        project.pagina = s.page;
        project.nficha = s.placeIndex;
    }
    if (s.finishedAll) {
        project.LugaresEnUsoIDX = 0;
        project.pagina = 1;
        project.nficha = 1;
    }
    if (m_options.email && m_emails)
        m_emails->drain();
    m_emails.reset();
    if (m_res.job)
        return; // a worker's job: every place went to its sink, there is no project to close
    auto& writer = m_res.workbook;
    const QString part = writer.currentPart();
    writer.close();
    phv::datafile::write(config, project, m_res.keywordText ? m_res.keywordText() : project.keywords);
    c.wait(1000);
    const QString logs = phv::inProgramFolder(QStringLiteral("LOGS/"));
    QDir().mkpath(logs);
    const QString stamp = logsStamp();
    copyInto(part, logs + stamp + QLatin1Char('_') + QFileInfo(part).fileName());
    copyInto(phv::datafile::pathFor(project), logs + stamp + QStringLiteral("_$phv_scrap.tmp"));
    c.wait(1000);
    if (lines.recordCount() > 0)
        m_res.view.setResultRowCount(lines.lineCount());
    m_res.view.setFirstColumnTitle(c.message(msg::Name) + QStringLiteral(" (") + QString::number(lines.lineCount()) +
                                   QLatin1Char(')'));
    m_end.outcome = outcome();
    m_end.stopReason = c.app.run.reason();
    m_end.unreachable = s.siteUnreachable;
    m_end.setAside.clear();
    for (const SetAsideSearch& item : m_setAsideThisRun)
        m_end.setAside.append(item.search);
    c.trace(QStringLiteral("FIN DE LA EJECUCIÓN: ") + runEndLine(m_end), 2);
    // A restart is no end: the run goes on at once in continue mode.
    if (m_end.outcome != RunOutcome::RestartRequested)
        m_res.view.showRunEnd(*c.app.dialogs, c.app.language, runEndText(c.app.language, m_end));
}

} // namespace phv::search
