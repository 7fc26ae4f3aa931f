#pragma once
// Run-state values shared by the window and the search engine (main thread only). Start and
// Continue reach the engine through ProgramParts::search (core/ProgramParts.h).

namespace phv::run {

// restart request: 1 = run again in continue mode as soon as the current run returns.
int& restartRequest();
// searches of the run that had to give up turning a result page; reset before each run.
int& pageFailureCounter();
// true while a run started from the window goes on.
bool runActive();

// Marks a run active for the life of the object.
class ActiveRun
{
public:
    ActiveRun();
    ~ActiveRun();
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
};

} // namespace phv::run
