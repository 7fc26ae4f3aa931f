#include "export_tool/SpreadsheetExport.h"

#include "export_tool/CsvExport.h"
#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"
#include "project/workbook/StreamingSheetWriter.h"

#include <QFile>

using phv::workbook::Format;
using phv::workbook::StreamingSheetWriter;

namespace {

constexpr int kLoggedWriteErrors = 20;

QString bookCreationLine(Format format)
{
    return format == Format::Xls ? QStringLiteral("xlCreateBook") : QStringLiteral("xlCreateXMLBook");
}

// The output books of one export: the first one under the plain name, renamed to "_000"
// when a split happens; later ones under their numbered names.
class OutputBooks
{
public:
    OutputBooks(const SpreadsheetName& name, ExportLog& log) : m_name(name), m_log(log) {}

    bool hasBook() const { return bool(m_writer); }
    bool everStarted() const { return m_started; }
    int dataRows() const { return m_dataRows; }
    int capacity(const SpreadsheetLimits& limits) const
    {
        if (!m_writer)
            return 0;
        const int rows = m_writer->maxRows() - 1;
        return m_writer->format() == Format::Xls ? qMin(rows, limits.xlsMaxDataRows) : rows;
    }
    const QStringList& savedFiles() const { return m_saved; }
    QString lastError() const { return m_error; }

    bool start()
    {
        const QString path = m_splitCount == 0 ? m_name.base + m_name.type : numberedBookName(m_name, m_splitCount);
        m_log.line(bookCreationLine(m_name.format()));
        QString error;
        m_writer = StreamingSheetWriter::create(m_name.format(), path, QStringLiteral("sheet1"), &error);
        if (!m_writer) {
            m_error = error;
            m_log.line(QStringLiteral("Error creando mibookDestino\\bookID: ") + error, 2);
            return false;
        }
        m_log.line(QStringLiteral("mibookDestino\\bookID OK"));
        m_log.line(QStringLiteral("mibookDestino\\sheet"));
        m_path = path;
        m_dataRows = 0;
        m_started = true;
        return true;
    }

    bool writeHeader(const QStringList& header, int sourceRow)
    {
        if (!m_writer->writeRow(0, header)) {
            m_log.line(QStringLiteral("Error al Escribir fila nº ") + QString::number(sourceRow) +
                           QStringLiteral(": ") + m_writer->errorMessage(),
                       1);
            return false;
        }
        return true;
    }

    void writeDataRow(const QStringList& cells, int sourceRow)
    {
        ++m_dataRows;
        if (!m_writer->writeRow(m_dataRows, cells) && ++m_writeErrors <= kLoggedWriteErrors) {
            m_log.line(QStringLiteral("Error al Escribir fila nº ") + QString::number(sourceRow) +
                           QStringLiteral(": ") + m_writer->errorMessage(),
                       1);
        }
    }

    // Saves the current book. A split saves it under its numbered name.
    bool save(bool split)
    {
        const bool saved = m_writer->finish();
        if (!saved) {
            m_error = m_writer->errorMessage();
            m_log.line(QStringLiteral("Error grabando ") + m_path + QStringLiteral(": ") + m_error, 1);
        }
        m_writer.reset();
        if (!saved)
            return false;
        if (split && m_splitCount == 0) {
            const QString numbered = numberedBookName(m_name, 0);
            QFile::remove(numbered);
            if (!QFile::rename(m_path, numbered)) {
                m_error = QStringLiteral("cannot rename ") + m_path + QStringLiteral(" to ") + numbered;
                m_log.line(QStringLiteral("Error grabando ") + numbered, 1);
                return false;
            }
            m_path = numbered;
        }
        m_saved << m_path;
        if (split)
            ++m_splitCount;
        return true;
    }

private:
    SpreadsheetName m_name;
    ExportLog& m_log;
    std::unique_ptr<StreamingSheetWriter> m_writer;
    QString m_path;
    QStringList m_saved;
    QString m_error;
    int m_splitCount = 0;
    int m_dataRows = 0;
    int m_writeErrors = 0;
    bool m_started = false;
};

} // namespace

SpreadsheetName spreadsheetOutputName(const QString& chosenName)
{
    const QString name = chosenName.trimmed();
    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        if (name.endsWith(type))
            return {name.left(name.size() - type.size()), type};
    }
    return {name, QStringLiteral(".xlsx")};
}

QString numberedBookName(const SpreadsheetName& name, int number)
{
    return name.base + QLatin1Char('_') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + name.type;
}

