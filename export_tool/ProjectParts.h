#pragma once
// The reading of one workbook part row by row, with the export's log, and the final text of
// an export that skipped parts. Which parts a project holds is project/files/WorkbookParts.h's.

#include "project/workbook/SheetRowReader.h"

#include <QString>
#include <QStringList>
#include <memory>

class ExportLog;
class LanguageTable;

namespace exportparts {

// The final text of a successful export: `successText`, and when parts were skipped, those
// parts and that the output holds the records of the other parts.
QString successMessage(const QString& successText, const QStringList& skippedParts, const LanguageTable& language);

} // namespace exportparts

// One part opened for reading, with the logging both exports share.
class PartReader
{
public:
    // Opens the part, logging the steps and the result; nullptr on failure (the reason is
    // logged at level 2 and returned in *error).
    static std::unique_ptr<PartReader> open(const QString& path, ExportLog& log, QString* error);
    // Part `partNumber` of the project folder; one that cannot be opened is added to `skipped`.
    static std::unique_ptr<PartReader> openPart(const QString& folder, int partNumber, ExportLog& log,
                                                QStringList& skipped);

    int lastRow() const { return m_reader->lastRow(); }
    int lastCol() const { return m_reader->lastCol(); }
    const QString& path() const { return m_path; }

    // The next row's cells, every non-text cell (a number, a boolean, an error value) as
    // "". `nonTextColumns` gets the columns where that happened. False at the end of the
    // sheet or when the file breaks off (then brokenOff() is true).
    bool next(int& rowIndex, QStringList& cells, QVector<int>* nonTextColumns);
    bool brokenOff() const { return !m_reader->errorMessage().isEmpty(); }
    // After the last row: when the file broke off, logs where and adds the part to `skipped`.
    void reportBreak(ExportLog& log, int lastRowIndex, QStringList& skipped) const;
    // Logs that a sheet with records has fewer than the 24 columns (the rest export empty).
    void warnAboutMissingColumns(ExportLog& log) const;
    QString errorMessage() const { return m_reader->errorMessage(); }

private:
    PartReader() = default;
    static std::unique_ptr<PartReader> openSheet(const QString& path, ExportLog& log, QString* error);
    std::unique_ptr<phv::workbook::SheetRowReader> m_reader;
    QString m_path;
    phv::workbook::Row m_row;
};
