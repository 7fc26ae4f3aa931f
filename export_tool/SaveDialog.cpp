/*
 * Asks for the destination with a save dialog and shows the result in a message box.
 * offerPlainChoice() must come before chooseFileName(), because it decides which dialog appears,
 * and plainChoice() gives the user's answer only after that dialog was accepted.
 */
#include "export_tool/SaveDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

void DialogExportUi::offerPlainChoice(const QString& label, bool plain)
{
    m_offered = true;
    m_label = label;
    m_plain = plain;
}

bool DialogExportUi::chooseFileName(const QString& title, const QString& startFolder, const QString& filters,
                                    QString* name)
{
    if (!m_offered) {
        *name = QFileDialog::getSaveFileName(nullptr, title, startFolder, filters);
        return !name->isEmpty();
    }
    // The platform's own dialog takes no extra widget: Qt's dialog carries the plain choice.
    QFileDialog dialog(nullptr, title, startFolder, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog owns the check box as its parent, so the box must be read before the dialog goes
    // out of scope.
    auto* plain = new QCheckBox(m_label, &dialog);
    plain->setObjectName(QStringLiteral("PlainExportChoice"));
    plain->setChecked(m_plain);
    // Adds a new row below the existing ones, across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(plain, grid->rowCount(), 0, 1, grid->columnCount());
    // Cancelling leaves m_plain at its preset, so a changed tick counts only together with a
    // chosen name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        name->clear();
        return false;
    }
    *name = dialog.selectedFiles().first();
    m_plain = plain->isChecked();
    return !name->isEmpty();
}

void DialogExportUi::showResult(const QString& title, const QString& text, bool isError)
{
    if (isError)
        QMessageBox::critical(nullptr, title, text);
    else
        QMessageBox::information(nullptr, title, text);
}
