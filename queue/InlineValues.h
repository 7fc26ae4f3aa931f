#pragma once
// Inside the queue library only: a statement's "?" placeholders replaced by its values, each
// quoted and escaped by the connection's own driver. PostgreSQL statements go out this way, as
// one plain query each, because a prepared statement lives in one server session: behind a
// connection pooler in transaction mode (PgBouncer) the next statement may reach another one.
// Qt's PostgreSQL driver fills its EXECUTE with the same driver quoting.

#include <QString>
#include <QVariantList>

class QSqlDriver;

namespace phv::queue::detail {

// Placeholders inside quoted literals and identifiers are left alone. False (and *error set)
// when the number of placeholders is not the number of values.
bool inlineValues(const QSqlDriver& driver, const QString& sql, const QVariantList& values, QString* result,
                  QString* error);

} // namespace phv::queue::detail
