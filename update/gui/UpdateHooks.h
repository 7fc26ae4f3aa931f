#pragma once
// Registers the update steps with start-up (phv::hooks::programHooks()): chooseUpdateServer
// probes the servers, checkForUpdate runs the update check with the update window over
// `mainWindow` and then the companion-file repair, and answers true when the program is to
// restart with "-update".

class QWidget;
struct AppContext;

namespace phv::update {

void installUpdateHooks(QWidget* mainWindow);

// The error-notice check for the browser start, with the program's use-wget flag.
bool errorNoticePendingNow(const AppContext& context);

} // namespace phv::update
