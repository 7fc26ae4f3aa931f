#pragma once
// The on-disk layout of a project folder, the one place that defines it for the main
// program, the coordinator's writer and the export tool (and its test projects); the rest of
// project/files reads and writes it:
//
//   <folder>/tmp_0001.xlsx, tmp_0002.xlsx, ...  workbook parts, RecordsPerPart records each
//       row 0 (MarkerRow)   "[DATOS_INICIO]" in the first cell
//       row 1 (HeaderRow)   the column headers of the project's language
//       row 2 + n           the record with row number n (FirstRecordRow + n)
//   <folder>/hash.txt        the duplicate keys of the stored places (DuplicateKeys.h)
//   <folder>/$phv_scrap.tmp  the project data file (ProjectDataFile.h)
//
// The column order of a record row is PlaceRecord's (place::fieldTexts). The order a place
// goes in (row, then key, then the written position) is RowStore.h's; which parts a project
// holds is WorkbookParts.h's.

#include <QString>

namespace phv::projectformat {

constexpr int MarkerRow = 0;
constexpr int HeaderRow = 1;
constexpr int FirstRecordRow = 2;
// Records per part; the next part starts after the 500th.
constexpr int RecordsPerPart = 500;
// A part holding RecordsPerPart records is full: the next record starts the next part.
constexpr bool partIsFull(int recordsInPart)
{
    return recordsInPart >= RecordsPerPart;
}
// The records a part holding `recordsInPart` still takes.
constexpr int roomInPart(int recordsInPart)
{
    return partIsFull(recordsInPart) ? 0 : RecordsPerPart - recordsInPart;
}

// The text of the marker row's first cell.
QString startMarker();

// "tmp_" + part number padded with "0" to 4 digits + ".xlsx" (5 and more digits in full).
QString partFileName(int partNumber);
// projectFolder (a "/" added when missing) + partFileName(partNumber).
QString partPath(const QString& projectFolder, int partNumber);
// The name filter that matches every part file ("tmp_*.xlsx").
QString partFilePattern();
// A part file shorter than this holds nothing: it counts as missing.
constexpr qint64 MinimumPartSize = 10;
bool partIsPresent(const QString& path);

// "hash.txt" and "$phv_scrap.tmp".
QString keyFileName();
QString dataFileName();

// The folder with a trailing "/" (an empty folder stays empty).
QString folderWithSlash(const QString& folder);

} // namespace phv::projectformat
