/*
 * Keeps a workbook in memory as sheets of sparse cells, apart from what depends on the file
 * format. Workbook::create() makes the class for a format and addSheet() gives a sheet that
 * format's limits, which writeStr() checks before setCell() stores anything. The read methods look
 * cells up in the same nested map. Sheets and formats are owned by the book; callers receive plain
 * pointers.
 */
#include "project/workbook/Workbook.h"

#include "project/workbook/WorkbookInternal.h"
#include "project/workbook/XlsWorkbook.h"
#include "project/workbook/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>

namespace phv::workbook {

Format formatForFileName(const QString& path)
{
    // Only the last suffix counts, in any case: "a.XLS" is Xls, while "a.xls.bak" and a name
    // without suffix give Xlsx.
    return QFileInfo(path).suffix().toLower() == QLatin1String("xls") ? Format::Xls : Format::Xlsx;
}

void removeLeftoverTemporaryFiles(const QString& path)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    // For book.xlsx this matches names such as ".book.xlsx.1.part". The leading dot hides them on
    // Unix, so QDir::Hidden is needed to list them.
    const QStringList leftovers = folder.entryList(
        {QStringLiteral(".") + target.fileName() + QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        folder.remove(name);
}

Sheet::Sheet(QString name, int maxRows, int maxCols) : m_name(std::move(name)), m_maxRows(maxRows), m_maxCols(maxCols)
{}

// An empty text is still stored as a String cell and so counts towards lastRow() and lastCol(). On
// failure the old cell stays as it was.
bool Sheet::writeStr(int row, int col, const QString& text, const CellFormat*)
{
    if (row < 0 || col < 0 || row >= m_maxRows || col >= m_maxCols) {
        m_error = QStringLiteral("cell row %1, column %2 is outside the sheet (at most %3 rows, %4 columns)")
                      .arg(row)
                      .arg(col)
                      .arg(m_maxRows)
                      .arg(m_maxCols);
        return false;
    }
    if (text.size() > MaxCellTextLength) {
        m_error = QStringLiteral("text of %1 characters for row %2, column %3 is longer than the %4 a cell can hold")
                      .arg(text.size())
                      .arg(row)
                      .arg(col)
                      .arg(MaxCellTextLength);
        return false;
    }
    m_error.clear();
    setCell(row, col, Cell{CellType::String, detail::withoutLoneSurrogates(text)});
    return true;
}

// Replaces an existing cell. Limits are the caller's job, and m_lastCol only grows: columns 2 and
// then 0 leave it at 3.
void Sheet::setCell(int row, int col, Cell cell)
{
    m_rows[row][col] = std::move(cell);
    if (col + 1 > m_lastCol)
        m_lastCol = col + 1;
}

// Uses find() because operator[] would create empty rows, and those would change lastRow().
static const Cell* findCell(const std::map<int, std::map<int, Cell>>& rows, int row, int col)
{
    auto r = rows.find(row);
    if (r == rows.end())
        return nullptr;
    auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

QString Sheet::readStr(int row, int col) const
{
    const Cell* cell = findCell(m_rows, row, col);
    if (!cell || cell->type != CellType::String)
        return QString();
    // A null result is reserved for "no text cell here", so a null text in a String cell becomes
    // an empty one.
    return cell->text.isNull() ? QString(QLatin1String("")) : cell->text;
}

QString Sheet::readText(int row, int col) const
{
    const Cell* cell = findCell(m_rows, row, col);
    return cell ? cell->text : QString(QLatin1String(""));
}

CellType Sheet::cellType(int row, int col) const
{
    const Cell* cell = findCell(m_rows, row, col);
    return cell ? cell->type : CellType::Empty;
}

int Sheet::lastRow() const
{
    // The map is sorted by row, so its last key is the highest: a single cell in row 9 gives 10.
    return m_rows.empty() ? 0 : m_rows.rbegin()->first + 1;
}

int Sheet::lastCol() const
{
    return m_lastCol;
}

Workbook::Workbook(Format format) : m_format(format) {}

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::create(Format format)
{
    if (format == Format::Xls)
        return std::make_unique<XlsWorkbook>();
    return std::make_unique<XlsxWorkbook>();
}

Sheet* Workbook::addSheet(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > 31) {
        m_error = QStringLiteral("invalid sheet name '%1' (1 to 31 characters)").arg(name);
        return nullptr;
    }
    for (const auto& sheet : m_sheets) {
        // "Data" and "data" count as the same name.
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0) {
            m_error = QStringLiteral("a sheet named '%1' exists already").arg(name);
            return nullptr;
        }
    }
    const bool xls = m_format == Format::Xls;
    // Each sheet is allocated separately, so pointers handed out earlier survive growth of the
    // vector.
    m_sheets.push_back(std::make_unique<Sheet>(name, xls ? XlsMaxRows : XlsxMaxRows, xls ? XlsMaxCols : XlsxMaxCols));
    m_error.clear();
    return m_sheets.back().get();
}

Sheet* Workbook::getSheet(int index)
{
    if (index < 0 || index >= int(m_sheets.size())) {
        m_error = QStringLiteral("the book has no sheet %1").arg(index);
        return nullptr;
    }
    return m_sheets[index].get();
}

CellFormat* Workbook::addFormat()
{
    m_formats.push_back(std::make_unique<CellFormat>());
    return m_formats.back().get();
}

void Workbook::clearSheets()
{
    // Ends the life of the sheets, so pointers from addSheet() and getSheet() become invalid;
    // formats remain.
    m_sheets.clear();
}

} // namespace phv::workbook
