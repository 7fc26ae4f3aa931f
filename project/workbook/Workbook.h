#pragma once
// Our spreadsheet layer: XLSX and XLS books with text cells.
//
// How to read the rows of a workbook part (or any sheet we wrote):
//
//     QString error;
//     auto reader = phv::workbook::SheetRowReader::open(path, &error);   // SheetRowReader.h
//     if (!reader) { /* error holds a clear text */ }
//     int lastRow = reader->lastRow();   // one past the last used row (like the part's "last row")
//     int lastCol = reader->lastCol();   // one past the last used column
//     phv::workbook::Row row;
//     while (reader->next(row)) {        // every row 0 .. lastRow-1 in order, empty rows included
//         // row.index, row.cells (exactly lastCol texts; a missing or empty cell is "")
//     }
//     if (!reader->errorMessage().isEmpty()) { /* the file broke off in the middle */ }
//
// The reader streams: it holds the shared strings and one row, never the whole sheet.
// Numbers are read as their text; rich text runs are joined; "_xHHHH_" escapes are decoded.
// For whole-book work (small temporary parts) use Workbook below: load, edit cells, save.
// For writing large outputs row by row use StreamingSheetWriter (StreamingSheetWriter.h).
//
// Characters that XML cannot carry (controls other than TAB/LF/CR, lone surrogates,
// U+FFFE, U+FFFF) and CR itself are stored in XLSX as the standard "_xHHHH_" escapes, and a
// literal "_xHHHH_" in the text as "_x005F_xHHHH_", so every text survives a round trip.
// XLS stores UTF-16 text unchanged.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace phv::workbook {

enum class Format { Xlsx, Xls };

// XLS when the extension, lower-cased, is "xls"; XLSX for any other name.
Format formatForFileName(const QString& path);

// Saves build the new file beside the target under a hidden temporary name and rename it
// over the target. A process killed in the middle leaves that temporary file behind; this
// removes such leftovers of `path` (call it only when no save of `path` is running).
void removeLeftoverTemporaryFiles(const QString& path);

// Cell types, numbered like the classic spreadsheet libraries (2 = text cell).
enum class CellType { Empty = 0, Number = 1, String = 2, Boolean = 3, Blank = 4, Error = 5 };

// Longest text one cell may hold.
constexpr int MaxCellTextLength = 32767;
// Size limits of the formats.
constexpr int XlsxMaxRows = 1048576;
constexpr int XlsxMaxCols = 16384;
constexpr int XlsMaxRows = 65536;
constexpr int XlsMaxCols = 256;

struct Cell
{
    CellType type = CellType::Empty;
    QString text; // for numbers and booleans: their text form ("12", "0.5", "TRUE")
};

// A cell format. Our books use one shared format whose text wrapping is off.
struct CellFormat
{
    bool wrap = true;
    void setWrap(bool on) { wrap = on; }
};

class Sheet
{
public:
    explicit Sheet(QString name, int maxRows, int maxCols);

    const QString& name() const { return m_name; }

    // Writes a text cell. False (with errorMessage()) for a position outside the format's
    // limits or a text longer than MaxCellTextLength.
    bool writeStr(int row, int col, const QString& text, const CellFormat* format = nullptr);
    // The text of a text cell; a null QString for an empty cell or a cell of another type.
    QString readStr(int row, int col) const;
    // The text of any cell, numbers included; "" for an empty cell.
    QString readText(int row, int col) const;
    CellType cellType(int row, int col) const;
    // One past the last used row / column; 0 for an empty sheet.
    int lastRow() const;
    int lastCol() const;
    QString errorMessage() const { return m_error; }

    // Used by the readers.
    void setCell(int row, int col, Cell cell);
    const std::map<int, std::map<int, Cell>>& rows() const { return m_rows; }

private:
    QString m_name;
    int m_maxRows;
    int m_maxCols;
    std::map<int, std::map<int, Cell>> m_rows;
    int m_lastCol = 0;
    QString m_error;
};

// A whole book in memory. Create one with Workbook::create (or createForFile), then either
// load a file into it or add sheets and write cells, and save it.
class Workbook
{
public:
    static std::unique_ptr<Workbook> create(Format format);
    static std::unique_ptr<Workbook> createForFile(const QString& path) { return create(formatForFileName(path)); }
    virtual ~Workbook();

    Format format() const { return m_format; }

    // Replaces the content by the book in `path`. False with errorMessage() when the file is
    // missing, not a workbook of this format, or damaged.
    virtual bool load(const QString& path) = 0;
    // Writes the book to `path` through a temporary file in the same folder and a rename:
    // a failed or interrupted save never leaves a partial file in place of an older one.
    virtual bool save(const QString& path) = 0;

    // Text of the last failure ("" when the last operation succeeded).
    QString errorMessage() const { return m_error; }

    // Adds a new last sheet; nullptr (with errorMessage()) for an empty, too long (> 31) or
    // duplicate name.
    Sheet* addSheet(const QString& name);
    Sheet* getSheet(int index);
    int sheetCount() const { return int(m_sheets.size()); }
    CellFormat* addFormat();

protected:
    explicit Workbook(Format format);
    void clearSheets();
    void setError(const QString& text) { m_error = text; }
    std::vector<std::unique_ptr<Sheet>>& sheets() { return m_sheets; }

private:
    Format m_format;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<std::unique_ptr<CellFormat>> m_formats;
    QString m_error;
};

} // namespace phv::workbook
