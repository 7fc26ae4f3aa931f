#pragma once
// The search run: every keyword line times every locality of the run becomes one map-site
// search whose result pages are harvested place by place into the project. Every position
// (keyword, locality, page, place) is kept in the project state and the data file is
// rewritten before every place, so a stopped or crashed run continues where it stopped.
//
// The run is not a thread: it runs on the main thread and keeps the window alive through
// the responsive waits. It shows what it does only through the RunView it is handed, so it
// runs alike in the window, in batch runs and in tests.

#include "core/LocationChoices.h"
#include "core/RunControl.h"
#include "core/RunView.h"
#include "common/PlaceRecord.h"
#include "geo/MapView.h"
#include "search/KnownPlaces.h"
#include "search/SetAsideSearches.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct STRconfig;

namespace phv::email {
class EmailWorkers;
}
namespace phv::project {
class TemporaryWorkbook;
}

namespace phv::geo {
class Area;
}

namespace phv::search {

class SearchContext;
class PlaceHarvester;
struct OpenedPage;
struct RunState;
struct RunParts;

class BlockPolicy;
class ViewSearches;

// How a run ended. RestartRequested: the site refused to turn pages too often and the run
// stopped itself to start again in continue mode (SearchEngine::run does that). Blocked: the
// run's block policy ended the run on a block answer; the blocked search was not counted and
// the position names it, so a continued run makes it again. SetAside: the run went through,
// but the result page of at least one search was recognised by nothing; those searches are
// listed at the run's end and a continued run makes them again. SiteUnreachable: a page load
// of the map site reached no server (a refused connection, an unknown host, a dead proxy); the
// run ended at that search, which the position names, so a continued run makes it again.
enum class RunOutcome { Finished, Stopped, NotStarted, RestartRequested, Blocked, SetAside, SiteUnreachable };

// How a run ended, with its reason (search/RunEnd.h words it).
struct RunEnd
{
    RunOutcome outcome = RunOutcome::NotStarted;
    StopReason stopReason = StopReason::None; // who stopped a stopped run
    QString unreachable;                       // SiteUnreachable: the engine's reason and the address
    QStringList setAside;                      // SetAside: the searches this run set aside
};

class PlaceSink;

// What a job's search answers its worker: how many places its pages listed (a list cut at the
// site's cap is split into views by the worker) and the page's viewport when it was measured.
struct JobAnswer
{
    int listed = 0;
    geo::Viewport viewport;
};

// One search of a run that several browsers share (a worker's job): the run searches these
// localities only and hands its places to the worker's sink; it keeps no project of its own, so
// no project file is made and the program folder's current project, trace file and logs are
// left as they are.
struct JobScope
{
    QVector<LocalityEntry> localities;
    PlaceSink* places = nullptr;
    // A search over one map view (the rules of a view, places outside `area` not stored); none:
    // the locality's own search.
    std::optional<geo::MapView> view = {};
    const geo::Area* area = nullptr;
    // Only the viewport is measured, nothing searched: the job plans an area's start views.
    bool measureOnly = false;
    // Measures the viewport after a list cut at the cap, for its views.
    bool measureWhenCut = false;
    JobAnswer* answer = nullptr; // filled when set
};

// The options a run steers by, fixed when it starts.
struct RunOptions
{
    bool email = false;       // e-mail workers run beside the search
    bool deepRip = false;     // every place's own page is opened
    int limitPerLocality = 0; // places kept per locality when looping over zones; 0: no limit
};

// The one settings step at a run's start: a new run takes the window's options into the
// settings; then the run mode, the per-locality limit (0 outside 0..20000) and DeepRip (set
// when a field read from a place's own page is ticked) are written, and the snapshot the
// run reads afterwards is returned. Nothing rewrites these settings later in the run.
RunOptions takeRunOptions(STRconfig& config, RunView& view, bool newRun);

struct RunResources
{
    SearchContext& context;
    PlaceHarvester& harvester;
    project::TemporaryWorkbook& workbook; // the project's parts; a worker's job has none
    PlaceSink& places;                    // where each harvested place goes
    RecordLines& lines;                   // record list and the results list's record lines
    LocationChoices& locations;
    std::function<QString()> mailIgnoreList; // for the e-mail workers
    std::function<QString()> keywordText;    // the keyword box (one keyword per line)
    RunView& view;
    std::optional<JobScope> job;
    // What the run does when the site refuses a search; null: the back-off (makeBackoffPolicy).
    BlockPolicy* blockPolicy = nullptr;
    // The area of a new run (geo/Area.h, stored form); empty: none. See ViewSearches.h.
    QString areaText = {};
    // Places known with the same list entry are stored as known (a refresh's switch).
    KnownPlace knownPlace = {};
};

class SearchRun
{
public:
    explicit SearchRun(RunResources resources);
    ~SearchRun();

    // Start a run: the keep-project question, the run itself and the end-of-run steps.
    RunOutcome start(bool continueMode);
    // How the run that start() made ended, with its reason.
    const RunEnd& end() const { return m_end; }

private:
    bool runSearch(bool continueMode);
    bool prepareProject(bool continueMode, int& firstLocality);
    void searchLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex);
    // Searches over map views of an area (ViewSearches.h): set up from the project's area or the
    // run's, each keyword's views, the run's summary and a list the site cut at its cap.
    bool prepareArea(bool continueMode);
    void searchAreaViews(const QString& keyword);
    void searchViews(const QString& keyword, const LocalityEntry& locality, int localityIndex, ViewSearches& views);
    void restartPosition();
    const geo::Viewport& viewport(); // measured once per run, when first needed
    void reportCutList(const QString& keyword);
    // A keyword x locality search; one the site cut at its cap is made again over the views of
    // the locality's area when the locality has coordinates (SearchRunLocalityAreas.cpp).
    void searchKeywordLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex);
    bool listWasCut() const;
    // A shared run's job: its one view or its locality, answered to the worker (SearchRunAreas.cpp).
    void searchJob(const QString& keyword, const LocalityEntry& locality, int localityIndex);
    // The site refused the search: asks the block policy. True: make the search again.
    bool answerBlock(const OpenedPage& page);
    void setSearchAside(const QString& keyword, int localityIndex);
    QString savePageCopy(const QString& html);
    // A continued run makes the searches the project set aside again, after its own.
    void redoSetAsideSearches(const QStringList& keywordLines, const QVector<LocalityEntry>& localities);
    void writeSetAsideFile();
    void listSetAsideSearches();
    bool runGoesOn() const;
    void resumeAfterBrowserEnd();
    void resumeAfterBlock();
    void renewBrowserIfEnded();
    void endOfRun();
    RunOutcome outcome() const; // of a run whose searches are over
    // One more search of the run was made to its end: the view hears how far the run is.
    void searchMade();
    RunParts parts();
    // Rows of the results list, or the record lines where the view shows no list.
    int rowsShown() const;

    RunResources m_res;
    RunOptions m_options;
    std::unique_ptr<RunState> m_state;
    std::unique_ptr<email::EmailWorkers> m_emails;
    std::unique_ptr<BlockPolicy> m_backoff; // when the resources name no policy
    std::unique_ptr<ViewSearches> m_views;  // null: no area
    geo::Viewport m_viewport;               // 0x0 until measured
    QString m_keywordLine;                  // the keyword line being searched
    RunProgress m_progress;                 // searches made of the run's total
    QElapsedTimer m_clock;                  // since the searches began
    QVector<SetAsideSearch> m_setAsideFile;    // the project's list (setaside.json)
    QVector<SetAsideSearch> m_setAsideThisRun; // set aside by this run
    RunEnd m_end;
};

} // namespace phv::search
