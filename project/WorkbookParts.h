#pragma once
// The workbook parts of a project folder, laid out as common/ProjectFormat.h says: finding
// the last part, and reading a part back into record lines (project opening, the
// coordinator's writer, the workers).

#include "common/ProjectFormat.h"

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

// Starting at partNumber: while the part file is missing or smaller than 10 bytes and the
// number is 2 or more, lower the number by 1. The number reached is returned even when that
// part is missing too (loading it then fails).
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
