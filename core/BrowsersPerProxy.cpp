/*
 * Reads and writes one count through the shared ini helpers, both directions using the same key
 * and limit.
 */
#include "core/BrowsersPerProxy.h"

#include "core/ProgramIniCount.h"

namespace phv {

namespace {
const char* const kKey = "proxy/browsersPerProxy";
} // namespace

int browsersPerProxy()
{
    return programIniCount(kKey, kMostBrowsersPerProxy);
}

bool setBrowsersPerProxy(int count)
{
    return setProgramIniCount(kKey, count, kMostBrowsersPerProxy);
}

} // namespace phv
