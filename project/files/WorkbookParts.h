#pragma once
// The workbook parts of a project folder, laid out as ProjectFormat.h says: which parts the
// project holds, by one rule for the main program, the coordinator's writer and the export
// tool, and reading a part back into record lines.

#include "project/files/ProjectFormat.h"

#include <QString>
#include <QStringList>
#include <functional>

class RecordLines;
struct PlaceRecord;

namespace phv::project {

// The layout's names, as project/ has always offered them.
using projectformat::FirstRecordRow;
using projectformat::partFileName;
using projectformat::partPath;
using projectformat::RecordsPerPart;

// The parts a project holds are 1 .. lastPresentPart(): from `announcedLast` (the data file's
// xlsParteNumero) down, the first part that is present (projectformat::partIsPresent: a
// missing part and one under 10 bytes are passed over); 0 when none is. A missing part below
// it still counts: its records are lost, and a reader that goes through every part says so.
int lastPresentPart(const QString& projectFolder, int announcedLast);

// The part a project goes on in: lastPresentPart(), or part 1 when none is present (loading
// it then fails, or a run makes it). A number below 1 is returned as it is.
int findLastPartNumber(const QString& projectFolder, int partNumber);

// Beside the 24 columns of a record row: the site's place id and the place's status. A part
// written before has neither: they read as empty. Readers of the 24 columns pass over them.
constexpr int PlaceIdColumn = 24;
constexpr int BusinessStatusColumn = 25;
// The record's two cells after the 24 as they are written (an empty one is not written).
QString identityCell(const PlaceRecord& record, int column);
// Sets the place id and the status from a row's cells (trimmed; missing cells: empty).
void setIdentityFromCells(PlaceRecord& record, const QStringList& cells);

// One row of a part as a record line: each cell (trimmed when trimCells) gets TAB -> blank,
// CR LF -> CR, LF -> CR; the cells are joined by LF and the line is XML-unescaped
// ("&quot;", "&apos;", "&lt;", "&gt;", "&amp;").
QString recordLineFromCells(const QStringList& cells, bool trimCells);

// Streams the rows firstRow .. last used row of sheet 0 of a part (XLSX or XLS, recognised
// by content) as they are: sink(row, cells) for each; a sink returning false stops the
// reading. False with *error when the part cannot be opened or breaks off.
bool readPartRows(const QString& path, int firstRow, const std::function<bool(int row, const QStringList& cells)>& sink,
                  QString* error = nullptr);
// The same rows as record lines of the 24 columns: sink(row, line) for each.
bool readPartRecordLines(const QString& path, int firstRow, bool trimCells,
                         const std::function<bool(int row, const QString& line)>& sink, QString* error = nullptr);

// Project opening: empties `lines`, then reads every record row of the part into it (record
// line + record, the record with its place id and status), with the display shortening of
// read-back records (reviews text cut to 30 characters + "..." when reviewsHarvested; a
// non-empty embed code becomes "<iframe..."). progress(row) is called every 500th row and
// once after the last row. On failure `lines` stays as it was.
bool loadPartIntoRecords(const QString& path, RecordLines& lines, bool reviewsHarvested,
                         const std::function<void(int row)>& progress = {}, QString* error = nullptr);

} // namespace phv::project
