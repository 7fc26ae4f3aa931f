/*
 * Opens one workbook part, hands out its rows with non-text cells blanked, and words the final
 * message when parts were skipped. Opening runs from openPart() through open() to openSheet(),
 * which checks the file and logs the reason for a failure. The caller then repeats next() until it
 * returns false and calls reportBreak(), which tells a file that broke off from a normal end. The
 * list of skipped paths belongs to the caller and is filled both on opening and after a break.
 */
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "export_tool/ExportLog.h"
#include "project/files/ProjectFormat.h"

namespace exportparts {

QString successMessage(const QString& successText, const QStringList& skippedParts, const LanguageTable& language)
{
    if (skippedParts.isEmpty())
        return successText;
    QString text = successText.trimmed();
    // The success text has to end as a sentence before the next one is joined on: "Done" becomes
    // "Done." and "Done." stays.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QLatin1Char(' ') + language.message(phv::msg::PartsSkipped) + QLatin1Char(' ');
    text += skippedParts.join(QStringLiteral(", "));
    text += QStringLiteral(". ") + language.message(phv::msg::OtherPartsExported);
    return text;
}

} // namespace exportparts

std::unique_ptr<PartReader> PartReader::open(const QString& path, ExportLog& log, QString* error)
{
    log.line(QStringLiteral("Cerrando/Abriendo LibXL"), 1);
    std::unique_ptr<PartReader> part = openSheet(path, log, error);
    log.line(QStringLiteral("Fin Fase1, res= ") + (part ? QStringLiteral("1") : QStringLiteral("0")));
    return part;
}

std::unique_ptr<PartReader> PartReader::openPart(const QString& folder, int partNumber, ExportLog& log,
                                                 QStringList& skipped)
{
    const QString path = phv::projectformat::partPath(folder, partNumber);
    // No error text is asked for, since openSheet() has already logged the reason.
    std::unique_ptr<PartReader> part = open(path, log, nullptr);
    if (!part)
        skipped << path;
    return part;
}

std::unique_ptr<PartReader> PartReader::openSheet(const QString& path, ExportLog& log, QString* error)
{
    log.line(QStringLiteral("xlCreateXMLBook"));
    log.line(QStringLiteral("miBookOrigen\\bookID OK"));
    // Shared way out of every failure: logs, fills `error` when the caller passed one, and returns
    // a null pointer that converts to the function's result.
    auto fail = [&](const QString& reason) {
        log.line(QStringLiteral("Error creando miBookOrigen\\sheet, code: ") + reason + QStringLiteral(", archivo: ") +
                     path,
                 2);
        if (error)
            *error = reason;
        return nullptr;
    };
    QString reason;
    auto reader = phv::workbook::SheetRowReader::open(path, &reason, 0);
    // The reader may fail without giving a reason; the path then stands in, so that the log line
    // is not left blank.
    if (!reader)
        return fail(reason.isEmpty() ? QStringLiteral("cannot read ") + path : reason);
    // A part is read as the type its name gives: an XLS book saved as "tmp_0002.xlsx" has
    // another layout and its rows would come out with shifted columns.
    const phv::workbook::Format expected = phv::workbook::formatForFileName(path);
    if (reader->format() != expected) {
        const auto typeName = [](phv::workbook::Format format) {
            return format == phv::workbook::Format::Xls ? QStringLiteral("XLS") : QStringLiteral("XLSX");
        };
        return fail(QStringLiteral("an ") + typeName(reader->format()) + QStringLiteral(" book under a name for ") +
                    typeName(expected));
    }
    log.line(QStringLiteral("xlBookLoad OK"));
    log.line(QStringLiteral("miBookOrigen\\sheet"));
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<PartReader> part(new PartReader);
    part->m_reader = std::move(reader);
    part->m_path = path;
    return part;
}

// Call it once reading has stopped; it does nothing for a sheet read to its end. Rows already
// handed out are not taken back. `lastRowIndex` counts from 0 and the log from 1, so index 41 is
// logged as row 42.
void PartReader::reportBreak(ExportLog& log, int lastRowIndex, QStringList& skipped) const
{
    if (!brokenOff())
        return;
    log.line(QStringLiteral("Error leyendo ") + m_path + QStringLiteral(" en la fila ") +
                 QString::number(lastRowIndex + 1) + QStringLiteral(": ") + errorMessage(),
             1);
    skipped << m_path;
}

void PartReader::warnAboutMissingColumns(ExportLog& log) const
{
    // A sheet with no row beyond the first gets no warning, as it has no records to lose columns
    // from.
    if (lastCol() < 24 && lastRow() > 1)
        log.line(QStringLiteral("Aviso: ") + m_path + QStringLiteral(" tiene ") + QString::number(lastCol()) +
                 QStringLiteral(" columnas de 24; las que faltan se exportan vacias"));
}

// On false `rowIndex` and `cells` keep the values of the last row delivered, and callers hand that
// index to reportBreak(). `nonTextColumns` is emptied on every call, also the one that fails.
bool PartReader::next(int& rowIndex, QStringList& cells, QVector<int>* nonTextColumns)
{
    if (nonTextColumns)
        nonTextColumns->clear();
    if (!m_reader->next(m_row))
        return false;
    rowIndex = m_row.index;
    cells = m_row.cells;
    const auto& types = m_reader->types();
    // There may be fewer types than cells; cells beyond the types keep their text.
    for (int column = 0; column < cells.size() && column < int(types.size()); ++column) {
        const auto type = types[size_t(column)];
        if (type == phv::workbook::CellType::Number || type == phv::workbook::CellType::Boolean ||
            type == phv::workbook::CellType::Error) {
            // Only the caller's copy is blanked, and the column number is noted so that the caller
            // can report it.
            cells[column].clear();
            if (nonTextColumns)
                nonTextColumns->append(column);
        }
    }
    return true;
}
