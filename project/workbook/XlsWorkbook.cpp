/*
 * Loads an XLS file by walking each sheet's cell records with a cursor, and saves by handing rows
 * of text to a BIFF writer. Both directions stop at the first error and leave its text with
 * setError, which a success resets to an empty string. A failed load ends with no sheets at all.
 */
#include "project/workbook/XlsWorkbook.h"

#include "project/workbook/BiffWriter.h"
#include "project/workbook/XlsReader.h"

namespace phv::workbook {

using namespace detail;

bool XlsWorkbook::load(const QString& path)
{
    clearSheets();
    QString error;
    XlsReader reader;
    if (!reader.open(path, &error)) {
        setError(error);
        return false;
    }
    for (int i = 0; i < reader.sheetCount(); ++i) {
        XlsReader::Cursor cursor;
        if (!reader.cursor(i, &cursor, &error)) {
            clearSheets();
            setError(error);
            return false;
        }
        sheets().push_back(std::make_unique<Sheet>(reader.sheetName(i), XlsMaxRows, XlsMaxCols));
        Sheet* sheet = sheets().back().get();
        int row = 0, col = 0;
        Cell cell;
        while (cursor.next(&row, &col, &cell))
            sheet->setCell(row, col, std::move(cell));
        // The cursor's loop also ends on damage, so the error text tells a broken sheet from a
        // finished one. Sheets loaded before it are dropped too.
        if (!cursor.error().isEmpty()) {
            clearSheets();
            setError(cursor.error());
            return false;
        }
    }
    setError(QString());
    return true;
}

bool XlsWorkbook::save(const QString& path)
{
    BiffWriter writer(false);
    for (const auto& sheet : sheets()) {
        const int index = writer.addSheet(sheet->name());
        if (index < 0) {
            setError(writer.error());
            return false;
        }
        for (const auto& [rowIndex, cells] : sheet->rows()) {
            std::vector<std::pair<int, QString>> texts;
            texts.reserve(cells.size());
            // The writer takes column and text pairs, so a cell's type is not passed on.
            for (const auto& [colIndex, cell] : cells)
                texts.emplace_back(colIndex, cell.text);
            if (!writer.writeRow(index, rowIndex, texts)) {
                setError(writer.error());
                return false;
            }
        }
    }
    if (!writer.finish(path)) {
        setError(writer.error());
        return false;
    }
    setError(QString());
    return true;
}

} // namespace phv::workbook
