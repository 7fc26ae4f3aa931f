#pragma once
// The workbook parts of a project folder, laid out as ProjectFormat.h says: which parts the
// project holds, by one rule for the main program, the coordinator's writer and the export
// tool, and reading a part back into record lines.

#include "project/files/ProjectFormat.h"

#include <QString>
#include <QStringList>
#include <functional>

class RecordLines;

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

// One row of a part as a record line: each cell (trimmed when trimCells) gets TAB -> blank,
// CR LF -> CR, LF -> CR; the cells are joined by LF and the line is XML-unescaped
// ("&quot;", "&apos;", "&lt;", "&gt;", "&amp;").
QString recordLineFromCells(const QStringList& cells, bool trimCells);

// Streams the rows firstRow .. last used row of sheet 0 of a part (XLSX or XLS, recognised
// by content) as record lines: sink(row, line) for each; a sink returning false stops the
// reading. False with *error when the part cannot be opened or breaks off.
bool readPartRecordLines(const QString& path, int firstRow, bool trimCells,
                         const std::function<bool(int row, const QString& line)>& sink, QString* error = nullptr);

// Project opening: empties `lines`, then reads every record row of the part into it (record
// line + record), with the display shortening of read-back records (reviews text cut to 30
// characters + "..." when reviewsHarvested; a non-empty embed code becomes "<iframe...").
// progress(row) is called every 500th row and once after the last row. On failure `lines`
// stays as it was.
bool loadPartIntoRecords(const QString& path, RecordLines& lines, bool reviewsHarvested,
                         const std::function<void(int row)>& progress = {}, QString* error = nullptr);

} // namespace phv::project
