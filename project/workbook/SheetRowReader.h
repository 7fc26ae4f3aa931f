#pragma once
// Streaming reader of the first sheet of an XLSX or XLS file (see the notes in Workbook.h).

#include "project/workbook/Workbook.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace phv::workbook {

struct Row
{
    int index = -1;
    QStringList cells; // exactly lastCol() texts; a missing or empty cell is ""
};

class SheetRowReader
{
public:
    // Opens sheet `sheetIndex` of the file. The format is recognised from the content (a zip
    // archive is XLSX, a compound file is XLS), whatever the extension. nullptr with a clear
    // text in *error when the file is missing, not a workbook, damaged or has no such sheet.
    static std::unique_ptr<SheetRowReader> open(const QString& path, QString* error = nullptr, int sheetIndex = 0);
    virtual ~SheetRowReader();

    Format format() const { return m_format; }
    // One past the last used row / column of the sheet.
    int lastRow() const { return m_lastRow; }
    int lastCol() const { return m_lastCol; }

    // The next row, in order from row 0 to lastRow() - 1 (rows without cells come back with
    // empty texts). False at the end, or when the file breaks off (then errorMessage() is set).
    virtual bool next(Row& row) = 0;

    // Raw cell types of the row last returned by next(), same size as its cells.
    const std::vector<CellType>& types() const { return m_types; }

    QString errorMessage() const { return m_error; }

protected:
    SheetRowReader() = default;
    Format m_format = Format::Xlsx;
    int m_lastRow = 0;
    int m_lastCol = 0;
    std::vector<CellType> m_types;
    QString m_error;
};

} // namespace phv::workbook
