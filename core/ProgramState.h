#pragma once
// Program-wide run-state values set at start-up (main thread).

#include <QString>

namespace phv::state {

// 1 when "usarWget.txt" is larger than 0 bytes and "wget.dat" larger than 100 bytes.
bool& useWget();
// The program was started with "autoinicio"; cleared after the automatic run.
bool& autostartMode();

// The use-wget test on a program folder (ending with "/").
bool wgetFilesPresent(const QString& programFolder);

} // namespace phv::state
