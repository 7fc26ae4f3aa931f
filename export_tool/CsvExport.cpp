#include "export_tool/CsvExport.h"

#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kWriteChunk = 1 << 20;

} // namespace

QString csvOutputName(const QString& chosenName)
{
    const QString name = chosenName.trimmed();
    if (QFileInfo(name).suffix() == QLatin1String("csv"))
        return name;
    return name + QStringLiteral(".csv");
}

QStringList headerDayNames(const QString& firstPartPath)
{
    auto reader = phv::workbook::SheetRowReader::open(firstPartPath);
    if (!reader)
        return exportrows::noDayNames();
    phv::workbook::Row row;
    while (reader->next(row)) {
        if (row.index < 2)
            continue;
        const SourceRecord record = exportrows::recordFromCells(row.cells, false);
        if (exportrows::hasHoursText(record))
            return exportrows::weekdayNames(record.fields.value(5), record.harvestWeekday);
    }
    return exportrows::noDayNames();
}

ExportResult runCsvExport(const ExportJob& job, ExportEnvironment& environment)
{
    ExportLog& log = *environment.log;
    const LanguageTable& language = *environment.language;
    ExportResult result;
    result.message = language.message(65);

    const QString fileName = csvOutputName(job.chosenName);
    ExportLayout layout(job.hoursInOneColumn, job.reviewsInOneCell, language);
    if (!job.hoursInOneColumn && job.partCount > 0)
        layout.setDayNames(headerDayNames(exportparts::partPath(job.projectFolder, 1)));

    QSaveFile output;
    bool created = false;
    bool writeFailed = false;
    QString partFailure;
    QByteArray buffer;
    buffer.reserve(kWriteChunk + kWriteChunk / 4);
    long long rowsCounted = 0;
    auto flush = [&]() {
        if (!buffer.isEmpty() && output.write(buffer) != buffer.size())
            writeFailed = true;
        buffer.clear();
    };

    if (job.partCount <= 0)
        log.line(QStringLiteral("Sin partes que exportar en ") + job.projectFolder, 1);

    for (int partNumber = 1; partNumber <= job.partCount; ++partNumber) {
        const QString path = exportparts::partPath(job.projectFolder, partNumber);
        QString error;
        auto part = PartReader::open(path, log, &error);
        if (!part) {
            const QString failure = language.message(64) + path;
            result.message = failure;
            if (partNumber == 1)
                break;
            partFailure = failure;
            continue;
        }
        if (partNumber == 1) {
            log.line(QStringLiteral("Archivo Destino (createFile): ") + fileName, 1);
            output.setFileName(fileName);
            if (!output.open(QIODevice::WriteOnly)) {
                log.line(QStringLiteral("Error creando Archivo: ") + fileName + QStringLiteral(" (") +
                             output.errorString() + QLatin1Char(')'),
                         1);
                result.message = language.message(63);
                break;
            }
            created = true;
        }
        result.message = language.message(65);
        log.line(QStringLiteral("Procesando ") + QString::number(part->lastRow() - 1) + QStringLiteral(" filas y ") +
                     QString::number(part->lastCol()) + QStringLiteral(" columnas..."),
                 1);
        part->warnAboutMissingColumns(log);

        int rowIndex = 0;
        QStringList cells;
        QVector<int> nonText;
        while (part->next(rowIndex, cells, &nonText)) {
            if (rowIndex < 1 || (rowIndex == 1 && partNumber > 1))
                continue;
            ++rowsCounted;
            if (rowIndex % 300 == 0 && environment.printLine)
                environment.printLine(QStringLiteral("Writing line: ") + QString::number(rowsCounted));
            for (int column : nonText)
                log.line(QStringLiteral("Error en fila ") + QString::number(rowIndex) + QStringLiteral(", columna ") +
                         QString::number(column));
            if (rowIndex == 1) {
                buffer += layout.csvHeaderLine(exportrows::headerCells(cells));
            } else {
                const SourceRecord record = exportrows::recordFromCells(cells, true);
                result.rowsWritten += layout.appendCsvLines(record, buffer);
                ++result.recordsRead;
            }
            if (buffer.size() >= kWriteChunk)
                flush();
        }
        if (part->brokenOff()) {
            log.line(QStringLiteral("Error leyendo ") + path + QStringLiteral(" en la fila ") +
                         QString::number(rowIndex + 1) + QStringLiteral(": ") + part->errorMessage(),
                     1);
            partFailure = language.message(64) + path;
        }
        if (environment.printLine)
            environment.printLine(QStringLiteral("Writing line: ") + QString::number(rowsCounted));
    }

    if (created) {
        flush();
        if (writeFailed || !output.commit()) {
            log.line(QStringLiteral("Error escribiendo Archivo: ") + fileName + QStringLiteral(" (") +
                         output.errorString() + QLatin1Char(')'),
                     1);
            result.message = language.message(63);
            return result;
        }
        result.writtenFiles << fileName;
    }
    if (!partFailure.isEmpty())
        result.message = partFailure;
    result.success = created && result.rowsWritten > 0 && partFailure.isEmpty();
    if (result.success)
        result.message = language.message(62);
    return result;
}
