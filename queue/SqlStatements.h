#pragma once
// What the job queue and the proxy leases share of their SQL: the database's own clock, and
// running one statement with its bound values.

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace phv::queue {

// The database's clock in milliseconds as an SQL expression: leases and cool-downs are compared
// on one clock however far apart the machines' own clocks are.
inline QString databaseNowMs(bool postgresql)
{
    return postgresql ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
                      : QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)");
}

// Runs `sql` on `query`, binding `values` in order (none: executed as it is).
inline bool execStatement(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace phv::queue
