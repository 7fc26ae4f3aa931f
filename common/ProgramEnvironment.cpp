#include "common/ProgramEnvironment.h"

namespace phv {

namespace {
std::optional<qint64> secondsIn(const QString& text, qint64 lowest, qint64 highest)
{
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok || seconds < lowest || seconds > highest)
        return std::nullopt;
    return seconds;
}
} // namespace

ProgramEnvironment ProgramEnvironment::from(const std::function<QString(const char* name)>& variable)
{
    ProgramEnvironment environment;
    environment.home = variable("PLACEHARVEST_HOME");
    environment.dataHome = variable("XDG_DATA_HOME");

    bool ok = false;
    const double scale = variable("PLACEHARVEST_WAIT_SCALE").toDouble(&ok);
    if (ok && scale >= 0.0)
        environment.waitScale = scale;

    const QLatin1String on("1");
    environment.noDialogs = variable("PLACEHARVEST_NO_DIALOGS") == on;
    environment.loadMedia = variable("PLACEHARVEST_LOAD_MEDIA") == on;
    environment.testLocalCertificates = variable("PLACEHARVEST_TEST_LOCAL_CERTIFICATES") == on;

    if (const auto lease = secondsIn(variable("PLACEHARVEST_LEASE_SECONDS"), 5, 3600))
        environment.leaseMs = *lease * 1000;
    if (const auto outage = secondsIn(variable("PLACEHARVEST_QUEUE_OUTAGE_SECONDS"), 10, 86400))
        environment.queueOutageMs = *outage * 1000;
    if (const auto coolDown = secondsIn(variable("PLACEHARVEST_PROXY_COOLDOWN_SECONDS"), 1, 86400))
        environment.proxyCoolDownMs = *coolDown * 1000;

    const double stale = variable("PLACEHARVEST_WATCHDOG_STALE_SECONDS").trimmed().toDouble(&ok);
    if (ok && stale > 0)
        environment.watchdogStaleSeconds = stale;
    if (const QString meminfo = variable("PLACEHARVEST_MEMINFO"); !meminfo.isEmpty())
        environment.meminfoFile = meminfo;
    environment.queueLockWaitsFile = variable("PLACEHARVEST_QUEUE_LOCK_WAITS");
    return environment;
}

ProgramEnvironment ProgramEnvironment::fromProcess()
{
    return from([](const char* name) { return qEnvironmentVariable(name); });
}

ProgramEnvironment ProgramEnvironment::folderFromProcess()
{
    ProgramEnvironment environment;
    environment.home = qEnvironmentVariable("PLACEHARVEST_HOME");
    environment.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    return environment;
}

} // namespace phv
