#pragma once
// The forms of the program without windows, beside main.cpp:
//   placeharvest --batch KEYWORDS_FILE [--continue]
//       one search run with one browser; progress lines on standard output, the last one names
//       the project folder. Exit code 0 when the run ended normally, 3 when it was stopped, 2
//       when it could not start.
//   placeharvest --batch ... --workers N [--queue URL|sqlite], placeharvest --worker ...
//       runs with several browsers (workers/SharedRunCommands.h).
//   ... --proxies FILE: the run goes through the proxies of FILE (in worker processes);
//   placeharvest --check-proxies [FILE]: checks the proxy list (proxy/ProxyCheckCommand.h).
// They read the program folder with the windowed program's own start-up steps
// (core/ProgramContext.h) and call the same engine.

namespace phv::ui {

// Runs it; it creates its own application object, so call it before any exists.
int runCommandWithoutWindows(int argc, char** argv);

} // namespace phv::ui
