#pragma once
// Where the engine's places go once harvested. A single-browser run stores each into its
// project (ProjectSink: the temporary workbook, in the order of project/files/RowStore.h); a worker of
// a shared run sends each to the job queue.

#include "project/files/RowStore.h"

struct PlaceRecord;

namespace phv::project {
class TemporaryWorkbook;
}

namespace phv::search {

class PlaceSink
{
public:
    virtual ~PlaceSink() = default;
    // A harvested place is stored; `after` are its key and position steps, run in that order
    // only once the place is in. Answers the step that failed (WriteRow: the place is not in).
    virtual project::StoreStep placeStored(const PlaceRecord& record, const project::AfterRows& after) = 0;
    // With "Get emails": a stored place's e-mail is known, or its harvest ended without one;
    // the place is complete as it stands now.
    virtual void placeComplete(const PlaceRecord& record) = 0;
};

// The single-browser run's sink: the row below the open part's last row, rewritten when the
// place's e-mail arrives.
class ProjectSink final : public PlaceSink
{
public:
    explicit ProjectSink(project::TemporaryWorkbook& workbook) : m_workbook(workbook) {}
    project::StoreStep placeStored(const PlaceRecord& record, const project::AfterRows& after) override;
    void placeComplete(const PlaceRecord& record) override;

private:
    project::TemporaryWorkbook& m_workbook;
};

} // namespace phv::search
