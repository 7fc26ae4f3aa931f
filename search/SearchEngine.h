#pragma once
// The search engine as the program uses it: it owns the browser session and the project's
// duplicate keys, and runs searches over the record list, the locality choices and the
// ignore lists it is given. install() plugs it into the program's start-up, run and
// shut-down steps.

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

    // The browser inside the main window's browser area (the news page is shown).
    bool startBrowser(QWidget* browserArea);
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
};

// Registers the engine with the program: the browser start-up and shut-down steps and the
// run entry behind Start and Continue. The engine is made for the program's context at the
// first of these calls and lives until the program ends.
void install();

// Start and Continue of the main window with the window's own browser.
void runInWindow(AppContext& app, bool continueMode);

} // namespace phv::search
