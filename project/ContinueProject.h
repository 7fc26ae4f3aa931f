#pragma once
// Picking up the current project to continue it without windows: its data file, and its last
// workbook part read back into the record lines (batch runs and the coordinator of a run with
// several browsers).

#include "common/PlaceRecord.h"
#include "core/AppContext.h"

namespace phv::project {

// The folder named by the current project file (or the settings' project folder), its data file
// into `context`, its last part into `lines` and made the writer's current part. False when there
// is no project or it cannot be read.
bool loadProjectToContinue(AppContext& context, RecordLines& lines);

// The project a windowless run starts from: with continueRun the current project (false when
// there is none); otherwise a new one. Without --continue no project is loaded: the part number
// the settings kept is the last project's, and left in place it would ask to keep a project
// this run does not hold (answered "keep" without dialogs, then nothing to continue).
bool projectForWindowlessRun(AppContext& context, RecordLines& lines, bool continueRun);

} // namespace phv::project
