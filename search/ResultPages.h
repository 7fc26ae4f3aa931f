#pragma once
// The result pages of one search: judging the first page, loading each page's whole list,
// walking its places (each one read and then kept or rejected by the place store), bringing
// the list back after every place and turning to the next page.

#include "search/RunState.h"

#include <QString>
#include <QStringList>

namespace phv::search {

class SearchContext;
class PlaceStore;

class ResultPages
{
public:
    explicit ResultPages(const RunParts& parts);

    // Whether the page the search opened is a usable result page (a list, a single place
    // or the site's "no results"); picks the item locator (article or link form) on the way.
    bool judge();
    // Harvests every page of the search from the current one on.
    void harvest();

private:
    // How returnToList() begins and what it may do when no back button shows.
    enum class ListReturn { AfterPlace, BeforePageTurn };

    bool slow() const { return !s.urlFlag; }
    // Duplicates in a row end a search, but not a map view's (see RunState::viewAddress).
    bool tooManyDuplicates() const;
    // The browser's render process has ended: nothing on the page can be read any more.
    bool browserGone() const;
    void slowWait(double ms);
    int countList();
    QString listClass();
    void loadWholeList();
    void reloadList();
    bool noResults();
    bool rangeShown();
    bool placeLoop(int i);
    bool waitForPlace(const QString& resultXPath);
    void handlePlace(PlaceStore& store, int i, const QString& resultXPath);
    // A refresh's known place with the same list entry is stored as known, not opened.
    bool storeKnown(PlaceStore& store, int i);
    void bringListBackAfterStore(int i);
    void bringListBack(int i);
    void returnToList(ListReturn when);
    void waitForListClass();
    void turnPage();
    QStringList titles();
    // The page shows the site's block answer: the search ends here, to be made again from
    // `page` and `place` (ResultPages leaves the rest to the run).
    bool blockShown(int page, int place);

    RunParts m_parts;
    SearchContext& c;
    RunState& s;
};

} // namespace phv::search
