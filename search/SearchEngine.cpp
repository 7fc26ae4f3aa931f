#include "search/SearchEngine.h"

#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/MainWindowPort.h"
#include "core/ProgramState.h"
#include "core/RunEntry.h"
#include "core/Trace.h"
#include "browser/BrowserSession.h"
#include "common/DuplicateKeys.h"
#include "project/TemporaryWorkbook.h"
#include "search/PlaceHarvester.h"
#include "search/SearchContext.h"
#include "update/StartupSteps.h"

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
        m_browser = std::make_unique<browser::BrowserSession>(m_app.config, m_app.endpoints);
    return *m_browser;
}

DuplicateKeys& SearchEngine::keys()
{
    return *m_keys;
}

bool SearchEngine::startBrowser(QWidget* browserArea, std::function<void(const QString&)> statusLine1)
{
    m_browserArea = browserArea;
    if (statusLine1)
        m_statusLine1 = std::move(statusLine1);
    browser::SessionHooks hooks;
    hooks.setStatusLine1 = m_statusLine1;
    hooks.errorNoticePending = [this] { return phv::update::errorNoticePending(m_app, phv::state::useWget()); };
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
    const QString result =
        browser().pbCEFSharp_Init(m_browserArea, true, true, browser::BrowserSession::startPageAddress());
    return result == QLatin1String("OK") && browserReady();
}

bool SearchEngine::browserReady() const
{
    // A browser whose render process has ended answers nothing: the run needs a new one.
    return m_browser && m_browser->libraryLoaded() && m_browser->handle() != 0 && !m_browser->renderProcessEnded();
}

void SearchEngine::unloadBrowser()
{
    if (m_browser)
        m_browser->releaseBrowser();
    m_browser.reset();
}

RunOutcome SearchEngine::runJob(const JobScope& job, const QString& keywordLine, const FilterLists& filters,
                                RunObserver observer)
{
    RecordLines lines;
    LocationChoices unused; // the job names its localities
    m_app.proyecto.xlsParteNumero = 1;
    return run(
        false, lines, unused, filters, [keywordLine] { return keywordLine; }, std::move(observer), job);
}

RunOutcome SearchEngine::run(bool continueMode, RecordLines& lines, LocationChoices& locations,
                             const FilterLists& filters, std::function<QString()> keywordText, RunObserver observer,
                             std::optional<JobScope> job)
{
    if (!browserReady() && !(m_browserArea ? startBrowser(m_browserArea) : startHeadlessBrowser())) {
        phv::trace::line(QStringLiteral("PLACEHARVEST_INICIAR(): no hay navegador"), 0);
        return RunOutcome::NotStarted;
    }
    SearchContext context(m_app, browser(), *m_keys, filters);
    context.browserArea = m_browserArea;
    PlaceHarvester harvester(context);
    RunResources resources{context,
                           harvester,
                           phv::project::temporaryWorkbook(),
                           lines,
                           locations,
                           [&filters] { return filters.list(phv::filters::ListKind::Mail); },
                           std::move(keywordText),
                           std::move(observer),
                           std::move(job)};
    auto ended = resources.observer.runEnded;
    SearchRun run(std::move(resources));
    const RunOutcome outcome = run.start(continueMode);
    if (ended)
        ended(context);
    return outcome;
}

SearchEngine& WindowSearchSteps::engineFor(AppContext& context)
{
    if (!m_engine)
        m_engine = std::make_unique<SearchEngine>(context);
    return *m_engine;
}

WindowSearchSteps::WindowSearchSteps() = default;
WindowSearchSteps::~WindowSearchSteps() = default;

bool WindowSearchSteps::startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea)
{
    return engineFor(context).startBrowser(browserArea,
                                           [&window](const QString& text) { window.setStatusLine1(text); });
}

void WindowSearchSteps::unloadBrowser()
{
    if (m_engine)
        m_engine->unloadBrowser();
}

void WindowSearchSteps::run(AppContext& context, MainWindowPort& window, bool continueMode)
{
    engineFor(context).run(continueMode, window.recordLines(), window.locationChoices(), window.filterLists(),
                           [&window] { return window.keywordText(); });
}

} // namespace phv::search
