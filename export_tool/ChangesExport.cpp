/*
 * Turns a project's stored change report into a file the user can open, in the format the
 * destination's extension selects. runChangesExport() reads the whole report into memory, then
 * either writes it again as JSON Lines or builds one table of text rows that the CSV and workbook
 * writers share. Header and rows both take their columns from comparedFields(), which keeps them
 * aligned. A failure at any step ends in the same place, with a log line and a message in the
 * result.
 */
#include "export_tool/ChangesExport.h"

#include "export_tool/ExportLog.h"

#include "common/AtomicFile.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "project/workbook/Workbook.h"
#include "refresh/ChangesFile.h"

#include <QFileInfo>

using phv::refresh::FieldChange;
using phv::refresh::PlaceChange;

namespace {

// The order of this list is the column order. A change to a field that is not in it gets no column
// in the table.
QStringList comparedFields()
{
    return phv::refresh::actionFields() + QStringList{QStringLiteral("businessStatus")} + phv::refresh::ratingFields();
}

QString csvCell(QString text)
{
    // Quotes are added only where the text needs them: Bar "Sol", Centro becomes "Bar ""Sol"",
    // Centro", while plain text passes unchanged.
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

// Comma separated with RFC 4180 quotes and a UTF-8 mark, as the plain CSV, which spreadsheets
// open by a double-click.
QByteArray csvText(const std::vector<QStringList>& rows)
{
    QByteArray text = "\xEF\xBB\xBF";
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells << csvCell(cell);
        // The last row ends with CR LF too.
        text += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return text;
}

// Sheet row r is rows[r], so the header lands in row 0. The error pointer is written without a
// check and must not be null.
bool writeBook(const QString& path, const std::vector<QStringList>& rows, QString* error)
{
    auto book = phv::workbook::Workbook::createForFile(path);
    phv::workbook::Sheet* sheet = book->addSheet(QStringLiteral("changes"));
    if (!sheet) {
        *error = book->errorMessage();
        return false;
    }
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty() && !sheet->writeStr(r, c, rows[r][c].left(phv::workbook::MaxCellTextLength))) {
                *error = sheet->errorMessage();
                return false;
            }
    if (!book->save(path)) {
        *error = book->errorMessage();
        return false;
    }
    return true;
}

} // namespace

QStringList changesHeader()
{
    QStringList header = {QStringLiteral("status"), QStringLiteral("placeId"), QStringLiteral("name"),
                          QStringLiteral("address")};
    // Two columns per field, after the four fixed ones: "businessStatus (old)", then
    // "businessStatus (new)". changesRow() appends its values in the same order.
    for (const QString& field : comparedFields())
        header << field + QStringLiteral(" (old)") << field + QStringLiteral(" (new)");
    return header;
}

QStringList changesRow(const PlaceChange& change)
{
    QStringList row = {phv::refresh::statusName(change.status), change.placeId, change.name, change.address};
    for (const QString& field : comparedFields()) {
        QString oldValue;
        QString newValue;
        // Both lists are searched to the end, so if a field occurs more than once the last entry
        // counts, and one in ratingChanges wins over one in changes. Without a match both cells
        // stay empty.
        for (const auto* list : {&change.changes, &change.ratingChanges})
            for (const FieldChange& found : *list)
                if (found.field == field) {
                    oldValue = found.oldValue;
                    newValue = found.newValue;
                }
        row << oldValue << newValue;
    }
    return row;
}

ExportResult runChangesExport(const ExportJob& job, const ExportEnvironment& environment)
{
    const LanguageTable& language = *environment.language;
    ExportResult result;
    // Fills in the message and returns a copy of the result with success still false; a record
    // count set earlier is kept.
    const auto failed = [&](const QString& reason) {
        environment.log->line(QStringLiteral("Informe de cambios: ") + reason, 1);
        result.message = language.message(phv::msg::ChangesNotExported) + QLatin1Char(' ') + reason;
        return result;
    };
    std::vector<PlaceChange> report;
    QString error;
    // Joined without a separator, so projectFolder has to end with "/".
    const QString source = job.projectFolder + phv::refresh::changesFileName();
    if (!phv::refresh::readReport(source, &report, &error))
        return failed(source + QStringLiteral(": ") + error);
    result.recordsRead = qint64(report.size());

    const QString target = job.chosenName;
    // Lower case makes "report.CSV" count as csv. The extension only selects the format; the name
    // itself is used as given.
    const QString suffix = QFileInfo(target).suffix().toLower();
    bool written = false;
    if (suffix == QLatin1String("jsonl")) {
        written = phv::writeFileAtomically(target, phv::refresh::reportText(report), &error);
    } else {
        std::vector<QStringList> rows = {changesHeader()};
        for (const PlaceChange& change : report)
            rows.push_back(changesRow(change));
        if (suffix == QLatin1String("csv"))
            written = phv::writeFileAtomically(target, csvText(rows), &error);
        else if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
            written = writeBook(target, rows, &error);
        else
            error = QStringLiteral("the file name must end in .csv, .xlsx, .xls or .jsonl: ") + target;
    }
    if (!written)
        return failed(error);
    result.success = true;
    // Counts places; the header row is not included.
    result.rowsWritten = qint64(report.size());
    result.writtenFiles << target;
    result.message = language.message(phv::msg::ChangesExported) + QStringLiteral(": ") + target;
    return result;
}
