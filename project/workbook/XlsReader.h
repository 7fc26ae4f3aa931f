#pragma once
// Reading side of XLS: the compound file (FAT, DIFAT, mini stream), the BIFF8 workbook
// globals (sheet list, shared strings with CONTINUE records) and a cursor over the cell
// records of one sheet. The workbook stream is held in memory (an XLS sheet has at most
// 65536 rows); cells are decoded one by one as the cursor moves.

#include "project/workbook/Workbook.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace phv::workbook::detail {

class XlsReader
{
public:
    bool open(const QString& path, QString* error);
    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int index) const { return m_sheets[size_t(index)].name; }

    // Walks the cell records of one sheet in file order.
    class Cursor
    {
    public:
        // False at the end of the sheet.
        bool next(int* row, int* col, Cell* cell);
        const QString& error() const { return m_error; }

    private:
        friend class XlsReader;
        const XlsReader* m_reader = nullptr;
        size_t m_pos = 0;
        QString m_error;
        int m_mulRow = -1; // pending values of a MULRK record
        int m_mulCol = 0;
        size_t m_mulAt = 0;
        int m_mulLeft = 0;
    };

    // A cursor at the start of sheet `index`; false (with *error) when the sheet is damaged.
    bool cursor(int index, Cursor* cursor, QString* error) const;
    // One past the last used row and column of a sheet.
    bool measure(int index, int* rows, int* cols, QString* error) const;

private:
    struct SheetEntry
    {
        QString name;
        quint32 offset = 0;
    };
    bool readCompoundFile(const QByteArray& file, QString* error);
    bool readGlobals(QString* error);
    bool readStrings(const std::vector<std::pair<size_t, size_t>>& pieces, QString* error);

    QString m_path;
    QByteArray m_stream; // the workbook stream
    std::vector<SheetEntry> m_sheets;
    std::vector<QString> m_strings;
};

} // namespace phv::workbook::detail
