/*
 * Copies the records of the numbered project parts, in part order, into one text file. Each row
 * read becomes a SourceRecord, which the writer turns into bytes at the end of a shared buffer;
 * full buffers go to the temporary output file. The writer is called in a fixed order: begin once
 * part 1 is open, header, the records, then end. Only the commit at the very end makes the file
 * appear under its chosen name.
 */
#include "export_tool/TextExport.h"

#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "project/files/ProjectFormat.h"

#include <QFileInfo>
#include <QSaveFile>

using phv::projectformat::HeaderRow;

namespace {

constexpr int kWriteChunk = 1 << 20;

} // namespace

QString textOutputName(const QString& chosenName, const QString& extension)
{
    const QString name = chosenName.trimmed();
    // Only the text after the last dot counts: for "csv", "a.b.csv" stays as it is and "report.v2"
    // becomes "report.v2.csv".
    if (QFileInfo(name).suffix() == extension)
        return name;
    return name + QLatin1Char('.') + extension;
}

ExportResult runTextExport(const ExportJob& job, ExportEnvironment& environment, const QString& extension,
                           TextRecordWriter& writer, const TextExportTexts& texts)
{
    ExportLog& log = *environment.log;
    const LanguageTable& language = *environment.language;
    ExportResult result;
    // Stands as the answer for each early way out that sets no other message.
    result.message = language.message(phv::msg::NoDataToExport);
    const QString notCreated = language.message(texts.notCreated);
    const QString createdText = language.message(texts.created);

    const QString fileName = textOutputName(job.chosenName, extension);
    // Written aside and renamed over the destination only on success: a failed export never
    // replaces a file the user already has.
    QSaveFile output;
    bool created = false;
    bool writeFailed = false;
    QByteArray buffer;
    // The size is tested only after a whole record was appended, so the buffer can pass the chunk
    // size; it starts with room for a quarter more.
    buffer.reserve(kWriteChunk + kWriteChunk / 4);
    long long rowsCounted = 0;
    auto flush = [&]() {
        // A short write only sets the flag. Reading goes on, and the failure is reported once,
        // before the commit.
        if (!buffer.isEmpty() && output.write(buffer) != buffer.size())
            writeFailed = true;
        buffer.clear();
    };

    if (job.partCount <= 0)
        log.line(QStringLiteral("Sin partes que exportar en ") + job.projectFolder, 1);

    for (int partNumber = 1; partNumber <= job.partCount; ++partNumber) {
        auto part = PartReader::openPart(job.projectFolder, partNumber, log, result.skippedParts);
        if (!part) {
            // Part 1 creates the file and supplies the header, so without it the export ends here;
            // a later part that does not open is passed over.
            if (partNumber == 1)
                break;
            continue;
        }
        if (partNumber == 1) {
            log.line(QStringLiteral("Archivo Destino (createFile): ") + fileName, 1);
            output.setFileName(fileName);
            if (!output.open(QIODevice::WriteOnly)) {
                log.line(QStringLiteral("Error creando Archivo: ") + fileName + QStringLiteral(" (") +
                             output.errorString() + QLatin1Char(')'),
                         1);
                result.message = notCreated;
                return result;
            }
            created = true;
            writer.begin(buffer);
        }
        log.line(QStringLiteral("Procesando ") + QString::number(part->lastRow() - 1) + QStringLiteral(" filas y ") +
                     QString::number(part->lastCol()) + QStringLiteral(" columnas..."),
                 1);
        part->warnAboutMissingColumns(log);

        int rowIndex = 0;
        QStringList cells;
        QVector<int> nonText;
        while (part->next(rowIndex, cells, &nonText)) {
            // Only part 1 passes its header row on, so the output gets one header however many
            // parts there are.
            if (rowIndex < HeaderRow || (rowIndex == HeaderRow && partNumber > 1))
                continue;
            ++rowsCounted;
            // The row number within the part sets the pace, but the number printed runs on across
            // parts and includes the header row.
            if (rowIndex % 300 == 0 && environment.printLine)
                environment.printLine(QStringLiteral("Writing line: ") + QString::number(rowsCounted));
            for (int column : nonText)
                log.line(QStringLiteral("Error en fila ") + QString::number(rowIndex) + QStringLiteral(", columna ") +
                         QString::number(column));
            if (rowIndex == HeaderRow) {
                writer.header(exportrows::headerCells(cells), buffer);
            } else {
                const SourceRecord record = exportrows::recordFromCells(cells, writer.mergeQuotedBreaks());
                // A record may give no line or several: one that gives three adds 3 to rowsWritten
                // and 1 to recordsRead.
                result.rowsWritten += writer.record(record, buffer);
                ++result.recordsRead;
            }
            if (buffer.size() >= kWriteChunk)
                flush();
        }
        part->reportBreak(log, rowIndex, result.skippedParts);
        if (environment.printLine)
            environment.printLine(QStringLiteral("Writing line: ") + QString::number(rowsCounted));
    }

    // Replaces the "no data" text, so an export that wrote nothing names the parts it could not
    // read; success overwrites it below.
    if (!result.skippedParts.isEmpty())
        result.message = language.message(phv::msg::FileNotRead) + result.skippedParts.join(QStringLiteral(", "));
    if (!created)
        return result;
    // A header alone does not count as an export: the temporary file is dropped and a file already
    // at the destination stays untouched.
    if (result.rowsWritten <= 0) {
        output.cancelWriting();
        return result;
    }
    // The writer's closing text lands in the buffer too, so the last flush must come after it and
    // before the commit.
    writer.end(buffer);
    flush();
    // After a failed write the commit is not even tried, and QSaveFile discards its temporary file
    // when it is destroyed.
    if (writeFailed || !output.commit()) {
        log.line(QStringLiteral("Error escribiendo Archivo: ") + fileName + QStringLiteral(" (") +
                     output.errorString() + QLatin1Char(')'),
                 1);
        result.message = notCreated;
        return result;
    }
    result.writtenFiles << fileName;
    result.success = true;
    result.message = exportparts::successMessage(createdText, result.skippedParts, language);
    return result;
}
