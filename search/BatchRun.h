#pragma once
// "placeharvest --batch KEYWORDS_FILE [--continue]": one search run without windows, for
// scripted runs. Progress lines go to standard output, the last one names the project
// folder. Exit code 0 when the run ended normally, 3 when it was stopped, 2 when it could
// not start.

namespace phv::search {

// True when the command line asks for a batch run.
bool isBatchCommandLine(int argc, char** argv);

// Runs it; creates its own application object (offscreen), so call it before any exists.
int runBatch(int argc, char** argv);

} // namespace phv::search
