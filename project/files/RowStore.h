#pragma once
// The order every place goes into a project, for the single-browser run and the
// coordinator's writer alike: its row is saved in the workbook part first, then its duplicate
// key reaches "hash.txt", and only then does the written position move past it. A stop
// between two steps leaves a saved row without its key or position, which the next pass
// counts (queue/ProjectWriter) or the end of the run discards; never a key or a position
// without its row.

#include "common/PlaceRecord.h"

#include <QVector>

#include <functional>

namespace phv::project {

// What the order needs of a workbook writer (project/'s TemporaryWorkbook is the program's).
class PartRowWriter
{
public:
    virtual ~PartRowWriter() = default;
    // The record into the open part's next free row; saved unless `save` is false.
    virtual bool write(const PlaceRecord& record, bool save = true) = 0;
    // Saves and releases the part.
    virtual bool close() = 0;
};

// The steps after the rows are saved, each only when the one before succeeded.
struct AfterRows
{
    std::function<bool()> writeKeys;    // the rows' keys into the project's "hash.txt"
    std::function<bool()> movePosition; // the written position past the rows
};

// The step that failed, or Done.
enum class StoreStep { Done, WriteRow, SaveRows, WriteKeys, MovePosition };

// One place: its row below the open part's last row, the part saved and left open.
StoreStep storeRow(PartRowWriter& writer, const PlaceRecord& record, const AfterRows& after);

// A batch: the rows below the open part's last row, the part saved once by closing the book.
StoreStep storeRows(PartRowWriter& writer, const QVector<PlaceRecord>& records, const AfterRows& after);

} // namespace phv::project
