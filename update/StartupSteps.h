#pragma once
// The update steps of start-up, each one call:
//  1. chooseUpdateServer()  - probe the primary server, fall back to the mirror;
//  2. runUpdateSteps()      - only when no project run is in progress: the update check
//                             (with the update window) and then the repair of the
//                             companion files; true means "restart with -update and end";
//  and, at the browser starts, errorNoticePending() (read once per program start).
// With no update server in endpoints.json every step returns at once; when neither server
// answers the probe, the check, the repair and the error notice are skipped. Without a
// valid updatePublicKey nothing is downloaded.

#include "update/DownloadTools.h"
#include "update/Downloader.h"
#include "update/UpdateView.h"

#include <QString>

struct AppContext;

namespace phv::update {

struct StartupOptions
{
    bool useWget = false;
    QString firstParameter; // the program's first command-line parameter
    QString runningProgram; // empty: the running executable
    UpdateView* view = nullptr;
    tools::ProgressText repairProgress; // e.g. status line 1 of the main window
};

// The context's download settings; a missing tool's end is recorded in its flags.
DownloadSettings downloadSettings(AppContext& context, bool useWget);

// Probes the primary server (into "$phvlv.$" of the temporary folder), and the mirror when
// the primary does not answer, and remembers the server to use for the rest of this run in
// the context. Returns it; empty when none is configured.
QString chooseUpdateServer(AppContext& context, bool useWget);
QString chosenUpdateServer(const AppContext& context);
void forgetChosenUpdateServer(AppContext& context);

// The update check and the repair. true: the caller restarts the program with "-update"
// and ends (a new version was installed, or companion files were replaced; a start with
// "-update" never asks for another restart).
bool runUpdateSteps(AppContext& context, const StartupOptions& options);

// The maker's error notice ("hayerror.info" reads "si"); fetched at the first call of the
// program start, the same answer afterwards.
bool errorNoticePending(AppContext& context, bool useWget);
// The same with the context's own choice of download tool: the check the program hands the
// search engine.
bool errorNoticeCheck(AppContext& context);

} // namespace phv::update
