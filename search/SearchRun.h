#pragma once
// The search run: every keyword line times every locality of the run becomes one map-site
// search whose result pages are harvested place by place into the project. Every position
// (keyword, locality, page, place) is kept in the project state and the data file is
// rewritten before every place, so a stopped or crashed run continues where it stopped.
//
// The run is not a thread: it runs on the main thread and keeps the window alive through
// the responsive waits. It talks to the main window only through MainWindowPort, so it also
// runs without windows (batch runs, tests).

#include "core/LocationChoices.h"
#include "common/PlaceRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace phv::email {
class EmailWorkers;
}
namespace phv::project {
class TemporaryWorkbook;
}

namespace phv::search {

class SearchContext;
class PlaceHarvester;
struct RunState;
struct RunParts;

enum class RunOutcome { Finished, Stopped, NotStarted };

// Progress a batch run prints; every member may stay empty.
struct RunObserver
{
    std::function<void(const QString& keyword, const QString& placeText)> searchStarted;
    std::function<void(int page)> pageStarted;
    std::function<void(const PlaceRecord& record, int readCount, int storedCount)> placeStored;
    // A place's row has just been written into the workbook: the record exactly as written.
    std::function<void(const PlaceRecord& record)> rowWritten;
    // After the end-of-run steps: the run's context, with the fixed waits it prescribed and
    // where the rest of its time went.
    std::function<void(const SearchContext& context)> runEnded;
};

// One search of a run that several browsers share (a worker's job): the run searches these
// localities only and keeps its project in a private folder of the worker's; the program
// folder's current project, trace file and logs are left as they are.
struct JobScope
{
    QVector<LocalityEntry> localities;
    QString projectFolder;
};

struct RunResources
{
    SearchContext& context;
    PlaceHarvester& harvester;
    project::TemporaryWorkbook& workbook;
    RecordLines& lines; // record list and the results list's record lines
    LocationChoices& locations;
    std::function<QString()> mailIgnoreList; // for the e-mail workers
    std::function<QString()> keywordText;    // the keyword box (one keyword per line)
    RunObserver observer;
    std::optional<JobScope> job;
};

class SearchRun
{
public:
    explicit SearchRun(RunResources resources);
    ~SearchRun();

    // Start a run: the keep-project question, the run itself and the end-of-run steps.
    RunOutcome start(bool continueMode);

    // The cancel handler bound to the Cancel button during a run.
    static void cancel(SearchContext& context);

private:
    bool runSearch(bool continueMode);
    bool prepareProject(bool continueMode, int& firstLocality);
    void searchLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex);
    void resumeAfterBrowserEnd();
    void renewBrowserIfEnded();
    void endOfRun();
    RunParts parts();

    RunResources m_res;
    std::unique_ptr<RunState> m_state;
    std::unique_ptr<email::EmailWorkers> m_emails;
};

} // namespace phv::search
