#pragma once
// What one export run gets from the command line and the data file, and what it reports.

#include <QString>
#include <QStringList>
#include <functional>

class ExportLog;
class LanguageTable;

struct ExportJob
{
    QString projectFolder; // ends with "/"
    int partCount = 0;
    bool hoursInOneColumn = false;
    bool reviewsInOneCell = false;
    bool plain = false; // PLANO=1: plain cells, numbers, comma separated CSV
    bool extraColumns = false; // COLUMNASEXTRA=1: place id and status after the 24 columns
    QString chosenName; // the name from the dialog or SALIDA, before the naming rules
};

struct ExportEnvironment
{
    ExportLog* log = nullptr;
    const LanguageTable* language = nullptr;
    // One progress line on the console (the caller adds the line end).
    std::function<void(const QString&)> printLine;
    // Share of free physical memory (0..1); the spreadsheet export splits below 2 %.
    std::function<double()> freeMemoryShare;
};

struct ExportResult
{
    bool success = false;
    QString message;          // the success or failure text of the final box
    QStringList writtenFiles; // every output file written
    QStringList skippedParts; // parts that could not be read (wholly or from some row on)
    long long recordsRead = 0;
    long long rowsWritten = 0; // data rows or record lines, header not counted
};
