/*
 * Keeps a process-wide flag that ActiveRun's constructor sets, its destructor clears and
 * runActive() reads.
 */
#include "core/RunEntry.h"

namespace phv::run {

namespace {
bool& activeFlag()
{
    static bool active = false;
    return active;
}
} // namespace

bool runActive()
{
    return activeFlag();
}

ActiveRun::ActiveRun()
{
    activeFlag() = true;
}

ActiveRun::~ActiveRun()
{
    activeFlag() = false;
}

} // namespace phv::run
