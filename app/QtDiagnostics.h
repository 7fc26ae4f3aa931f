#pragma once
// Qt's own diagnostics (its debug, info and warning lines, the browser engine's among them)
// stay off standard output, which carries only a run's own lines: they go to the open trace,
// and warnings also to standard error unless `warningsToStandardError` is false (a worker,
// whose standard error its coordinator shows as the run's lines).

namespace phv::ui {

void sendQtDiagnosticsToTrace(bool warningsToStandardError);

} // namespace phv::ui
