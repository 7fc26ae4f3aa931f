/*
 * Hands both steps to one workbook held by reference, which must outlive the sink; `after` passes
 * through unchanged.
 */
#include "search/PlaceSink.h"

#include "project/TemporaryWorkbook.h"

namespace phv::search {

project::StoreStep ProjectSink::placeStored(const PlaceRecord& record, const project::AfterRows& after)
{
    return project::storeRow(m_workbook, record, after);
}

void ProjectSink::placeComplete(const PlaceRecord& record)
{
    m_workbook.rewrite(record);
}

} // namespace phv::search
