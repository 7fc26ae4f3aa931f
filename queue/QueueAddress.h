#pragma once
// Where a run's job queue lives: an empty address (or "sqlite") means the SQLite file
// "jobs.sqlite" in the project folder (workers on one machine); "postgresql://USER@HOST:PORT/DB" a PostgreSQL
// database shared by workers on many machines. The password never travels in the address:
// libpq takes it from PGPASSWORD or ~/.pgpass.

#include <QString>

namespace phv::queue {

struct QueueAddress
{
    enum class Kind { Sqlite, Postgresql };
    Kind kind = Kind::Sqlite;
    QString sqliteFile; // Sqlite: the database file
    QString user;       // Postgresql: the rest
    QString host;
    int port = 5432;
    QString database;

    // The address as it may be shown or logged (it never holds a password).
    QString displayText() const;
};

// Parses and checks an address; on failure returns false and sets *error to a text for the user.
bool parseQueueAddress(const QString& text, const QString& projectFolder, QueueAddress* address, QString* error);

} // namespace phv::queue
