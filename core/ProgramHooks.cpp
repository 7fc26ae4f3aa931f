/*
 * One shared set of hooks, created empty on first use.
 */
#include "core/ProgramHooks.h"

namespace phv::hooks {

ProgramHooks& programHooks()
{
    static ProgramHooks hooks;
    return hooks;
}

} // namespace phv::hooks
