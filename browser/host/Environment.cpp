#include "browser/host/Environment.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>

namespace phv::browser {
namespace {

bool g_engineStarted = false;

void addChromiumFlag(const QByteArray& flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> present = flags.split(' ');
    if (present.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

bool gpuFlagPresent()
{
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--disable-gpu");
}

} // namespace

void prepareEnvironment(bool gpuDisabled)
{
    if (g_engineStarted)
        return;
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        addChromiumFlag("--no-sandbox");
    }
    addChromiumFlag("--disable-background-networking");
    addChromiumFlag("--disable-component-update");
    addChromiumFlag("--no-proxy-server");
    addChromiumFlag("--no-first-run");
    if (gpuDisabled)
        addChromiumFlag("--disable-gpu");
}

bool disableGpuBeforeStart()
{
    if (!g_engineStarted) {
        addChromiumFlag("--disable-gpu");
        return true;
    }
    return gpuFlagPresent();
}

bool engineStarted()
{
    return g_engineStarted;
}

void markEngineStarted()
{
    g_engineStarted = true;
}

} // namespace phv::browser
