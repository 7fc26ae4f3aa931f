#pragma once
// The spreadsheet export (function "X"): every record of the project's workbook parts into
// one XLSX or XLS book (sheet "sheet1", all cells text), split into numbered books when it
// grows too large or free memory runs low.

#include "export_tool/ExportJob.h"

#include "project/workbook/Workbook.h"

struct SpreadsheetName
{
    QString base;
    QString type; // ".xlsx" or ".xls"
    phv::workbook::Format format() const
    {
        return type == QLatin1String(".xls") ? phv::workbook::Format::Xls : phv::workbook::Format::Xlsx;
    }
};

// ".xlsx" or ".xls" (exact letters) at the end is the type and leaves the base; any other
// name is the base of an XLSX book.
SpreadsheetName spreadsheetOutputName(const QString& chosenName);

// base + "_" + 3-digit number + type.
QString numberedBookName(const SpreadsheetName& name, int number);

struct SpreadsheetLimits
{
    int maxDataRows = 150000;      // split once a book holds more data rows
    int minRowsBeforeSplit = 1000; // no split of a book holding fewer
    double minFreeMemoryShare = 0.02;
    int memoryCheckInterval = 64; // records between two looks at free memory
    // An XLS sheet holds 65536 rows: a record whose rows would not fit starts the next book.
    int xlsMaxDataRows = phv::workbook::XlsMaxRows - 1;
};

ExportResult runSpreadsheetExport(const ExportJob& job, ExportEnvironment& environment,
                                  const SpreadsheetLimits& limits = SpreadsheetLimits());
