/*
 * Carries one export from start to end: it loads the language, opens the log, fills an ExportJob
 * from the parameters and the project's data file, asks the ExportUi for a file name, runs the
 * exporter that belongs to the function letter, then logs and shows the result. The job gathers
 * what the command line, the project and the user decide, so it has to be complete before an
 * exporter starts. An invalid function ends the run early, while a missing project folder or data
 * file is logged and the run goes on.
 */
#include "export_tool/ExportRun.h"

#include "export_tool/ChangesExport.h"
#include "export_tool/CsvExport.h"
#include "export_tool/ExportLog.h"
#include "export_tool/JsonExport.h"
#include "export_tool/ProjectParts.h"
#include "export_tool/StartFolder.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "project/files/ProjectDataFile.h"
#include "project/files/WorkbookParts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What differs between the export functions outside the exporters themselves. The texts member is
// handed on for the two JSON kinds; the other kinds leave it empty.
struct ExportKind
{
    QString logLabel;
    QString filter; // the type's own filter of the save dialog
    bool spreadsheet = false;
    int title = phv::msg::SaveCsvTitle; // of the save dialog
    TextExportTexts texts;
};

ExportKind exportKind(const QString& function)
{
    using namespace phv::msg;
    if (function == QLatin1String("X"))
        return {QStringLiteral("Disco_XLS_EXPORT()"),
                QStringLiteral("XLSX (*.xlsx);;XLS (*.xls)"),
                true,
                SaveExcelTitle,
                {}};
    if (function == QLatin1String("J"))
        return {QStringLiteral("Disco_JSONL_EXPORT()"),
                QStringLiteral("JSON Lines (*.jsonl)"),
                false,
                SaveJsonLinesTitle,
                {JsonLinesCreated, JsonLinesNotCreated}};
    // The spreadsheet flag is false although XLSX is on offer: set, it would drop the all-files
    // filter and bring up the plain choice.
    if (function == QLatin1String("D"))
        return {QStringLiteral("Disco_CHANGES_EXPORT()"),
                QStringLiteral("CSV (*.csv);;XLSX (*.xlsx);;XLS (*.xls);;JSON Lines (*.jsonl)"),
                false,
                SaveChangesTitle,
                {}};
    if (function == QLatin1String("G"))
        return {QStringLiteral("Disco_GEOJSON_EXPORT()"),
                QStringLiteral("GeoJSON (*.geojson)"),
                false,
                SaveGeoJsonTitle,
                {GeoJsonCreated, GeoJsonNotCreated}};
    // Reached for "C", as runExportTool() has turned away unknown letters before.
    return {QStringLiteral("Disco_CSV_EXPORT()"), QStringLiteral("CSV (*.csv)"), false, SaveCsvTitle, {}};
}

} // namespace

