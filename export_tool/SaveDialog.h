#pragma once
// The only Widgets code of the export tool: its save dialog and its result box.

#include "export_tool/ExportRun.h"

class DialogExportUi : public ExportUi
{
public:
    bool chooseFileName(const QString& title, const QString& startFolder, const QString& filters,
                        QString* name) override;
    void showResult(const QString& title, const QString& text, bool isError) override;
};
