#pragma once
// Program-wide run-state values, set at start-up and by the window's runs (main thread). The
// application context owns them (core/AppContext.h); the parts that need them are handed it.

#include <QString>

namespace phv::state {

struct ProgramFlags
{
    // 1 when "usarWget.txt" is larger than 0 bytes and "wget.dat" larger than 100 bytes.
    bool useWget = false;
    // The program was started with "autoinicio"; cleared after the automatic run.
    bool autostartMode = false;
    // true while a run started from the window goes on.
    bool runActive = false;
};

// The use-wget test on a program folder (ending with "/").
bool wgetFilesPresent(const QString& programFolder);

} // namespace phv::state
