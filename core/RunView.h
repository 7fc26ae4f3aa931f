#pragma once
// What a search run shows while it goes on. The engine is handed one view per run and calls
// it for everything it shows: the main window shows the status panel, the run controls and
// the results list; a batch run prints a line per search, page and place; a worker of a
// shared run shows nothing. Every call has a do-nothing default, so a view overrides only
// what it shows; the two questions and boxes of the run (askKeepProject, showRunEnd) default to
// the program's dialogs.
//
// Main thread only, like the run.

#include "common/PlaceRecord.h"
#include "core/RunProgress.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class LanguageTable;

namespace phv {

class UserDialogs;

// Where a run's time went beyond its prescribed waits.
struct RunCosts
{
    int scripts = 0;          // page scripts run
    double elementOpsMs = 0;  // element operations beyond their own fixed waits
    double waitOverrunMs = 0; // fixed waits beyond their length
    double pageLoadMs = 0;    // page-load waits
    double pageReadsMs = 0;   // page HTML reads
};

class RunView
{
public:
    virtual ~RunView() = default;

    // A new run while the project holds data: keep and continue it, start anew, or cancel.
    enum class KeepProject { Keep, Discard, Cancel };
    // Default: the texts KeepProjectTitle .. KeepProjectChoices of `language` as a
    // Yes/No/Cancel question (Yes keeps).
    virtual KeepProject askKeepProject(UserDialogs& dialogs, const LanguageTable& language);
    // The end of a run: `text` tells what to do next. Default: a box titled RunEndTitle.
    virtual void showRunEnd(UserDialogs& dialogs, const LanguageTable& language, const QString& text);

    // Status panel.
    virtual void setStatusLine1(const QString&) {}
    virtual void setStatusLine2(const QString&) {}
    virtual void setThreadsText(const QString&) {} // e.g. "Threads: 2"

    // Options area.
    virtual void setTotalText(const QString&) {}      // places harvested
    virtual void setCurrentLocality(const QString&) {} // current-zone label
    virtual void setDuplicateMarkVisible(bool) {}

    // Run controls. The run disables Start, Continue, the option panel, the configuration
    // window's map-site language choice and loop-localities box while it runs. The Cancel
    // button asks the run's control to stop (with status line 2 = message 18) while enabled.
    virtual void setStartEnabled(bool) {}
    virtual void setContinueEnabled(bool) {}
    virtual void setCancelEnabled(bool) {}
    virtual void setRunOptionsEnabled(bool) {}

    // Takes the e-mails, claimed-listing and description boxes into the settings.
    virtual void takeOptionsIntoSettings() {}
    // Brings every control in line with the settings and rebuilds the location summary.
    virtual void showSettings() {}

    // Results list over the run's record lines (one record line per row). The lines may hold
    // more rows than the list shows; the row count decides. A view without a list answers -1
    // and the run counts the record lines instead.
    virtual int resultRowCount() const { return -1; }
    virtual void setResultRowCount(int) {}
    // Row `row` of the record lines changed; with grow the list shows one more row.
    virtual void resultRowChanged(int, bool) {}
    virtual void setFirstColumnTitle(const QString&) {}
    // Empties the list and the record lines and puts back the column titles and widths.
    virtual void rebuildResults() {}

    // Events of the run, in order.
    virtual void searchStarted(const QString& /*keyword*/, const QString& /*placeText*/) {}
    virtual void pageStarted(int /*page*/) {}
    // At the start of the searches and after each search made: how far the run is.
    virtual void progressChanged(const RunProgress&) {}
    // A place's row has just been written into the workbook: the record exactly as written.
    virtual void rowWritten(const PlaceRecord&) {}
    virtual void placeStored(const PlaceRecord&, int /*readCount*/, int /*storedCount*/) {}
    // The site refused to turn pages too often: the run starts again in continue mode.
    virtual void runRestarting() {}
    // The site answered a search with a block (`answer` says how): the same search is made
    // again at nextTry (invalid: at once).
    virtual void searchBlocked(const QString& /*search*/, const QString& /*answer*/, const QDateTime& /*nextTry*/) {}
    // No one recognised the result page of a search after several fresh sessions: the search
    // is set aside (made again by a continued run) and the run goes on.
    virtual void searchSetAside(const QString& /*search*/, const QString& /*address*/, const QString& /*title*/) {}
    // At the end of a run that set searches aside: every one of them.
    virtual void setAsideListed(const QStringList& /*searches*/) {}
    // Searches over map views of an area: a view searched (its id "ZOOM@LAT,LNG"), what it
    // listed and first stored, whether its list ended at the site's cap and whether it was split.
    virtual void viewSearched(const QString& /*keyword*/, const QString& /*viewId*/, int /*listed*/,
                              int /*newPlaces*/, bool /*saturated*/, bool /*split*/)
    {
    }
    // At the end of a run over an area: every view searched, the places they stored and the views
    // still saturated at the deepest zoom.
    virtual void areaSearched(int /*views*/, int /*places*/, const QStringList& /*stillSaturated*/) {}
    // A search without an area whose list ended at the site's cap: the site kept back the rest.
    virtual void searchCut(const QString& /*search*/, int /*cap*/) {}
    // After the end-of-run steps: the fixed waits the run prescribed and where the rest of its
    // time went.
    virtual void runEnded(double /*prescribedWaitMs*/, const RunCosts&) {}
};

// The run controls as a run starts: the options, Start and Continue locked, Cancel open, status
// line 2 emptied.
void lockRunControls(RunView& view);
// ... and as it ends: Start and the options open again, Continue when the run can go on.
void unlockRunControls(RunView& view, bool canContinue);

} // namespace phv
