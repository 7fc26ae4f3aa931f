#pragma once
// The CSV export (function "C"): every record of the project's workbook parts as TAB
// separated, quoted fields, one line per place or per review.

#include "export_tool/ExportJob.h"

// The dialog's name, trimmed, with ".csv" appended unless its extension is exactly "csv".
QString csvOutputName(const QString& chosenName);

ExportResult runCsvExport(const ExportJob& job, ExportEnvironment& environment);

// The seven day names for the weekday header, from the first record of part 1 that has
// an hours text; "NoDay -" seven times when none has.
QStringList headerDayNames(const QString& firstPartPath);
