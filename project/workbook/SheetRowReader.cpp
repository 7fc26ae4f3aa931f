/*
 * Turns one sheet of a workbook into an unbroken run of rows, whichever format holds it.
 * SheetRowReader::open() picks a reader from the first eight bytes, and that reader's own open()
 * finds the extent of the sheet first, since rows are filled out to m_lastCol texts. Its next()
 * then counts m_next up to m_lastRow, placing the cells the parser or cursor delivers and leaving
 * blanks elsewhere. Once m_error is set, next() returns false from then on.
 */
#include "project/workbook/SheetRowReader.h"

#include "project/workbook/XlsReader.h"
#include "project/workbook/XlsxPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phv::workbook {

using namespace detail;

namespace {

class XlsxRowReader : public SheetRowReader
{
public:
    bool open(const QString& path, int sheetIndex, QString* error)
    {
        m_format = Format::Xlsx;
        if (!m_package.open(path, error))
            return false;
        // The extent of the sheet needs a pass over all of it. A sheet of ordinary size keeps
        // the rows of that pass (their texts are mostly shared strings, which are in memory
        // anyway); a larger one is measured first and then read again as a stream.
        auto first = std::make_unique<XlsxSheetParser>(m_package, sheetIndex, false);
        first->setKeepLimit(KeepRowsBytes);
        if (!first->start(error))
            return false;
        // The pass runs to its end here because the extent, the error and rowsDropped() are read
        // from the parser right after it.
        while (first->pump()) {
        }
        if (!first->error().isEmpty()) {
            *error = first->error() + QStringLiteral(": ") + QDir::toNativeSeparators(path);
            return false;
        }
        m_lastRow = first->lastRow();
        m_lastCol = first->lastCol();
        // This parser has already finished, so next() takes the kept rows from its queue without
        // pumping.
        if (!first->rowsDropped()) {
            m_parser = std::move(first);
            return true;
        }
        // Frees the measuring parser before its successor is built, so the two never exist
        // together.
        first.reset();
        m_parser = std::make_unique<XlsxSheetParser>(m_package, sheetIndex, false);
        return m_parser->start(error);
    }

    bool next(Row& row) override
    {
        if (m_next >= m_lastRow || !m_error.isEmpty())
            return false;
        auto& queue = m_parser->rows();
        // One pump may yield no row, hence the loop. A finished parser with an empty queue leaves
        // the remaining rows up to m_lastRow blank.
        while (queue.empty() && !m_parser->finished())
            m_parser->pump();
        if (!m_parser->error().isEmpty()) {
            m_error = m_parser->error();
            return false;
        }
        row.index = m_next;
        row.cells = QStringList();
        row.cells.reserve(m_lastCol);
        for (int i = 0; i < m_lastCol; ++i)
            row.cells.append(QString(QLatin1String("")));
        m_types.assign(size_t(m_lastCol), CellType::Empty);
        // A repeated or backward row would otherwise block the front of the queue. After row 5 was
        // returned m_next is 6, so another row 5 stops the reading and is reported as row 6,
        // counted from 1.
        if (!queue.empty() && queue.front().index < m_next) {
            m_error = QStringLiteral("damaged workbook: row %1 is out of order").arg(queue.front().index + 1);
            return false;
        }
        // A front row with a higher index stays queued: with rows 0 and 3 in the file, the calls
        // for 1 and 2 return blanks.
        if (!queue.empty() && queue.front().index == m_next) {
            for (auto& cell : queue.front().cells) {
                if (cell.col < m_lastCol) {
                    row.cells[cell.col] = std::move(cell.text);
                    m_types[size_t(cell.col)] = cell.type;
                }
            }
            queue.pop_front();
        }
        ++m_next;
        return true;
    }

private:
    // 16 * 1,048,576 = 16,777,216, the limit given to the measuring pass.
    static constexpr size_t KeepRowsBytes = 16u << 20;
    XlsxPackage m_package;
    std::unique_ptr<XlsxSheetParser> m_parser;
    int m_next = 0;
};

// Gathers single cells into rows through m_pending, which holds those that arrive ahead of their
// turn.
class XlsRowReader : public SheetRowReader
{
public:
    bool open(const QString& path, int sheetIndex, QString* error)
    {
        m_format = Format::Xls;
        // The chain stops at the first step that fails. Measuring comes before any row is read
        // because next() needs m_lastCol to filter cells.
        return m_reader.open(path, error) && m_reader.measure(sheetIndex, &m_lastRow, &m_lastCol, error) &&
               m_reader.cursor(sheetIndex, &m_cursor, error);
    }

    bool next(Row& row) override
    {
        if (m_next >= m_lastRow || !m_error.isEmpty())
            return false;
        // Cells come row by row; a cell of a later row waits for its turn.
        while (!m_ended && (m_pending.empty() || m_pending.rbegin()->first <= m_next)) {
            int r = 0, c = 0;
            Cell cell;
            if (!m_cursor.next(&r, &c, &cell)) {
                m_ended = true;
                // The cursor returns false both at the end and on failure; an empty error text
                // means the end.
                m_error = m_cursor.error();
                break;
            }
            // Cells of rows already returned are dropped, and a second cell at the same place
            // replaces the first.
            if (r >= m_next && c < m_lastCol)
                m_pending[r][c] = std::move(cell);
        }
        if (!m_error.isEmpty())
            return false;
        row.index = m_next;
        row.cells = QStringList();
        row.cells.reserve(m_lastCol);
        for (int i = 0; i < m_lastCol; ++i)
            row.cells.append(QString(QLatin1String("")));
        m_types.assign(size_t(m_lastCol), CellType::Empty);
        auto found = m_pending.find(m_next);
        if (found != m_pending.end()) {
            for (auto& [c, cell] : found->second) {
                row.cells[c] = std::move(cell.text);
                m_types[size_t(c)] = cell.type;
            }
            m_pending.erase(found);
        }
        ++m_next;
        return true;
    }

private:
    XlsReader m_reader;
    XlsReader::Cursor m_cursor;
    std::map<int, std::map<int, Cell>> m_pending;
    bool m_ended = false;
    int m_next = 0;
};

} // namespace

SheetRowReader::~SheetRowReader() = default;

std::unique_ptr<SheetRowReader> SheetRowReader::open(const QString& path, QString* error, int sheetIndex)
{
    QString dummy;
    // Lets the code below write a message even when the caller passed no error pointer.
    QString& text = error ? *error : dummy;
    text.clear();
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        text = QStringLiteral("file not found: %1").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        text = QStringLiteral("cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return nullptr;
    }
    const QByteArray magic = file.read(8);
    file.close();
    if (magic.startsWith("PK")) {
        auto reader = std::make_unique<XlsxRowReader>();
        if (reader->open(path, sheetIndex, &text))
            return reader;
    } else if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        auto reader = std::make_unique<XlsRowReader>();
        if (reader->open(path, sheetIndex, &text))
            return reader;
    } else if (magic.isEmpty()) {
        text = QStringLiteral("not a workbook (empty file): %1").arg(QDir::toNativeSeparators(path));
    } else {
        text = QStringLiteral("not a workbook (neither XLSX nor XLS): %1").arg(QDir::toNativeSeparators(path));
    }
    // Also reached when the chosen reader failed to open the file.
    return nullptr;
}

} // namespace phv::workbook
