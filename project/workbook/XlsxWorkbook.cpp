/*
 * Moves cells between XLSX files and the sheets in memory, reading through the package and sheet
 * parser and writing with libxlsxwriter. Loading replaces the current sheets and leaves none
 * behind after a failure. Saving builds the file under a temporary path and calls replaceFile only
 * when all cells were stored and the workbook closed without error.
 */
#include "project/workbook/XlsxWorkbook.h"

#include "project/workbook/WorkbookInternal.h"
#include "project/workbook/XlsxPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

namespace phv::workbook {

using namespace detail;

bool XlsxWorkbook::load(const QString& path)
{
    clearSheets();
    QString error;
    XlsxPackage package;
    if (!package.open(path, &error)) {
        setError(error);
        return false;
    }
    for (int i = 0; i < int(package.sheets().size()); ++i) {
        QString name = package.sheets()[size_t(i)].name;
        // A nameless sheet is named by its position, so the first becomes "sheet1".
        if (name.isEmpty())
            name = QStringLiteral("sheet%1").arg(i + 1);
        sheets().push_back(std::make_unique<Sheet>(name, XlsxMaxRows, XlsxMaxCols));
        Sheet* sheet = sheets().back().get();
        XlsxSheetParser parser(package, i, false);
        if (!parser.start(&error)) {
            clearSheets();
            setError(error);
            return false;
        }
        while (true) {
            // The result is held back until the rows are stored, because the last call can return
            // false and still have completed rows.
            const bool more = parser.pump();
            for (auto& row : parser.rows()) {
                for (auto& cell : row.cells)
                    sheet->setCell(row.index, cell.col, Cell{cell.type, std::move(cell.text)});
            }
            // Emptied after each chunk, so the queue holds only the rows completed by one pump()
            // and none is stored twice.
            parser.rows().clear();
            if (!more)
                break;
        }
        // Rows before the damage are already in the sheet by now, so everything is cleared to
        // avoid a partly loaded workbook.
        if (!parser.error().isEmpty()) {
            clearSheets();
            setError(parser.error() + QStringLiteral(": ") + QDir::toNativeSeparators(path));
            return false;
        }
    }
    setError(QString());
    return true;
}

static QString libraryError(lxw_error code)
{
    return QString::fromUtf8(lxw_strerror(code));
}

bool XlsxWorkbook::save(const QString& path)
{
    const QString temporary = siblingTemporaryPath(path);
    const QByteArray encoded = QFile::encodeName(temporary);
    lxw_workbook_options options{};
    // With this mode off, libxlsxwriter keeps the cells in memory until the workbook is closed and
    // puts texts in the shared string table.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(encoded.constData(), &options);
    if (!book) {
        setError(QStringLiteral("cannot create a workbook for %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    lxw_format* format = workbook_add_format(book); // a default format: text wrapping off
    QString failure;
    for (const auto& sheet : sheets()) {
        const QByteArray name = sheet->name().toUtf8();
        lxw_worksheet* target = workbook_add_worksheet(book, name.constData());
        if (!target) {
            failure = QStringLiteral("cannot add the sheet '%1'").arg(sheet->name());
            break;
        }
        for (const auto& [rowIndex, cells] : sheet->rows()) {
            for (const auto& [colIndex, cell] : cells) {
                lxw_error result = LXW_NO_ERROR;
                if (cell.type == CellType::Number) {
                    result = worksheet_write_number(target, lxw_row_t(rowIndex), lxw_col_t(colIndex),
                                                    cell.text.toDouble(), format);
                } else if (cell.type == CellType::Boolean) {
                    result = worksheet_write_boolean(target, lxw_row_t(rowIndex), lxw_col_t(colIndex),
                                                     cell.text == QLatin1String("TRUE"), format);
                } else if (!cell.text.isEmpty()) {
                    // Strings and error values both arrive here and are stored as text. A cell
                    // with empty text writes nothing, and its result stays LXW_NO_ERROR.
                    const QByteArray text = escapeForXlsx(cell.text).toUtf8();
                    result = worksheet_write_string(target, lxw_row_t(rowIndex), lxw_col_t(colIndex), text.constData(),
                                                    format);
                }
                // Only the first failure is kept, so later ones do not hide the cause.
                if (result != LXW_NO_ERROR && failure.isEmpty()) {
                    failure = QStringLiteral("cannot store row %1, column %2: %3")
                                  .arg(rowIndex)
                                  .arg(colIndex)
                                  .arg(libraryError(result));
                }
            }
        }
    }
    // Runs after a failure too, because closing is what frees the workbook. It also writes the
    // file, which is why the temporary one is removed below.
    const lxw_error closed = workbook_close(book);
    if (failure.isEmpty() && closed != LXW_NO_ERROR) {
        failure = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), libraryError(closed));
    }
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        setError(failure);
        return false;
    }
    QString error;
    if (!replaceFile(temporary, path, &error)) {
        setError(error);
        return false;
    }
    setError(QString());
    return true;
}

} // namespace phv::workbook