// Returns 1 after a successful export and also when the user cancels, 0 for an invalid function or
// a failed export.
int runExportTool(const ExportParameters& parameters, ExportUi& ui, const ExportRunOptions& options)
{
    LanguageTable language;
    language.load(parameters.language, options.programFolder);

    ExportLog log;
    if (!parameters.functionIsValid()) {
        // Logged too, so that a wrong call leaves a trace beside the exports' logs.
        log.open(options.programFolder, language.message(phv::msg::TraceCreationDate));
        log.line(parameterErrorLine(parameters), 0);
        if (options.printError)
            options.printError(QStringLiteral("phvexport_v2: FUNCION must be C, X, J, G or D. ") +
                               parameterErrorLine(parameters).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return 0;
    }
    // The message joins programFolder and "LOGS" directly, so the folder is expected to end in a
    // slash. A log that cannot be opened does not stop the export.
    if (!log.open(options.programFolder, language.message(phv::msg::TraceCreationDate)) && options.printError)
        options.printError(QStringLiteral("phvexport_v2: cannot write the log file in ") + options.programFolder +
                           QStringLiteral("LOGS"));

    ExportJob job;
    job.projectFolder = phv::projectformat::folderWithSlash(parameters.projectFolder);
    job.hoursInOneColumn = parameters.hoursInOneColumn != 0;
    job.reviewsInOneCell = parameters.reviewsInOneRow != 0;
    job.plain = parameters.plain != 0;
    job.extraColumns = parameters.extraColumns != 0;

    STRconfig config;
    STRProyecto project;
    const QString dataFile = job.projectFolder + phv::datafile::fileName();
    // Neither case ends the run. The folder is tested first, so the log names a missing folder
    // instead of an unreadable data file.
    if (job.projectFolder.isEmpty() || !QFileInfo(job.projectFolder).isDir()) {
        log.line(QStringLiteral("No existe la carpeta del proyecto: ") + parameters.projectFolder, 1);
    } else if (!phv::datafile::read(dataFile, config, project, parameters.language).loaded()) {
        log.line(QStringLiteral("No se pudo leer el archivo de datos: ") + dataFile, 1);
    }
    config.CSVhorariosEn1Columna = int8_t(job.hoursInOneColumn);
    config.CSVopinionesEn1Fila = int8_t(job.reviewsInOneCell);
    project.rutaPROYECTO = job.projectFolder;
    // The count used may differ from the stored number, so the log line shows both.
    job.partCount = phv::project::lastPresentPart(job.projectFolder, project.xlsParteNumero);
    log.line(QStringLiteral("Partes a exportar: ") + QString::number(job.partCount) +
                 QStringLiteral(" (xlsParteNumero=") + QString::number(project.xlsParteNumero) + QLatin1Char(')'),
             1);

    const ExportKind kind = exportKind(parameters.function);
    log.line(kind.logLabel);
    const QString title = language.message(kind.title);
    const QString filters = kind.spreadsheet
                                ? kind.filter
                                : kind.filter + QStringLiteral(";;") + language.message(phv::msg::AllFiles) + QStringLiteral(" (*.*)");
    const bool offersPlain = parameters.function == QLatin1String("C") || kind.spreadsheet;
    if (offersPlain)
        ui.offerPlainChoice(language.message(phv::msg::PlainExportOption), job.plain);
    QString chosen;
    const QString startFolder = saveDialogStartFolder(options.programFolder, options.documentsFolder);
    // A blank name counts as cancelling. The return comes before the folder is remembered and
    // before an exporter runs, so neither happens.
    if (!ui.chooseFileName(title, startFolder, filters, &chosen) || chosen.trimmed().isEmpty()) {
        log.line(QStringLiteral("Cancelado por el usuario"), 1);
        return 1;
    }
    // Read after the dialog, since the user may have changed the choice there; it then overrides
    // the PLANO parameter, and the new value is printed.
    if (offersPlain && ui.plainChoice() != job.plain) {
        job.plain = ui.plainChoice();
        if (options.printLine)
            options.printLine(QStringLiteral("PLANO=") + (job.plain ? QStringLiteral("1") : QStringLiteral("0")));
    }
    QString folderError;
    // With SALIDA given the test stops at once and the remembered folder stays as it was. A
    // failure to store it costs a log line, not the export.
    if (!parameters.hasOutputName && !rememberExportFolder(options.programFolder, chosen, &folderError))
        log.line(QStringLiteral("No se pudo recordar la carpeta: ") + folderError, 1);

    ExportEnvironment environment;
    // Both pointers refer to locals of this function, so an exporter must not keep them beyond its
    // call.
    environment.log = &log;
    environment.language = &language;
    environment.printLine = options.printLine;
    environment.freeMemoryShare = options.freeMemoryShare;
    job.chosenName = chosen;
    ExportResult result;
    // Needs its own branch because its spreadsheet flag is false: without it "D" would fall
    // through to the JSON Lines writer.
    if (parameters.function == QLatin1String("D")) {
        result = runChangesExport(job, environment);
    } else if (kind.spreadsheet) {
        result = runSpreadsheetExport(job, environment, options.limits);
    } else if (parameters.function == QLatin1String("C")) {
        result = runCsvExport(job, environment);
    } else {
        const bool geo = parameters.function == QLatin1String("G");
        JsonRecordWriter writer(geo ? JsonRecordWriter::GeoJson : JsonRecordWriter::JsonLines, log);
        result = runTextExport(job, environment, geo ? QStringLiteral("geojson") : QStringLiteral("jsonl"), writer,
                               kind.texts);
    }

    log.line(QStringLiteral("Resultado: ") + (result.success ? QStringLiteral("1 ") : QStringLiteral("0 ")) +
                 result.message + QStringLiteral(" (") + QString::number(result.recordsRead) +
                 QStringLiteral(" fichas, ") + QString::number(result.rowsWritten) + QStringLiteral(" filas; ") +
                 result.writtenFiles.join(QStringLiteral(", ")) + QLatin1Char(')'),
             0);
    if (result.success)
        ui.showResult(language.message(phv::msg::Information), result.message, false);
    else
        ui.showResult(QStringLiteral("Error"), result.message, true);
    log.close();
    return result.success ? 1 : 0;
}
