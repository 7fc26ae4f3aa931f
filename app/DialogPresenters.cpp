/*
 * Turns the program's dialog requests into modal Qt dialogs and their results into the program's
 * answers. installDialogPresenters() hands over the three functions, and each looks up the active
 * window when called, so windows opened after installation can become parents too.
 */
#include "app/DialogPresenters.h"

#include "core/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace phv::ui {

namespace {

dialogs::Answer showMessage(const dialogs::Request& request)
{
    using dialogs::Answer;
    using dialogs::Buttons;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setText(request.text);
    switch (request.icon) {
    case dialogs::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case dialogs::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case dialogs::Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case dialogs::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case dialogs::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons buttons;
    // Escape and the title bar's close button count as this button: Cancel where there is one,
    // else No, else Ok.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (request.buttons) {
    case Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; escape = QMessageBox::No; break;
    case Buttons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    box.setEscapeButton(escape);
    // The box stays above other windows, so a waiting question is not buried.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    // Ok lands here, as does any result not named above. With Ok or OkCancel buttons it means Ok;
    // a yes-or-no question takes the request's safeAnswer instead of a guess.
    default: return request.buttons == Buttons::Ok || request.buttons == Buttons::OkCancel ? Answer::Ok : request.safeAnswer;
    }
}

// Both Qt calls return an empty string on cancel, which callers take as no file chosen.
QString showFileDialog(const dialogs::FileRequest& request)
{
    QWidget* parent = QApplication::activeWindow();
    if (request.save)
        return QFileDialog::getSaveFileName(parent, request.title, request.startPath, request.filter);
    return QFileDialog::getOpenFileName(parent, request.title, request.startPath, request.filter);
}

QString showTextInput(const dialogs::TextRequest& request)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setLabelText(request.prompt);
    box.setTextValue(request.defaultText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Cancelling and accepting an empty text both give an empty string, so the caller cannot tell
    // them apart.
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

} // namespace

void installDialogPresenters(UserDialogs& dialogs)
{
    dialogs.setPresenters(showMessage, showFileDialog);
    dialogs.setTextPresenter(showTextInput);
}

} // namespace phv::ui
