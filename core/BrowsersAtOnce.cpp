/*
 * Binds one ini key and its upper limit to the shared count helpers, for reading and writing
 * alike.
 */
#include "core/BrowsersAtOnce.h"

#include "core/ProgramIniCount.h"

namespace phv {

namespace {
const char* const kKey = "run/browsersAtOnce";
} // namespace

int browsersAtOnce()
{
    return programIniCount(kKey, kMostBrowsersAtOnce);
}

bool setBrowsersAtOnce(int count)
{
    return setProgramIniCount(kKey, count, kMostBrowsersAtOnce);
}

} // namespace phv
