/*
 * Connects the main window to the project functions. Opening a project and resuming an interrupted
 * run share openIntoMainWindow(), which loads the data first and fills the window only after that
 * succeeded. Saving and exporting go the other way: the window supplies the keyword text and a
 * status line through small callbacks. The exports drop the tool's exit code, so their outcome
 * shows only in the status line and the trace.
 */
#include "project/ProjectSteps.h"

#include "core/AppContext.h"
#include "core/MainWindowPort.h"
#include "core/Wait.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "project/ExportLaunch.h"
#include "project/ProjectStore.h"
#include "project/TemporaryWorkbook.h"

namespace phv::project {

namespace {

// Opens a project into the main window: records, keywords, settings and location choices.
bool openIntoMainWindow(AppContext& context, MainWindowPort& window, const QString& dataFile)
{
    MainWindowPort* port = &window;
    // Called every 500th row and once more after the last one.
    const OpenResult result = openProject(context, dataFile, port->recordLines(), temporaryWorkbook(context), [port](int row) {
        port->setStatusLine1(QStringLiteral("Reading line: ") + QString::number(row));
        // Loading runs in this thread, so without this call the status text would not be painted
        // until the end.
        phv::responsiveWaitUnscaled(0);
    });
    if (!result.loaded)
        return false;
    port->setResultRowCount(result.records);
    port->setFirstColumnTitle(context.language.message(msg::Name) + QStringLiteral(" (") +
                              QString::number(result.records) + QLatin1Char(')'));
    port->setKeywordText(context.proyecto.keywords);
    port->locationChoices().restoreFrom(context.proyecto, context.config, *context.dialogs);
    port->showSettings();
    port->projectOpened();
    // The keywords are read back from the window, not from the project, after all the steps that
    // fill it. Both buttons therefore follow what the user sees, and text of blanks alone keeps
    // them disabled.
    const bool haveKeywords = !port->keywordText().trimmed().isEmpty();
    port->setStartEnabled(haveKeywords);
    port->setContinueEnabled(haveKeywords);
    return true;
}

} // namespace

void ProgramProjectSteps::setTemporaryWorkbookPath(AppContext& context)
{
    temporaryWorkbook(context).setCurrentPart(TemporaryWorkbook::noProjectPartPath());
}

bool ProgramProjectSteps::loadSpreadsheetLibrary(AppContext&)
{
    return true; // our workbook layer is built in
}

void ProgramProjectSteps::loadCurrentProject(AppContext& context, MainWindowPort& window)
{
    // The callback runs, if at all, before resumeInterruptedRun() returns, so capturing both
    // arguments by reference is enough. In autostart mode no question is asked.
    resumeInterruptedRun(context, context.flags.autostartMode, [&context, &window](const QString& dataFile) {
        return openIntoMainWindow(context, window, dataFile);
    });
}

bool ProgramProjectSteps::openProject(AppContext& context, MainWindowPort& window, const QString& dataFilePath)
{
    return openIntoMainWindow(context, window, dataFilePath);
}

void ProgramProjectSteps::saveProject(AppContext& context, MainWindowPort& window)
{
    ProjectHooks projectHooks;
    // A callback rather than a fixed text, because saveProjectAs() asks for the keywords anew on
    // each attempt. The other hook stays unset, and saveToPlan() tests it before calling.
    projectHooks.keywordText = [&window] { return window.keywordText(); };
    saveProjectAs(context, projectHooks);
}

namespace {
std::function<void(const QString&)> statusLineOf(MainWindowPort& window)
{
    // Holds a reference to the window, so the returned function must not outlive it; the exports
    // finish before their caller returns.
    return [&window](const QString& text) { window.setStatusLine1(text); };
}
} // namespace

void ProgramProjectSteps::exportCsv(AppContext& context, MainWindowPort& window)
{
    exportToCsv(context, statusLineOf(window));
}

void ProgramProjectSteps::exportXls(AppContext& context, MainWindowPort& window)
{
    exportToSpreadsheet(context, statusLineOf(window));
}

void ProgramProjectSteps::exportJsonLines(AppContext& context, MainWindowPort& window)
{
    exportToJsonLines(context, statusLineOf(window));
}

void ProgramProjectSteps::exportGeoJson(AppContext& context, MainWindowPort& window)
{
    exportToGeoJson(context, statusLineOf(window));
}

} // namespace phv::project
