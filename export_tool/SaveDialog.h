#pragma once
// The only Widgets code of the export tool: its save dialog and its result box.

#include "export_tool/ExportRun.h"

class DialogExportUi : public ExportUi
{
public:
    bool chooseFileName(const QString& title, const QString& startFolder, const QString& filters,
                        QString* name) override;
    void showResult(const QString& title, const QString& text, bool isError) override;
    void offerPlainChoice(const QString& label, bool plain) override;
    bool plainChoice() const override { return m_plain; }

private:
    bool m_offered = false;
    bool m_plain = false;
    QString m_label;
};
