#pragma once
// Writing side of XLS: a BIFF8 workbook stream (shared strings with CONTINUE records,
// LABELSST cells) inside an OLE2 compound file. Cells go to temporary storage as they are
// written, so a large sheet does not have to stay in memory.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace phv::workbook::detail {

class BiffWriter
{
public:
    // With onDisk the cell and string records are kept in temporary files, else in memory.
    explicit BiffWriter(bool onDisk);
    ~BiffWriter();
    BiffWriter(const BiffWriter&) = delete;
    BiffWriter& operator=(const BiffWriter&) = delete;

    // Adds a sheet; -1 when temporary storage cannot be had (see error()).
    int addSheet(const QString& name);
    // Writes the non-empty texts of one row (column, text) as text cells. Rows must come in
    // ascending order per sheet, columns ascending within a row. A column whose entry in
    // `numbers` holds a value becomes a number cell with that value instead.
    bool writeRow(int sheet, int row, const std::vector<std::pair<int, QString>>& cells,
                  const std::vector<std::optional<double>>& numbers = {});
    // Builds the file at `path` (through a temporary file and a rename).
    bool finish(const QString& path);

    const QString& error() const { return m_error; }

private:
    struct SheetData;
    quint32 addString(const QString& text);
    void flushStringRecord();
    bool writeWorkbookStream(QIODevice& out, quint32* streamSize);

    bool m_onDisk;
    QString m_error;
    std::vector<std::unique_ptr<SheetData>> m_sheets;
    std::unique_ptr<QIODevice> m_strings;
    QByteArray m_stringRecord; // the string record being filled
    bool m_firstStringRecord = true;
    quint32 m_totalStrings = 0; // references from cells
    quint32 m_uniqueStrings = 0;
    static constexpr int MaxSharedShortStrings = 16384;
    QHash<QString, quint32> m_shortStrings;                 // repeated short texts share one entry
    std::vector<std::pair<quint32, quint16>> m_stringMarks; // every 8th string: position, offset in record
};

} // namespace phv::workbook::detail
