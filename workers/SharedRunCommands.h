#pragma once
// The command lines of runs with several browsers:
//   placeharvest --batch KEYWORDS_FILE --workers N [--queue URL|sqlite] [--continue] [--area AREA]
//       the coordinator: jobs into the queue, N local workers, progress on standard output,
//       the project folder last. Exit code 0 finished, 4 finished with searches given up (named
//       in "given up: ..." lines), 3 stopped (--continue resumes), 2 could not start (nothing
//       made or changed).
//   placeharvest --worker [--queue URL] [--project FOLDER] [--workers N]
//       a worker (N of them): takes the run's jobs until none is left. With a PostgreSQL queue
//       and no project it joins the oldest run that has jobs left (another machine's run).

#include "common/PlaceRecord.h"
#include "common/ProgramCommandLines.h"

#include <vector>

namespace phv::workers {

// A "--batch" line the coordinator runs: one with "--workers" above 1 or a "--queue"
// ("sqlite": the project's file), or one with proxies (a run with proxies runs in worker
// processes, one proxy each, even with one browser). "--batch" alone (or "--workers 1")
// stays the single-browser batch run.
bool runsInWorkers(const cli::MainCommandLine& commandLine);

// Each takes the line main() parsed and creates its own application object from argc and
// argv, so call it before any exists.
// `areaText`: the stored form of --area (empty: none), read before anything starts.
// `known`: a refresh's previous places its workers may pass over (empty: none).
int runSharedBatch(const cli::MainCommandLine& commandLine, const QString& areaText, int argc, char** argv,
                   const std::vector<PlaceRecord>& known = {});
int runWorker(const cli::MainCommandLine& commandLine, int argc, char** argv);

} // namespace phv::workers
