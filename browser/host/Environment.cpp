#include "browser/host/Environment.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <unistd.h>

namespace phv::browser {
namespace {

// Goes from false to true once and is never reset, so the settings stay fixed for the rest of the
// process.
bool g_engineStarted = false;

// The login for the proxy together with the record of how it was received. It lives only in
// memory, while the server address goes into the engine's flags.
struct ProcessProxy
{
    QString user;
    QString password;
    int quickAsks = 0; // asks that came right after an answer: the proxy refused it
    bool refused = false;
    QElapsedTimer lastAnswer;
};
ProcessProxy g_proxy;
// The engine asks again at once when the proxy refuses the answer; a new browsing session may
// ask again much later with the answer still good.
constexpr qint64 kRefusalWindowMs = 3000;
// Two quick repeats are needed, so a single request that happens to follow closely on an answer
// does not condemn a good password.
constexpr int kQuickAsksToRefuse = 2;

// Adds the flag only if the same text is not there yet, which makes repeated calls harmless and
// keeps flags set by the user. The variable is split at spaces, so a flag must not contain one.
// The comparison covers the whole flag, value included: the same switch with another value would
// be added as a second entry.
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

// Compares whole flags, so a longer switch that merely begins with the same text does not count.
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
    // Over 1,500 places of long lists a browser tree keeps about 100 MB less private memory
    // (docs/BENCHMARKS.md); the pages harvest the same.
    addChromiumFlag("--enable-low-end-device-mode");
    // The zygotes only serve the sandbox; without it they are about 50 MB of PSS per browser for
    // nothing. The engine refuses to start without them while the sandbox is on.
    const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (!sandboxOff.isEmpty() && sandboxOff != "0")
        addChromiumFlag("--no-zygote");
    addChromiumFlag("--disable-background-networking");
    addChromiumFlag("--disable-component-update");
    if (!qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--proxy-server="))
        addChromiumFlag("--no-proxy-server");
    addChromiumFlag("--no-first-run");
    if (gpuDisabled)
        addChromiumFlag("--disable-gpu");
}

// After the start the flags can no longer change anything, so the answer then depends on whether
// the switch was already present: true means the GPU is off either way.
bool disableGpuBeforeStart()
{
    if (!g_engineStarted) {
        addChromiumFlag("--disable-gpu");
        return true;
    }
    return gpuFlagPresent();
}

// Replaces an earlier choice as a whole, both the flags and the login, so the last call before the
// engine starts wins. The server text goes into a space-separated list and must therefore contain
// no space.
bool useProxyForProcess(const QString& server, const QString& user, const QString& password)
{
    if (g_engineStarted)
        return false;
    QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    // Earlier proxy switches are taken out first, because addChromiumFlag() would put a different
    // server next to the old one. Empty pieces go too: splitting an empty variable gives one empty
    // entry, which would leave a stray space.
    flags.removeIf([](const QByteArray& flag) {
        return flag.isEmpty() || flag == "--no-proxy-server" || flag.startsWith("--proxy-server=") ||
               flag.startsWith("--proxy-bypass-list=");
    });
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
    addChromiumFlag("--proxy-server=" + server.toUtf8());
    // The engine sends loopback addresses around a proxy unless told otherwise.
    addChromiumFlag("--proxy-bypass-list=<-loopback>");
    // The verdict on the previous login is cleared along with it. An invalid timer means that
    // nothing has been answered yet, so the first request cannot count as a quick repeat.
    g_proxy.user = user;
    g_proxy.password = password;
    g_proxy.quickAsks = 0;
    g_proxy.refused = false;
    g_proxy.lastAnswer.invalidate();
    return true;
}

// Each call counts as one request from the proxy, so it must be made only for a real
// authentication request and not just to look up the login. On false the two outputs are left
// untouched; on true both are written, so neither pointer may be null. An empty user name means
// there is no login to give, even if a password was set.
bool proxyCredentials(QString* user, QString* password)
{
    if (g_proxy.user.isEmpty() || g_proxy.refused)
        return false;
    // With requests at 0, 1 and 2 seconds the counter goes 0, 1, 2: the first two are answered and
    // the third marks the login as refused. A request 3000 ms or more after the last answer sets
    // the counter back to 0.
    if (g_proxy.lastAnswer.isValid() && g_proxy.lastAnswer.elapsed() < kRefusalWindowMs)
        ++g_proxy.quickAsks;
    else
        g_proxy.quickAsks = 0;
    // The refusal is permanent for this login. Only useProxyForProcess() clears it, and that does
    // nothing once the engine runs.
    if (g_proxy.quickAsks >= kQuickAsksToRefuse) {
        g_proxy.refused = true;
        return false;
    }
    // Restarted at each answer given, so the window is measured from the latest answer and not
    // from the first.
    g_proxy.lastAnswer.start();
    *user = g_proxy.user;
    *password = g_proxy.password;
    return true;
}

// Closes the settings for good: from here on prepareEnvironment() does nothing and
// useProxyForProcess() returns false. It has to be called once the engine reads its flags, not
// earlier.
void markEngineStarted()
{
    g_engineStarted = true;
}

} // namespace phv::browser
