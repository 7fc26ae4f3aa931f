/*
 * Asks for the export's file name and shows its outcome in Qt's standard dialogs, without a parent
 * window.
 */
#include "export_tool/SaveDialog.h"

#include <QFileDialog>
#include <QMessageBox>

bool DialogExportUi::chooseFileName(const QString& title, const QString& startFolder, const QString& filters,
                                    QString* name)
{
    *name = QFileDialog::getSaveFileName(nullptr, title, startFolder, filters);
    // The dialog returns an empty name when the user cancels.
    return !name->isEmpty();
}

void DialogExportUi::showResult(const QString& title, const QString& text, bool isError)
{
    if (isError)
        QMessageBox::critical(nullptr, title, text);
    else
        QMessageBox::information(nullptr, title, text);
}
