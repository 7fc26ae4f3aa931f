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

bool readPartRecordLines(const QString& path, int firstRow, bool trimCells,
                         const std::function<bool(int row, const QString& line)>& sink, QString* error)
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
        if (!sink(row.index, recordLineFromCells(row.cells, trimCells)))
            return true;
    }
    if (!reader->errorMessage().isEmpty()) {
        if (error)
            *error = reader->errorMessage();
        return false;
    }
    return true;
}

bool loadPartIntoRecords(const QString& path, RecordLines& lines, bool reviewsHarvested,
                         const std::function<void(int row)>& progress, QString* error)
{
    RecordLines loaded;
    int lastRow = FirstRecordRow;
    const bool ok = readPartRecordLines(
        path, FirstRecordRow, true,
        [&](int row, const QString& line) {
            if (progress && row % 500 == 0)
                progress(row);
            lastRow = row;
            const int number = loaded.lineCount();
            loaded.setLine(number, line);
            loaded.parseLine(number);
            PlaceRecord& record = loaded.records.back();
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
