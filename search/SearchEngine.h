#pragma once
// The search engine as the program uses it: it owns the browser session and the project's
// duplicate keys, and runs searches over the inputs its caller owns (keywords, record lines,
// location choices, ignore lists), showing them through the caller's RunView. The window,
// batch runs and the workers of a shared run all call it this way.

#include "core/ProgramParts.h"
#include "search/KnownPlaces.h"
#include "search/SearchRun.h"

#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class DuplicateKeys;
class FilterLists;
class QWidget;

namespace phv::browser {
class BrowserSession;
}

namespace phv::search {

// What a run works on, handed in by its owner (the main window, a batch run).
struct RunInputs
{
    RecordLines& lines; // record list and the results list's record lines
    LocationChoices& locations;
    const FilterLists& filters;
    std::function<QString()> keywordText; // one keyword per line, read at the start and the end
    // Asked before the run starts again after the site stopped it: a closing program does not.
    std::function<bool()> quitRequested = {};
    // The stored form of the area the run searches over map views (geo/Area.h); empty: the
    // keyword x locality searches. A continued project keeps the area it was started with.
    QString areaText = {};
    // A refresh that passes over places it knows (KnownPlaces.h); empty: every place is opened.
    KnownPlace knownPlace = {};
};

// Whether the maker's error notice is pending (the news page then opens in its "-error" form).
// The program wires the update check in; empty: no notice.
using ErrorNoticeCheck = std::function<bool(AppContext&)>;

class SearchEngine
{
public:
    explicit SearchEngine(AppContext& app);
    ~SearchEngine();

    // The browser inside the main window's browser area (the news page is shown); the session
    // shows its progress on the view's status line 1 (kept for later starts).
    bool startBrowser(QWidget* browserArea, RunView* view = nullptr);
    // A browser in an area that is never shown, for runs without windows.
    bool startHeadlessBrowser();
    void unloadBrowser();
    bool browserReady() const;

    // Start (continueMode off) or Continue. A run the site stopped with too many refused page
    // turns starts again in continue mode here, until it ends, is stopped or the program
    // closes; RestartRequested is never returned.
    RunOutcome run(bool continueMode, const RunInputs& inputs, RunView& view);

    // One job of a run shared by several browsers: the keyword line searched in the job's
    // localities, its places handed to the job's sink (see JobScope); the engine's duplicate keys
    // are the caller's to set beforehand. The worker decides what a RestartRequested job does.
    RunOutcome runJob(const JobScope& job, const QString& keywordLine, const FilterLists& filters, RunView& view);
    // How the last run or job ended, with its reason.
    const RunEnd& lastEnd() const { return m_lastEnd; }

    browser::BrowserSession& browser();
    DuplicateKeys& keys();

    // What later runs and jobs do when the site refuses a search (the caller keeps it alive);
    // null, the default, backs off (makeBackoffPolicy).
    void setBlockPolicy(BlockPolicy* policy) { m_blockPolicy = policy; }
    BlockPolicy* blockPolicy() const { return m_blockPolicy; }

    // The places later jobs pass over (a shared refresh's); empty, the default: every place is opened.
    void setJobKnownPlace(KnownPlace knownPlace) { m_jobKnownPlace = std::move(knownPlace); }

    // Asked whenever a browser session opens its news page.
    void setErrorNoticeCheck(ErrorNoticeCheck check) { m_errorNotice = std::move(check); }

private:
    RunOutcome runOnce(bool continueMode, const RunInputs& inputs, RunView& view, std::optional<JobScope> job);

    AppContext& m_app;
    std::unique_ptr<browser::BrowserSession> m_browser;
    std::unique_ptr<DuplicateKeys> m_keys;
    std::unique_ptr<QWidget> m_headlessArea;
    QWidget* m_browserArea = nullptr;
    RunView* m_view = nullptr;
    BlockPolicy* m_blockPolicy = nullptr;
    KnownPlace m_jobKnownPlace;
    ErrorNoticeCheck m_errorNotice;
    RunEnd m_lastEnd;
};

// Start, Continue and the browser steps of the windowed program with the window's own
// browser. The engine is made for the program's context at the first call.
class WindowSearchSteps final : public phv::SearchSteps
{
public:
    explicit WindowSearchSteps(ErrorNoticeCheck errorNotice = {});
    ~WindowSearchSteps() override;
    bool startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea) override;
    void unloadBrowser() override;
    bool programEndAsked() const override;
    void run(AppContext& context, MainWindowPort& window, bool continueMode, const std::function<bool()>& quitRequested,
             const std::vector<PlaceRecord>& known) override;
    bool lastRunFinished() const override
    {
        return m_engine && m_engine->lastEnd().outcome == RunOutcome::Finished;
    }

private:
    SearchEngine& engineFor(AppContext& context);
    ErrorNoticeCheck m_errorNotice;
    std::unique_ptr<SearchEngine> m_engine;
};

} // namespace phv::search
