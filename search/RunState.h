#pragma once
// The counters and marks of a search run, shared by its parts: the lifecycle
// (SearchRun.cpp), the result pages (ResultPages.cpp) and the place store (PlaceStore.cpp).
// Each part takes this state and the run's resources as arguments; none reaches into another.

#include "search/BlockCheck.h"
#include "search/LocalityDrift.h"
#include "search/RunLocators.h"

#include <QString>

namespace phv::email {
class EmailWorkers;
}

namespace phv::geo {
class Area;
}

namespace phv::search {

struct RunResources;

struct RunState
{
    bool continueFlag = false;  // C
    bool resumePending = false; // the search a continued run resumes has not begun yet
    bool stopped = false;
    // Places kept per locality when looping over zones (0: no limit), from the options the
    // run took at its start.
    int limitPerLocality = 0;
    int keywordIndex = 0;
    bool finishedAll = false; // every keyword line was searched to its end
    // search context
    QString keyword, placeText;
    bool urlFlag = false;
    bool linkMode = false;
    QString itemLocator = run::ItemArticle;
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
    // Searches of this run that gave up turning a result page since a page last turned; the
    // fifth stops the run and asks for a restart in continue mode.
    int pageFailures = 0;
    bool restartRequested = false;
    // Block answers of the search in progress, and the fresh sessions its result page was
    // recognised by nothing (judge() read that page, with a copy of its HTML, before renewing).
    int blockAttempts = 0;
    int freshSessions = 0;
    OpenedPage unrecognisedPage;
    QString unrecognisedHtml;
    // The block policy ended the run: the blocked search is the position.
    bool endedByBlock = false;
    // A load of the map site reached no server: the engine's reason and the address. The run
    // ends at that search, which stays the position.
    QString siteUnreachable;
    // The site's block answer met inside the search (a page turn, a place opening): the search
    // leaves and is made again from that page and place (no block: none met).
    OpenedPage midSearchBlock;
    int blockedPage = 0, blockedPlace = 0;
    // A search over one map view of an area (empty: a keyword x locality search): its address
    // and label. A view's list is read to its end: it often starts with its parent's places, so
    // neither duplicates in a row nor drift end it; places outside `area` are not stored.
    QString viewAddress, viewLabel;
    const geo::Area* area = nullptr;
    // The places the search's pages listed, to tell a list the site cut at its cap.
    int listed = 0;
};

// What a part of the run works on: the run's resources, its state and its e-mail workers
// (null while "Get emails" is off).
struct RunParts
{
    RunResources& res;
    RunState& state;
    email::EmailWorkers* emails = nullptr;
};

} // namespace phv::search
