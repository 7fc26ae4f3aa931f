#pragma once
// Start and Continue in the main window: with "Browsers at once" above 1 the run goes to the
// coordinator (worker processes with browsers of their own) and the window shows the places as
// they reach the project and the queue's progress in its status lines; otherwise the search
// engine runs in the window's own browser.

#include <QString>

struct AppContext;

namespace phv::workers {

// Registers the window's run entry (after phv::search::install()).
void install();

// The run with several browsers, shown in the main window. The workers run workerProgram
// (this program when empty).
void runFromWindow(AppContext& context, bool continueMode, const QString& workerProgram = {});

} // namespace phv::workers
