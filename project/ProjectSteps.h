#pragma once
// The project steps of the windowed program: the temporary workbook path at start-up,
// reopening or restoring the current project, Save, Open and the export buttons.

#include "core/ProgramParts.h"

namespace phv::project {

class ProgramProjectSteps final : public phv::ProjectSteps
{
public:
    void setTemporaryWorkbookPath(AppContext& context) override;
    bool loadSpreadsheetLibrary(AppContext& context) override;
    void loadCurrentProject(AppContext& context, MainWindowPort& window) override;
    bool openProject(AppContext& context, MainWindowPort& window, const QString& dataFilePath) override;
    void saveProject(AppContext& context, MainWindowPort& window) override;
    void exportCsv(AppContext& context, MainWindowPort& window) override;
    void exportXls(AppContext& context, MainWindowPort& window) override;
    void exportJsonLines(AppContext& context, MainWindowPort& window) override;
    void exportGeoJson(AppContext& context, MainWindowPort& window) override;
};

} // namespace phv::project
