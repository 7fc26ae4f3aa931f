#pragma once
// The real message boxes and file dialogs behind the program's UserDialogs.

namespace phv {
class UserDialogs;
}

namespace phv::ui {

// Installs QMessageBox / QFileDialog presenters (PLACEHARVEST_NO_DIALOGS=1 still wins).
void installDialogPresenters(UserDialogs& dialogs);

} // namespace phv::ui
