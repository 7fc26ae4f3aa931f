/*
 * Two row-by-row writers stand behind one interface: XLSX rows go through libxlsxwriter, XLS rows
 * through BiffWriter. The create functions choose one by format and hand it out only after its
 * start() has succeeded. Each row passes checkRow before its cells are written, and a text that is
 * too long costs only its own cell, though the call then returns false. finish() comes once, after
 * the last row, and puts the book at its path.
 */
#include "project/workbook/StreamingSheetWriter.h"

#include "project/workbook/BiffWriter.h"
#include "project/workbook/WorkbookInternal.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace phv::workbook {

using namespace detail;

namespace {

// With `previous` at -1 before the first row, row 0 passes and a negative row fails the first
// test. The column test counts trailing empty texts too: 257 entries fail for XLS even when the
// last one is "".
bool checkRow(int row, int previous, int maxRows, const QStringList& cells, int maxCols, QString* error)
{
    if (row <= previous) {
        *error = QStringLiteral("row %1 written after row %2").arg(row).arg(previous);
        return false;
    }
    if (row >= maxRows || cells.size() > maxCols) {
        *error = QStringLiteral("row %1 with %2 cells is beyond the sheet's limits (%3 rows, %4 columns)")
                     .arg(row)
                     .arg(cells.size())
                     .arg(maxRows)
                     .arg(maxCols);
        return false;
    }
    return true;
}

QString tooLong(int row, int col, int length)
{
    return QStringLiteral("text of %1 characters for row %2, column %3 is longer than the %4 a cell can hold")
        .arg(length)
        .arg(row)
        .arg(col)
        .arg(MaxCellTextLength);
}

class XlsxStreamingWriter : public StreamingSheetWriter
{
public:
    ~XlsxStreamingWriter() override
    {
        // The book is still set here when finish() was not called or when start() failed after
        // creating it. Closing frees the library's objects but also writes the file, so the
        // temporary is removed afterwards, not before.
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_temporary);
        }
    }

    bool start(const QString& path, const QString& sheetName)
    {
        m_format = Format::Xlsx;
        m_path = path;
        m_temporary = siblingTemporaryPath(path);
        m_encodedTemporary = QFile::encodeName(m_temporary);
        m_tmpdir = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and flushes it when a
        // later one begins, so an earlier row cannot be reopened.
        options.constant_memory = LXW_TRUE;
        // This is a bare pointer into m_tmpdir, which is a member so that the bytes live as long
        // as the writer.
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(m_encodedTemporary.constData(), &options);
        if (!m_book) {
            m_error = QStringLiteral("cannot create a workbook for %1").arg(QDir::toNativeSeparators(path));
            return false;
        }
        m_sheet = workbook_add_worksheet(m_book, sheetName.toUtf8().constData());
        m_cellFormat = workbook_add_format(m_book);
        // The library returns null for a name it rejects. m_book stays set, which leaves the
        // cleanup to the destructor.
        if (!m_sheet) {
            m_error = QStringLiteral("invalid sheet name '%1'").arg(sheetName);
            return false;
        }
        return true;
    }

    bool writeRow(int row, const QStringList& cells, const std::vector<std::optional<double>>& numbers) override
    {
        // finish() clears only m_book; m_sheet then points to freed memory, so the test of m_book
        // is what keeps it from being used.
        if (!m_book || !m_sheet) {
            m_error = QStringLiteral("the workbook is finished or could not be created");
            return false;
        }
        if (!checkRow(row, m_previousRow, XlsxMaxRows, cells, XlsxMaxCols, &m_error))
            return false;
        // Recorded before the cells are written: a row with a failed cell counts as written and
        // cannot be sent again.
        m_previousRow = row;
        bool ok = true;
        for (int col = 0; col < cells.size(); ++col) {
            const QString& text = cells[col];
            if (text.isEmpty())
                continue;
            // The length is counted in UTF-16 units, before escaping makes the text longer.
            if (text.size() > MaxCellTextLength) {
                m_error = tooLong(row, col, text.size());
                ok = false;
                continue;
            }
            lxw_error result = LXW_NO_ERROR;
            // `numbers` may be shorter than `cells`; columns past its end are text. With cells
            // {"a", "5"} and numbers {nullopt, 5.0}, column 0 becomes text and column 1 the number
            // 5. An empty text was skipped above, so its number is not written.
            if (size_t(col) < numbers.size() && numbers[size_t(col)]) {
                result = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), *numbers[size_t(col)],
                                                m_cellFormat);
            } else {
                const QByteArray utf8 = escapeForXlsx(text).toUtf8();
                result =
                    worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), m_cellFormat);
            }
            if (result != LXW_NO_ERROR) {
                m_error = QStringLiteral("cannot store row %1, column %2: %3")
                              .arg(row)
                              .arg(col)
                              .arg(QString::fromUtf8(lxw_strerror(result)));
                ok = false;
            }
        }
        return ok;
    }

    bool finish() override
    {
        if (!m_book) {
            m_error = QStringLiteral("the workbook is finished already");
            return false;
        }
        const lxw_error result = workbook_close(m_book);
        // workbook_close frees the book even when it fails, so the pointer is cleared before the
        // result is looked at; otherwise the destructor would close it a second time.
        m_book = nullptr;
        if (result != LXW_NO_ERROR) {
            QFile::remove(m_temporary);
            m_error = QStringLiteral("cannot write %1: %2")
                          .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(lxw_strerror(result)));
            return false;
        }
        return replaceFile(m_temporary, m_path, &m_error);
    }

