#include "project/ProjectSteps.h"

#include "core/AppContext.h"
#include "core/MainWindowPort.h"
#include "core/ProgramHooks.h"
#include "core/ProgramState.h"
#include "core/Wait.h"
#include "project/ExportLaunch.h"
#include "project/ProjectStore.h"
#include "project/TemporaryWorkbook.h"

namespace phv::project {

namespace {

void showStatus(const QString& text)
{
    if (auto* port = phv::mainWindowPort())
        port->setStatusLine1(text);
}

// Opens a project into the main window: records, keywords, settings and location choices.
bool openIntoMainWindow(AppContext& context, const QString& dataFile)
{
    MainWindowPort* port = phv::mainWindowPort();
    if (!port)
        return false;
    // Called every 500th row and once more after the last one.
    const OpenResult result = openProject(context, dataFile, port->recordLines(), temporaryWorkbook(), [](int row) {
        showStatus(QStringLiteral("Reading line: ") + QString::number(row));
        phv::responsiveWait(0);
    });
    if (!result.loaded)
        return false;
    port->setResultRowCount(result.records);
    port->setFirstColumnTitle(QStringLiteral("Nombre (") + QString::number(result.records) + QLatin1Char(')'));
    port->setKeywordText(context.proyecto.keywords);
    port->locationChoices().restoreFrom(context.proyecto, context.config);
    port->showSettings();
    const bool haveKeywords = !port->keywordText().trimmed().isEmpty();
    port->setStartEnabled(haveKeywords);
    port->setContinueEnabled(haveKeywords);
    return true;
}

QString keywordBox(const AppContext& context)
{
    if (auto* port = phv::mainWindowPort())
        return port->keywordText();
    return context.proyecto.keywords;
}

} // namespace

void install()
{
    auto& hooks = phv::hooks::programHooks();
    hooks.setTemporaryWorkbookPath = [](AppContext&) {
        temporaryWorkbook().setCurrentPart(TemporaryWorkbook::noProjectPartPath());
    };
    hooks.loadSpreadsheetLibrary = [](AppContext&) { return true; }; // our workbook layer is built in
    hooks.openProject = [](AppContext& context, const QString& dataFile) {
        return openIntoMainWindow(context, dataFile);
    };
    hooks.loadCurrentProject = [](AppContext& context) {
        resumeInterruptedRun(context, phv::state::autostartMode(),
                             [&context](const QString& dataFile) { return openIntoMainWindow(context, dataFile); });
    };
    hooks.saveProject = [](AppContext& context) {
        ProjectHooks projectHooks;
        projectHooks.keywordText = [&context] { return keywordBox(context); };
        saveProjectAs(context, projectHooks);
    };
    hooks.exportCsv = [](AppContext& context) { exportToCsv(context, showStatus); };
    hooks.exportXls = [](AppContext& context) { exportToSpreadsheet(context, showStatus); };
    hooks.exportJsonLines = [](AppContext& context) { exportToJsonLines(context, showStatus); };
    hooks.exportGeoJson = [](AppContext& context) { exportToGeoJson(context, showStatus); };
}

} // namespace phv::project
