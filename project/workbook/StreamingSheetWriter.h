#pragma once
// Writes one sheet of text cells row by row into an XLSX or XLS file without keeping the
// rows in memory (for large exports). Rows must come in ascending order.
//
//     auto writer = phv::workbook::StreamingSheetWriter::create(path, "sheet1");  // type by extension
//     writer->writeRow(0, {"Name", "City"});
//     writer->writeRow(1, {"Bar", "Madrid"});
//     if (!writer->finish()) { /* writer->errorMessage() */ }
//
// Nothing appears at `path` before finish() succeeds (the file is built aside and renamed).

#include "project/workbook/Workbook.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace phv::workbook {

class StreamingSheetWriter
{
public:
    // Format from the file name (formatForFileName). nullptr only when no temporary space can
    // be had; *error then says why.
    static std::unique_ptr<StreamingSheetWriter> create(const QString& path, const QString& sheetName = "sheet1",
                                                        QString* error = nullptr);
    static std::unique_ptr<StreamingSheetWriter> create(Format format, const QString& path,
                                                        const QString& sheetName = "sheet1", QString* error = nullptr);
    virtual ~StreamingSheetWriter();

    Format format() const { return m_format; }
    int maxRows() const { return m_format == Format::Xls ? XlsMaxRows : XlsxMaxRows; }

    // Writes the texts of one row as text cells from column 0. Empty texts leave the cell
    // empty. False (errorMessage()) when the row is not after the previous one, beyond the
    // format's limits, or a text is longer than MaxCellTextLength (the other cells are still
    // written).
    bool writeRow(int row, const QStringList& cells) { return writeRow(row, cells, {}); }
    // The same, but a column whose entry in `numbers` holds a value is written as a number
    // cell with that value (its text is not stored).
    virtual bool writeRow(int row, const QStringList& cells, const std::vector<std::optional<double>>& numbers) = 0;
    // Writes the book to its path. Call once; false with errorMessage() on failure.
    virtual bool finish() = 0;

    QString errorMessage() const { return m_error; }

protected:
    StreamingSheetWriter() = default;
    Format m_format = Format::Xlsx;
    QString m_error;
};

} // namespace phv::workbook
