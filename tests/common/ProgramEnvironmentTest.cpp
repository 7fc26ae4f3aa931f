// The environment record: each variable's range and default, and that a value out of range or
// not a number leaves the default.
#include "common/ProgramEnvironment.h"

#include <QHash>
#include <gtest/gtest.h>

#include <functional>

namespace {

using phv::ProgramEnvironment;

ProgramEnvironment withVariables(const QHash<QString, QString>& values)
{
    return ProgramEnvironment::from([&values](const char* name) { return values.value(QLatin1String(name)); });
}

TEST(ProgramEnvironment, NothingSetGivesTheDefaults)
{
    const ProgramEnvironment environment = withVariables({});
    EXPECT_TRUE(environment.home.isEmpty());
    EXPECT_DOUBLE_EQ(environment.waitScale, 1.0);
    EXPECT_FALSE(environment.noDialogs);
    EXPECT_FALSE(environment.loadMedia);
    EXPECT_FALSE(environment.testLocalCertificates);
    EXPECT_EQ(environment.leaseMs, 60000);
    EXPECT_EQ(environment.queueOutageMs, 900000);
    EXPECT_EQ(environment.proxyCoolDownMs, 1800000);
    EXPECT_FALSE(environment.watchdogStaleSeconds.has_value());
    EXPECT_EQ(environment.meminfoFile, QStringLiteral("/proc/meminfo"));
    // The test's stand-in for the machine's memory figures.
    EXPECT_EQ(withVariables({{QStringLiteral("PLACEHARVEST_MEMINFO"), QStringLiteral("/tmp/meminfo")}}).meminfoFile,
              QStringLiteral("/tmp/meminfo"));
}

struct NumberCase
{
    const char* variable;
    const char* value;
    double expected; // the field after reading; the default when the value is refused
};

double numberOf(const ProgramEnvironment& environment, const QString& variable)
{
    if (variable == QLatin1String("PLACEHARVEST_WAIT_SCALE"))
        return environment.waitScale;
    if (variable == QLatin1String("PLACEHARVEST_LEASE_SECONDS"))
        return double(environment.leaseMs) / 1000;
    if (variable == QLatin1String("PLACEHARVEST_QUEUE_OUTAGE_SECONDS"))
        return double(environment.queueOutageMs) / 1000;
    if (variable == QLatin1String("PLACEHARVEST_PROXY_COOLDOWN_SECONDS"))
        return double(environment.proxyCoolDownMs) / 1000;
    return environment.watchdogStaleSeconds.value_or(-1);
}

TEST(ProgramEnvironment, NumbersKeepTheirRanges)
{
    const NumberCase cases[] = {
        {"PLACEHARVEST_WAIT_SCALE", "0.01", 0.01},
        {"PLACEHARVEST_WAIT_SCALE", "0", 0},
        {"PLACEHARVEST_WAIT_SCALE", "-1", 1},
        {"PLACEHARVEST_WAIT_SCALE", "fast", 1},
        {"PLACEHARVEST_LEASE_SECONDS", "5", 5},
        {"PLACEHARVEST_LEASE_SECONDS", "3600", 3600},
        {"PLACEHARVEST_LEASE_SECONDS", "4", 60},
        {"PLACEHARVEST_LEASE_SECONDS", "3601", 60},
        {"PLACEHARVEST_LEASE_SECONDS", "6.5", 60},
        {"PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "10", 10},
        {"PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "9", 900},
        {"PLACEHARVEST_QUEUE_OUTAGE_SECONDS", "86401", 900},
        {"PLACEHARVEST_PROXY_COOLDOWN_SECONDS", "1", 1},
        {"PLACEHARVEST_PROXY_COOLDOWN_SECONDS", "0", 1800},
        {"PLACEHARVEST_PROXY_COOLDOWN_SECONDS", "86400", 86400},
        {"PLACEHARVEST_WATCHDOG_STALE_SECONDS", " 2.5 ", 2.5},
        {"PLACEHARVEST_WATCHDOG_STALE_SECONDS", "0", -1},
        {"PLACEHARVEST_WATCHDOG_STALE_SECONDS", "soon", -1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        const QString variable = QLatin1String(c.variable);
        EXPECT_DOUBLE_EQ(numberOf(withVariables({{variable, QLatin1String(c.value)}}), variable), c.expected);
    }
}

TEST(ProgramEnvironment, SwitchesAreOnForOneOnly)
{
    const std::pair<const char*, std::function<bool(const ProgramEnvironment&)>> switches[] = {
        {"PLACEHARVEST_NO_DIALOGS", [](const ProgramEnvironment& e) { return e.noDialogs; }},
        {"PLACEHARVEST_LOAD_MEDIA", [](const ProgramEnvironment& e) { return e.loadMedia; }},
        {"PLACEHARVEST_TEST_LOCAL_CERTIFICATES", [](const ProgramEnvironment& e) { return e.testLocalCertificates; }},
    };
    for (const auto& [name, isOn] : switches) {
        SCOPED_TRACE(name);
        const QString variable = QLatin1String(name);
        EXPECT_TRUE(isOn(withVariables({{variable, QStringLiteral("1")}})));
        for (const char* off : {"0", "yes", "true", " 1"})
            EXPECT_FALSE(isOn(withVariables({{variable, QLatin1String(off)}}))) << off;
    }
}

} // namespace
