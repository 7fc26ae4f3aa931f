#include "core/RunEntry.h"

namespace phv::run {

namespace {
bool& activeFlag()
{
    static bool active = false;
    return active;
}
} // namespace

int& restartRequest()
{
    static int value = 0;
    return value;
}

int& pageFailureCounter()
{
    static int value = 0;
    return value;
}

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
