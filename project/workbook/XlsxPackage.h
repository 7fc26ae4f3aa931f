#pragma once
// Reading side of XLSX: the zip package (libzip), its workbook and shared-string parts, and
// an incremental parser of one sheet part (expat) that hands out completed rows.

#include "project/workbook/Workbook.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

struct zip;
struct zip_file;
struct XML_ParserStruct;

namespace phv::workbook::detail {

struct ParsedCell
{
    int col = 0;
    CellType type = CellType::Empty;
    QString text;
};

struct ParsedRow
{
    int index = 0;
    std::vector<ParsedCell> cells;
};

class XlsxPackage
{
public:
    struct SheetEntry
    {
        QString name;
        std::string part; // path inside the archive
    };

    XlsxPackage() = default;
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    // Opens the archive, reads the sheet list and the shared strings.
    bool open(const QString& path, QString* error);

    const std::vector<SheetEntry>& sheets() const { return m_sheets; }
    const std::vector<QString>& sharedStrings() const { return m_sharedStrings; }
    const QString& path() const { return m_path; }
    zip* archive() const { return m_zip; }

    // Whole content of a (small) part; false when it is missing or unreadable.
    bool readPart(const std::string& part, std::string* data, QString* error) const;

private:
    bool parseSharedStrings(const std::string& part, QString* error);

    QString m_path;
    zip* m_zip = nullptr;
    std::vector<SheetEntry> m_sheets;
    std::vector<QString> m_sharedStrings;
};

// Parses one sheet part chunk by chunk. With scanOnly the cells are not kept; only the
// extent of the sheet is measured.
class XlsxSheetParser
{
public:
    XlsxSheetParser(const XlsxPackage& package, int sheetIndex, bool scanOnly);
    ~XlsxSheetParser();
    XlsxSheetParser(const XlsxSheetParser&) = delete;
    XlsxSheetParser& operator=(const XlsxSheetParser&) = delete;

    bool start(QString* error);
    // Parses the next chunk. False once the part is finished or has failed (see error()).
    bool pump();
    bool finished() const { return m_finished; }
    const QString& error() const { return m_error; }

    std::deque<ParsedRow>& rows() { return m_rows; }

    // Keeps the parsed rows only while they hold less than about `bytes`; past that the
    // parser goes on measuring only and rowsDropped() tells that the rows are gone.
    void setKeepLimit(size_t bytes) { m_keepLimit = bytes; }
    bool rowsDropped() const { return m_rowsDropped; }
    int lastRow() const { return m_lastRow; }
    int lastCol() const { return m_lastCol; }

    // expat callbacks
    void startElement(const char* name, const char** attributes);
    void endElement(const char* name);
    void characters(const char* data, int length);

private:
    void fail(const QString& text);

    const XlsxPackage& m_package;
    int m_sheetIndex;
    bool m_scanOnly;
    zip_file* m_file = nullptr;
    XML_ParserStruct* m_parser = nullptr;
    bool m_finished = false;
    QString m_error;
    std::deque<ParsedRow> m_rows;
    size_t m_keepLimit = size_t(-1);
    size_t m_keptBytes = 0;
    bool m_rowsDropped = false;
    int m_lastRow = 0;
    int m_lastCol = 0;

    // parse state
    bool m_inSheetData = false;
    bool m_inRow = false;
    ParsedRow m_row;
    int m_nextRow = 0;
    int m_nextCol = 0;
    bool m_inCell = false;
    ParsedCell m_cell;
    std::string m_cellKind;
    bool m_cellHasValue = false;
    int m_textDepth = 0; // inside <v> or <t> of an inline string
    int m_phoneticDepth = 0;
    std::string m_value;
    std::string m_inlineText;
    bool m_hasInline = false;
};

} // namespace phv::workbook::detail
