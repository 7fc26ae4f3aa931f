#include "project/files/RowStore.h"

namespace phv::project {

namespace {

StoreStep afterRowsSaved(const AfterRows& after)
{
    if (after.writeKeys && !after.writeKeys())
        return StoreStep::WriteKeys;
    if (after.movePosition && !after.movePosition())
        return StoreStep::MovePosition;
    return StoreStep::Done;
}

} // namespace

StoreStep storeRow(PartRowWriter& writer, const PlaceRecord& record, const AfterRows& after)
{
    if (!writer.write(record))
        return StoreStep::WriteRow;
    return afterRowsSaved(after);
}

StoreStep storeRows(PartRowWriter& writer, const QVector<PlaceRecord>& records, const AfterRows& after)
{
    for (const PlaceRecord& record : records) {
        if (!writer.write(record, false))
            return StoreStep::WriteRow;
    }
    if (!writer.close())
        return StoreStep::SaveRows;
    return afterRowsSaved(after);
}

} // namespace phv::project
