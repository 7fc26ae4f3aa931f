#include "search/SearchEngine.h"

#include "common/MessageIds.h"
#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/MainWindowPort.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "browser/BrowserSession.h"
#include "geo/Area.h"
#include "project/files/DuplicateKeys.h"
#include "project/TemporaryWorkbook.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceSink.h"
#include "search/SearchContext.h"

#include <QWidget>

namespace phv::search {

SearchEngine::SearchEngine(AppContext& app) : m_app(app), m_keys(std::make_unique<DuplicateKeys>()) {}

SearchEngine::~SearchEngine()
{
    unloadBrowser();
}

browser::BrowserSession& SearchEngine::browser()
{
    if (!m_browser)
        m_browser =
            std::make_unique<browser::BrowserSession>(m_app.config, m_app.endpoints, m_app.environment, *m_app.dialogs);
    return *m_browser;
}

DuplicateKeys& SearchEngine::keys()
{
    return *m_keys;
}

bool SearchEngine::startBrowser(QWidget* browserArea, RunView* view)
{
    m_browserArea = browserArea;
    if (view)
        m_view = view;
    browser::SessionHooks hooks;
    if (m_view)
        hooks.setStatusLine1 = [this](const QString& text) { m_view->setStatusLine1(text); };
    hooks.language = &m_app.language;
    if (m_errorNotice)
        hooks.errorNoticePending = [this] { return m_errorNotice(m_app); };
    browser().setHooks(hooks);
    browser().openSession(browserArea);
    return browserReady();
}

bool SearchEngine::startHeadlessBrowser()
{
    if (!m_headlessArea)
        m_headlessArea.reset(browser::BrowserSession::makeHeadlessArea());
    m_browserArea = m_headlessArea.get();
    browser().loadLibrary();
    return browser().createBrowser(m_browserArea, true, true, browser::BrowserSession::startPageAddress()) &&
           browserReady();
}

bool SearchEngine::browserReady() const
{
    // A browser whose render process has ended answers nothing: the run needs a new one.
    return m_browser && m_browser->libraryLoaded() && m_browser->browserId() != browser::NoBrowser &&
           !m_browser->renderProcessEnded();
}

void SearchEngine::unloadBrowser()
{
    if (m_browser)
        m_browser->releaseBrowser();
    m_browser.reset();
}

RunOutcome SearchEngine::runJob(const JobScope& job, const QString& keywordLine, const FilterLists& filters,
                                RunView& view)
{
    if (!job.places)
        return RunOutcome::NotStarted; // a job keeps no project: its places need a sink
    RecordLines lines;
    LocationChoices unused; // the job names its localities
    m_app.proyecto.xlsParteNumero = 1;
    RunInputs inputs{lines, unused, filters, [keywordLine] { return keywordLine; }};
    inputs.knownPlace = m_jobKnownPlace;
    return runOnce(false, inputs, view, job);
}

RunOutcome SearchEngine::run(bool continueMode, const RunInputs& inputs, RunView& view)
{
    RunOutcome outcome = runOnce(continueMode, inputs, view, {});
    while (outcome == RunOutcome::RestartRequested) {
        if (inputs.quitRequested && inputs.quitRequested()) {
            m_lastEnd.outcome = RunOutcome::Stopped;
            return RunOutcome::Stopped;
        }
        view.runRestarting();
        m_app.run.runStarting();
        outcome = runOnce(true, inputs, view, {});
    }
    return outcome;
}

RunOutcome SearchEngine::runOnce(bool continueMode, const RunInputs& inputs, RunView& view,
                                 std::optional<JobScope> job)
{
    if (!browserReady() && !(m_browserArea ? startBrowser(m_browserArea) : startHeadlessBrowser())) {
        phv::trace::line(QStringLiteral("PLACEHARVEST_INICIAR(): no hay navegador"), 0);
        return RunOutcome::NotStarted;
    }
    const FilterLists& filters = inputs.filters;
    SearchContext context(m_app, browser(), *m_keys, filters);
    context.browserArea = m_browserArea;
    context.view = &view;
    PlaceHarvester harvester(context);
    phv::project::TemporaryWorkbook& workbook = phv::project::temporaryWorkbook(m_app);
    ProjectSink projectSink(workbook);
    PlaceSink& places = job ? *job->places : projectSink;
    RunResources resources{context,
                           harvester,
                           workbook,
                           places,
                           inputs.lines,
                           inputs.locations,
                           [&filters] { return filters.list(phv::filters::ListKind::Mail); },
                           inputs.keywordText,
                           view,
                           std::move(job),
                           m_blockPolicy,
                           inputs.areaText,
                           inputs.knownPlace};
    SearchRun run(std::move(resources));
    const RunOutcome outcome = run.start(continueMode);
    m_lastEnd = run.end();
    view.runEnded(context.prescribedWaitMs(), context.costs());
    return outcome;
}

SearchEngine& WindowSearchSteps::engineFor(AppContext& context)
{
    if (!m_engine) {
        m_engine = std::make_unique<SearchEngine>(context);
        m_engine->setErrorNoticeCheck(m_errorNotice);
    }
    return *m_engine;
}

WindowSearchSteps::WindowSearchSteps(ErrorNoticeCheck errorNotice) : m_errorNotice(std::move(errorNotice)) {}
WindowSearchSteps::~WindowSearchSteps() = default;

bool WindowSearchSteps::startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea)
{
    return engineFor(context).startBrowser(browserArea, &window);
}

void WindowSearchSteps::unloadBrowser()
{
    if (m_engine)
        m_engine->unloadBrowser();
}

bool WindowSearchSteps::programEndAsked() const
{
    return m_engine && m_engine->browser().programEndAsked();
}

void WindowSearchSteps::run(AppContext& context, MainWindowPort& window, bool continueMode,
                            const std::function<bool()>& quitRequested, const std::vector<PlaceRecord>& known)
{
    RunInputs inputs{window.recordLines(), window.locationChoices(), window.filterLists(),
                     [&window] { return window.keywordText(); }, quitRequested};
    inputs.knownPlace = knownPlaceAmong(known);
    // A bad area is refused before anything starts, with the reason geo gives.
    const QString areaInput = window.areaInput().trimmed();
    if (!areaInput.isEmpty()) {
        geo::Area area;
        QString error;
        if (!geo::Area::parse(areaInput, &area, &error)) {
            context.dialogs->inform(context.language.message(msg::AreaRefused), error, dialogs::Icon::Error);
            return;
        }
        inputs.areaText = area.text();
    }
    engineFor(context).run(continueMode, inputs, window);
}

} // namespace phv::search
