#pragma once
// The narrow door between the windows and the search engine. The search engine registers
// its "start a run" entry here; the Start and Continue buttons (and autostart) call it.
// The engine talks back to the main window only through MainWindowPort.

#include <functional>

struct AppContext;

namespace phv::run {

// Runs the search with continueMode off (Start) or on (Continue, autostart) and returns
// when the run ends, is cancelled or asks for a restart. It keeps the window alive through
// the responsive waits and tests STRconfig::Cancelado.
using RunEntry = std::function<void(AppContext& context, bool continueMode)>;

void registerRunEntry(RunEntry entry);
bool hasRunEntry();

// Run-state values shared with the engine (main thread only).
// restart request: 1 = run again in continue mode as soon as the current run returns.
int& restartRequest();
// searches of the run that had to give up turning a result page; reset before each run.
int& pageFailureCounter();
// true while a run is inside the registered entry.
bool runActive();

// Calls the registered entry (false when none is registered: the run cannot start yet).
// Marks the run active for its whole length.
bool callRunEntry(AppContext& context, bool continueMode);

} // namespace phv::run
