#pragma once
// The search engine as the program uses it: it owns the browser session and the project's
// duplicate keys, and runs searches over the record list, the locality choices and the
// ignore lists it is given. install() plugs it into the program's start-up, run and
// shut-down steps.

#include "core/ProgramParts.h"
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

class SearchEngine
{
public:
    explicit SearchEngine(AppContext& app);
    ~SearchEngine();

    // The browser inside the main window's browser area (the news page is shown); the session
    // shows its progress through statusLine1 (kept for later starts).
    bool startBrowser(QWidget* browserArea, std::function<void(const QString&)> statusLine1 = {});
    // A browser in an area that is never shown, for runs without windows.
    bool startHeadlessBrowser();
    void unloadBrowser();
    bool browserReady() const;

    RunOutcome run(bool continueMode, RecordLines& lines, LocationChoices& locations, const FilterLists& filters,
                   std::function<QString()> keywordText, RunObserver observer = {},
                   std::optional<JobScope> job = {});

    // One job of a run shared by several browsers: the keyword line searched in the job's
    // localities, into a new project in the job's folder (see JobScope).
    RunOutcome runJob(const JobScope& job, const QString& keywordLine, const FilterLists& filters,
                      RunObserver observer = {});

    browser::BrowserSession& browser();
    DuplicateKeys& keys();

private:
    AppContext& m_app;
    std::unique_ptr<browser::BrowserSession> m_browser;
    std::unique_ptr<DuplicateKeys> m_keys;
    std::unique_ptr<QWidget> m_headlessArea;
    QWidget* m_browserArea = nullptr;
    std::function<void(const QString&)> m_statusLine1;
};

// Start, Continue and the browser steps of the windowed program with the window's own
// browser. The engine is made for the program's context at the first call.
class WindowSearchSteps final : public phv::SearchSteps
{
public:
    WindowSearchSteps();
    ~WindowSearchSteps() override;
    bool startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea) override;
    void unloadBrowser() override;
    void run(AppContext& context, MainWindowPort& window, bool continueMode) override;

private:
    SearchEngine& engineFor(AppContext& context);
    std::unique_ptr<SearchEngine> m_engine;
};

} // namespace phv::search
