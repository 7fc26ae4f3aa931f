/*
 * Fills two slots of the program's hook table: one points the workbook writer at the no-project
 * part path, the other just traces a line and reports success.
 */
#include "project/ProjectHooks.h"

#include "app/core/ProgramHooks.h"
#include "app/core/Trace.h"
#include "project/TemporaryWorkbook.h"

namespace phv::project {

void registerWorkbookHooks()
{
    auto& hooks = phv::hooks::programHooks();
    hooks.setTemporaryWorkbookPath = [](AppContext&) {
        temporaryWorkbook().setCurrentPart(TemporaryWorkbook::noProjectPartPath());
    };
    hooks.loadSpreadsheetLibrary = [](AppContext&) {
        trace::line(QStringLiteral("LIBRERÍA DE HOJAS DE CÁLCULO: XLSX y XLS integrados"), -1);
        return true;
    };
}

} // namespace phv::project
