#pragma once
// Program-wide run-state values, set at start-up and by the window's runs (main thread). The
// application context owns them (core/AppContext.h); the parts that need them are handed it.

#include <QString>

#include <optional>

namespace phv::state {

struct ProgramFlags
{
    // 1 when "usarWget.txt" is larger than 0 bytes and "wget.dat" larger than 100 bytes.
    bool useWget = false;
    // The program was started with "autoinicio"; cleared after the automatic run.
    bool autostartMode = false;
    // true while a run started from the window goes on.
    bool runActive = false;
    // true while the export tool runs (project/ExportLaunch.h): one export at a time.
    bool exportRunning = false;
    // The user has been told the program closes for a missing download tool (update/DownloadTools.h).
    bool endForMissingTool = false;
};

// What this program start learnt about the update server (update/StartupSteps.h); the start-up
// steps and the browser starts share it.
struct UpdateServerState
{
    QString server;
    bool reached = false;
    std::optional<bool> errorNotice; // asked once per program start
};

// The use-wget test on a program folder (ending with "/").
bool wgetFilesPresent(const QString& programFolder);

} // namespace phv::state