ExportResult runSpreadsheetExport(const ExportJob& job, ExportEnvironment& environment, const SpreadsheetLimits& limits)
{
    ExportLog& log = *environment.log;
    const LanguageTable& language = *environment.language;
    ExportResult result;
    result.message = language.message(65);

    const SpreadsheetName name = spreadsheetOutputName(job.chosenName);
    ExportLayout layout(job.hoursInOneColumn, job.reviewsInOneCell, language);
    if (!job.hoursInOneColumn && job.partCount > 0)
        layout.setDayNames(headerDayNames(exportparts::partPath(job.projectFolder, 1)));

    OutputBooks books(name, log);
    QStringList header;
    bool savesFailed = false;
    QString partFailure;
    long long rowsRead = 0;
    int recordsSinceMemoryCheck = 0;
    std::vector<QStringList> rows;
    auto printProgress = [&]() {
        if (environment.printLine)
            environment.printLine(QStringLiteral("Read lines: ") + QString::number(rowsRead) +
                                  QStringLiteral(" Writing line: ") + QString::number(result.rowsWritten));
    };
    auto split = [&]() {
        if (!books.save(true))
            savesFailed = true;
        log.line(QStringLiteral("Cerrando/Abriendo LibXL"), 1);
    };

    if (job.partCount <= 0)
        log.line(QStringLiteral("Sin partes que exportar en ") + job.projectFolder, 1);

    for (int partNumber = 1; partNumber <= job.partCount; ++partNumber) {
        const QString path = exportparts::partPath(job.projectFolder, partNumber);
        QString error;
        auto part = PartReader::open(path, log, &error);
        if (!part) {
            result.message = language.message(96);
            if (partNumber == 1)
                break;
            partFailure = language.message(96);
            continue;
        }
        if (partNumber == 1) {
            const bool created = books.start();
            log.line(QStringLiteral("Fin Fase2, res= ") + (created ? QStringLiteral("1") : QStringLiteral("0")));
            if (!created) {
                result.message = language.message(94);
                break;
            }
        }
        result.message = language.message(65);
        log.line(QStringLiteral("Escribiendo ") + QString::number(part->lastRow() - 1) + QStringLiteral(" filas"));
        part->warnAboutMissingColumns(log);

        int rowIndex = 0;
        QStringList cells;
        QVector<int> nonText;
        while (part->next(rowIndex, cells, &nonText)) {
            if (rowIndex < 1 || (rowIndex == 1 && partNumber > 1))
                continue;
            ++rowsRead;
            if (rowIndex % 300 == 0)
                printProgress();
            for (int column : nonText) {
                if (column == part->lastCol() - 1)
                    continue;
                log.line(QStringLiteral("Error read *cell, en fila ") + QString::number(rowIndex) +
                             QStringLiteral(" columna ") + QString::number(column) +
                             QStringLiteral(", errorCode: not a text cell, archivo: ") + path,
                         1);
            }
            if (rowIndex == 1) {
                header = layout.spreadsheetHeader(exportrows::headerCells(cells));
                books.writeHeader(header, rowIndex);
                continue;
            }
            const SourceRecord record = exportrows::recordFromCells(cells, false);
            ++result.recordsRead;
            layout.spreadsheetRows(record, rows);
            // An XLS sheet ends at row 65535: a record that would not fit starts the next book
            // instead of losing rows.
            if (books.hasBook() && books.dataRows() > 0 && books.dataRows() + int(rows.size()) > books.capacity(limits))
                split();
            if (!books.hasBook()) {
                if (!books.start()) {
                    result.message = language.message(94);
                    savesFailed = true;
                    break;
                }
                books.writeHeader(header, rowIndex);
            }
            for (const QStringList& row : rows) {
                books.writeDataRow(row, rowIndex);
                ++result.rowsWritten;
                if (result.rowsWritten % 100 == 0)
                    printProgress();
            }
            if (books.dataRows() >= limits.minRowsBeforeSplit) {
                bool lowMemory = false;
                if (environment.freeMemoryShare && ++recordsSinceMemoryCheck >= limits.memoryCheckInterval) {
                    recordsSinceMemoryCheck = 0;
                    lowMemory = environment.freeMemoryShare() < limits.minFreeMemoryShare;
                    if (lowMemory)
                        log.line(QStringLiteral("Poca memoria libre: se cierra el archivo con ") +
                                     QString::number(books.dataRows()) + QStringLiteral(" filas"),
                                 1);
                }
                if (books.dataRows() > limits.maxDataRows || lowMemory)
                    split();
            }
        }
        if (part->brokenOff()) {
            log.line(QStringLiteral("Error leyendo ") + path + QStringLiteral(" en la fila ") +
                         QString::number(rowIndex + 1) + QStringLiteral(": ") + part->errorMessage(),
                     1);
            partFailure = language.message(96);
        }
        printProgress();
        if (savesFailed && !books.everStarted())
            break;
    }

    if (books.hasBook()) {
        if (!books.save(false))
            savesFailed = true;
    } else if (!books.everStarted()) {
        return result;
    }
    result.writtenFiles = books.savedFiles();
    if (savesFailed) {
        result.message = language.message(94);
        return result;
    }
    if (!partFailure.isEmpty()) {
        result.message = partFailure;
        return result;
    }
    result.success = true;
    result.message = language.message(95);
    return result;
}
