#pragma once
// The real message boxes and file dialogs behind phv::dialogs.

namespace phv::ui {

// Installs QMessageBox / QFileDialog presenters (PLACEHARVEST_NO_DIALOGS=1 still wins).
void installDialogPresenters();

} // namespace phv::ui
