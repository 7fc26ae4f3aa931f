#pragma once
// Whether a run started from the window goes on (main thread only). Start and Continue reach
// the engine through ProgramParts::search (core/ProgramParts.h).

namespace phv::run {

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
