#pragma once
// placeharvest --refresh PROJECT: the project's own searches made again as a batch run (one
// browser or shared) in the refresh's own folder, then the change report and the swap of the
// refreshed state into the project (refresh/).

#include "common/PlaceRecord.h"
#include "common/ProgramCommandLines.h"

#include <functional>
#include <vector>

namespace phv::ui {

// `runBatch` runs the batch line it is given (a continued run of the refresh's folder), with
// the previous state's places it may pass over (--skip-unchanged; empty: none), and answers its exit code; the
// report and the swap follow only a finished run.
using RefreshBatch = std::function<int(const phv::cli::MainCommandLine&, const std::vector<PlaceRecord>&)>;
int runRefresh(const phv::cli::MainCommandLine& commandLine, const RefreshBatch& runBatch);

} // namespace phv::ui
