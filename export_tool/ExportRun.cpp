#include "export_tool/ExportRun.h"

#include "export_tool/CsvExport.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"
#include "common/ProjectDataFile.h"

#include <QDir>
#include <QFileInfo>

int runExportTool(const ExportParameters& parameters, ExportUi& ui, const ExportRunOptions& options)
{
    LanguageTable language;
    language.load(parameters.language, options.programFolder);

    ExportLog log;
    if (!parameters.functionIsValid()) {
        // Logged too, so that a wrong call leaves a trace beside the exports' logs.
        log.open(options.programFolder, language.message(15));
        log.line(parameterErrorLine(parameters), 0);
        if (options.printError)
            options.printError(QStringLiteral("phvexport_v2: FUNCION must be C or X. ") +
                               parameterErrorLine(parameters).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return 0;
    }
    if (!log.open(options.programFolder, language.message(15)) && options.printError)
        options.printError(QStringLiteral("phvexport_v2: cannot write the log file in ") + options.programFolder +
                           QStringLiteral("LOGS"));

    ExportJob job;
    job.projectFolder = exportparts::folderWithSlash(parameters.projectFolder);
    job.hoursInOneColumn = parameters.hoursInOneColumn != 0;
    job.reviewsInOneCell = parameters.reviewsInOneRow != 0;

    STRconfig config;
    STRProyecto project;
    const QString dataFile = job.projectFolder + phv::datafile::fileName();
    if (job.projectFolder.isEmpty() || !QFileInfo(job.projectFolder).isDir()) {
        log.line(QStringLiteral("No existe la carpeta del proyecto: ") + parameters.projectFolder, 1);
    } else if (!phv::datafile::read(dataFile, config, project, parameters.language).loaded()) {
        log.line(QStringLiteral("No se pudo leer el archivo de datos: ") + dataFile, 1);
    }
    config.CSVhorariosEn1Columna = int8_t(job.hoursInOneColumn);
    config.CSVopinionesEn1Fila = int8_t(job.reviewsInOneCell);
    project.rutaPROYECTO = job.projectFolder;
    job.partCount = exportparts::partsToExport(job.projectFolder, project.xlsParteNumero);
    log.line(QStringLiteral("Partes a exportar: ") + QString::number(job.partCount) +
                 QStringLiteral(" (xlsParteNumero=") + QString::number(project.xlsParteNumero) + QLatin1Char(')'),
             1);

    const bool csv = parameters.function == QLatin1String("C");
    log.line(csv ? QStringLiteral("Disco_CSV_EXPORT()") : QStringLiteral("Disco_XLS_EXPORT()"));
    const QString title = language.message(csv ? 50 : 93);
    const QString filters = csv ? QStringLiteral("CSV (*.csv);;") + language.message(51) + QStringLiteral(" (*.*)")
                                : QStringLiteral("XLSX (*.xlsx);;XLS (*.xls)");
    QString chosen;
    if (!ui.chooseFileName(title, options.programFolder, filters, &chosen) || chosen.trimmed().isEmpty()) {
        log.line(QStringLiteral("Cancelado por el usuario"), 1);
        return 1;
    }

    ExportEnvironment environment;
    environment.log = &log;
    environment.language = &language;
    environment.printLine = options.printLine;
    environment.freeMemoryShare = options.freeMemoryShare;
    job.chosenName = chosen;
    const ExportResult result =
        csv ? runCsvExport(job, environment) : runSpreadsheetExport(job, environment, options.limits);

    log.line(QStringLiteral("Resultado: ") + (result.success ? QStringLiteral("1 ") : QStringLiteral("0 ")) +
                 result.message + QStringLiteral(" (") + QString::number(result.recordsRead) +
                 QStringLiteral(" fichas, ") + QString::number(result.rowsWritten) + QStringLiteral(" filas; ") +
                 result.writtenFiles.join(QStringLiteral(", ")) + QLatin1Char(')'),
             0);
    if (result.success)
        ui.showResult(language.message(58), result.message, false);
    else
        ui.showResult(QStringLiteral("Error"), result.message, true);
    log.close();
    return result.success ? 1 : 0;
}