private:
    QString m_path;
    QString m_temporary;
    QByteArray m_encodedTemporary;
    QByteArray m_tmpdir;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_cellFormat = nullptr;
    int m_previousRow = -1;
};

class XlsStreamingWriter : public StreamingSheetWriter
{
public:
    XlsStreamingWriter() : m_writer(true) {}

    bool start(const QString& path, const QString& sheetName)
    {
        m_format = Format::Xls;
        m_path = path;
        // The only sheet added, hence the index 0 that writeRow passes on.
        if (m_writer.addSheet(sheetName) < 0) {
            m_error = m_writer.error();
            return false;
        }
        return true;
    }

    bool writeRow(int row, const QStringList& cells, const std::vector<std::optional<double>>& numbers) override
    {
        if (m_finished) {
            m_error = QStringLiteral("the workbook is finished already");
            return false;
        }
        if (!checkRow(row, m_previousRow, XlsMaxRows, cells, XlsMaxCols, &m_error))
            return false;
        m_previousRow = row;
        bool ok = true;
        // Holds (column, text) pairs in ascending column order, as BiffWriter requires. `numbers`
        // is passed on whole because it is indexed by column, not by position in this list.
        std::vector<std::pair<int, QString>> texts;
        for (int col = 0; col < cells.size(); ++col) {
            if (cells[col].size() > MaxCellTextLength) {
                m_error = tooLong(row, col, cells[col].size());
                ok = false;
            } else if (!cells[col].isEmpty()) {
                texts.emplace_back(col, cells[col]);
            }
        }
        // A failure here replaces any message about a text that was too long.
        if (!m_writer.writeRow(0, row, texts, numbers)) {
            m_error = m_writer.error();
            return false;
        }
        return ok;
    }

    bool finish() override
    {
        if (m_finished) {
            m_error = QStringLiteral("the workbook is finished already");
            return false;
        }
        // Set before the attempt, so that after a failed finish() neither another finish() nor
        // further rows are accepted.
        m_finished = true;
        if (!m_writer.finish(m_path)) {
            m_error = m_writer.error();
            return false;
        }
        return true;
    }

private:
    BiffWriter m_writer;
    QString m_path;
    int m_previousRow = -1;
    bool m_finished = false;
};

} // namespace

StreamingSheetWriter::~StreamingSheetWriter() = default;

std::unique_ptr<StreamingSheetWriter> StreamingSheetWriter::create(const QString& path, const QString& sheetName,
                                                                   QString* error)
{
    return create(formatForFileName(path), path, sheetName, error);
}

std::unique_ptr<StreamingSheetWriter> StreamingSheetWriter::create(Format format, const QString& path,
                                                                   const QString& sheetName, QString* error)
{
    if (format == Format::Xls) {
        auto writer = std::make_unique<XlsStreamingWriter>();
        if (writer->start(path, sheetName))
            return writer;
        // The message is copied out before the writer is destroyed on return.
        if (error)
            *error = writer->errorMessage();
        return nullptr;
    }
    auto writer = std::make_unique<XlsxStreamingWriter>();
    if (writer->start(path, sheetName))
        return writer;
    if (error)
        *error = writer->errorMessage();
    return nullptr;
}

} // namespace phv::workbook
