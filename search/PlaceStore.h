#pragma once
// The place store of a run: one place of the result list read into a new record, then
// stored (workbook row, e-mail queue, counters, the next workbook part after a full one) or
// discarded with its row and pending key. The result pages decide when; the store never
// touches the list.

#include "search/PlaceHarvester.h"
#include "search/RunState.h"

#include <QString>

struct PlaceRecord;
struct RecordLines;

namespace phv {
class RunView;
}

namespace phv::search {

class SearchContext;

// Shows `record` in line `row` of the results list (grow: the row is new).
void showRow(RecordLines& lines, RunView& view, int row, const PlaceRecord& record, bool grow);

class PlaceStore
{
public:
    explicit PlaceStore(const RunParts& parts);

    // Reads place i (its result item `resultXPath`) into a new record at the end of the
    // record list; `row` receives the record's row. A harvested place also gets its
    // coordinates and, when asked for, its reviews. Returns the harvester's result.
    HarvestResult read(int i, const QString& resultXPath, int& row);
    // The place read at `row` is kept: queued for its e-mail, written to the workbook,
    // counted and shown; a full part is closed and the next one started.
    void keep(int i, int row);
    // Place i stored as `known` without opening it (a refresh's known place): kept as a read
    // place is. A place this run stored already adds nothing.
    bool keepKnown(int i, const PlaceRecord& known);
    // The place read at `row` was not harvested (duplicate or failed): it leaves the lists.
    void reject(int row, HarvestResult result);
    // The record at the end of the list leaves the record list, the results list from
    // `row` on and the pending keys.
    void dropLastRecord(int row);
    // The site refused to show the place: its record goes and no counter moves for it.
    void forget(int row);

private:
    bool driftEndsSearch(const PlaceRecord& record);
    // The run has an area and the place's coordinates lie outside it.
    bool outsideArea(const PlaceRecord& record) const;
    void startNextPart();

    RunParts m_parts;
    SearchContext& c;
    RunState& s;
};

} // namespace phv::search
