#pragma once
// The database's own clock in milliseconds as an SQL expression: leases and cool-downs are
// compared on one clock however far apart the machines' own clocks are.

#include <QString>

namespace phv::queue {

inline QString databaseNowMs(bool postgresql)
{
    return postgresql ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
                      : QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)");
}

} // namespace phv::queue
