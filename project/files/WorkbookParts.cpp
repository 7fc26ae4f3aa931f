#include "project/files/WorkbookParts.h"

#include "common/PlaceRecord.h"
#include "project/workbook/SheetRowReader.h"

#include <algorithm>

namespace phv::project {

int lastPresentPart(const QString& projectFolder, int announcedLast)
{
    if (projectFolder.isEmpty())
        return 0; // no folder, no parts (not the ones in the working folder)
    int part = announcedLast;
    while (part >= 1 && !projectformat::partIsPresent(partPath(projectFolder, part)))
        --part;
    return std::max(part, 0);
}

int findLastPartNumber(const QString& projectFolder, int partNumber)
{
    if (partNumber < 1)
        return partNumber;
    return std::max(lastPresentPart(projectFolder, partNumber), 1);
}

QString recordLineFromCells(const QStringList& cells, bool trimCells)
{
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        if (i)
            line += QLatin1Char('\n');
        line += place::normaliseCell(trimCells ? cells[i].trimmed() : cells[i]);
    }
    return place::xmlUnescape(line);
}

QString identityCell(const PlaceRecord& record, int column)
{
    if (column == PlaceIdColumn)
        return record.placeId;
    if (column == BusinessStatusColumn)
        return record.businessStatus;
    return {};
}

void setIdentityFromCells(PlaceRecord& record, const QStringList& cells)
{
    record.placeId = cells.value(PlaceIdColumn).trimmed();
    record.businessStatus = cells.value(BusinessStatusColumn).trimmed();
}

bool readPartRows(const QString& path, int firstRow, const std::function<bool(int row, const QStringList& cells)>& sink,
                  QString* error)
{
    QString openError;
    auto reader = workbook::SheetRowReader::open(path, &openError);
    if (!reader) {
        if (error)
            *error = openError;
        return false;
    }
    workbook::Row row;
    while (reader->next(row)) {
        if (row.index < firstRow)
            continue;
        if (!sink(row.index, row.cells))
            return true;
    }
    if (!reader->errorMessage().isEmpty()) {
        if (error)
            *error = reader->errorMessage();
        return false;
    }
    return true;
}

bool readPartRecordLines(const QString& path, int firstRow, bool trimCells,
                         const std::function<bool(int row, const QString& line)>& sink, QString* error)
{
    return readPartRows(
        path, firstRow,
        [&](int row, const QStringList& cells) {
            // The record line is the 24 columns' alone.
            return sink(
                row, recordLineFromCells(cells.size() > place::ColumnCount ? cells.mid(0, place::ColumnCount) : cells,
                                         trimCells));
        },
        error);
}

bool loadPartIntoRecords(const QString& path, RecordLines& lines, bool reviewsHarvested,
                         const std::function<void(int row)>& progress, QString* error)
{
    RecordLines loaded;
    int lastRow = FirstRecordRow;
    const bool ok = readPartRows(
        path, FirstRecordRow,
        [&](int row, const QStringList& cells) {
            if (progress && row % 500 == 0)
                progress(row);
            lastRow = row;
            const int number = loaded.lineCount();
            loaded.setLine(number, recordLineFromCells(cells.mid(0, place::ColumnCount), true));
            loaded.parseLine(number);
            PlaceRecord& record = loaded.records.back();
            setIdentityFromCells(record, cells);
            place::shortenForDisplay(record, reviewsHarvested, true);
            loaded.lines[number] = place::buildRecordLine(record);
            return true;
        },
        error);
    if (!ok)
        return false;
    if (progress)
        progress(lastRow);
    lines = std::move(loaded);
    return true;
}

} // namespace phv::project
