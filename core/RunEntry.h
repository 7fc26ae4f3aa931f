#pragma once
// Whether a run started from the window goes on (main thread only). Start and Continue reach
// the engine through ProgramParts::search (core/ProgramParts.h).

#include "core/ProgramState.h"

namespace phv::run {

// Marks a run active in the program's flags for the life of the object.
class ActiveRun
{
public:
    explicit ActiveRun(state::ProgramFlags& flags) : m_flags(flags) { m_flags.runActive = true; }
    ~ActiveRun() { m_flags.runActive = false; }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;

private:
    state::ProgramFlags& m_flags;
};

} // namespace phv::run
