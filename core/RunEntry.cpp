#include "core/RunEntry.h"

namespace phv::run {

namespace {
RunEntry& registered()
{
    static RunEntry entry;
    return entry;
}
bool& activeFlag()
{
    static bool active = false;
    return active;
}
} // namespace

void registerRunEntry(RunEntry entry)
{
    registered() = std::move(entry);
}

bool hasRunEntry()
{
    return static_cast<bool>(registered());
}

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

bool callRunEntry(AppContext& context, bool continueMode)
{
    const RunEntry entry = registered();
    if (!entry)
        return false;
    struct ActiveScope
    {
        ActiveScope() { activeFlag() = true; }
        ~ActiveScope() { activeFlag() = false; }
    } scope;
    entry(context, continueMode);
    return true;
}

} // namespace phv::run
