#pragma once
// A real PgBouncer (Debian package pgbouncer) in front of a test's PostgresServer: transaction
// pooling, at most poolSize server connections for any number of clients, the test user's
// password asked over TCP on a free loopback port; the test user may read the console's SHOW
// figures. Run as root, it runs as the system user
// "postgres" (PgBouncer refuses root), which then owns its temporary folder.

#include "queue/PostgresServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace phv_test {

class PgBouncerServer
{
public:
    ~PgBouncerServer() { stop(); }

    static QString binary() { return QStringLiteral("/usr/sbin/pgbouncer"); }
    static bool installed() { return QFile::exists(binary()); }

    bool start(int serverPort, int poolSize, QString* error)
    {
        if (!installed() || !m_folder.isValid())
            return fail(error, QStringLiteral("no pgbouncer (Debian package pgbouncer) or no temporary folder"));
        m_port = PostgresServer::freePort();
        const QString users = m_folder.filePath(QStringLiteral("users.txt"));
        if (!writeFile(users,
                       QStringLiteral("\"%1\" \"%2\"\n").arg(PostgresServer::user(), PostgresServer::password())))
            return fail(error, QStringLiteral("cannot write the user file"));
        // Waiting clients hear of a server that cannot be reached within seconds, not after the
        // default two minutes, so that the queue's own outage handling takes over.
        const QString config =
            QStringLiteral("[databases]\n* = host=127.0.0.1 port=%1\n"
                           "[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = %2\n"
                           "unix_socket_dir =\nauth_type = scram-sha-256\nauth_file = %3\n"
                           "pool_mode = transaction\ndefault_pool_size = %4\n"
                           "max_client_conn = 400\nserver_login_retry = 1\nstats_users = %7\n"
                           "query_wait_timeout = 10\nlogfile = %5\npidfile = %6\n")
                .arg(serverPort)
                .arg(m_port)
                .arg(users)
                .arg(poolSize)
                .arg(m_folder.filePath(QStringLiteral("pgbouncer.log")), pidFile(), PostgresServer::user());
        const QString configFile = m_folder.filePath(QStringLiteral("pgbouncer.ini"));
        if (!writeFile(configFile, config))
            return fail(error, QStringLiteral("cannot write the configuration"));
        QStringList command{binary(), QStringLiteral("-d"), configFile};
        if (geteuid() == 0) {
            const passwd* account = getpwnam("postgres");
            if (!account ||
                chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0 ||
                chown(QFile::encodeName(users).constData(), account->pw_uid, account->pw_gid) != 0 ||
                chown(QFile::encodeName(configFile).constData(), account->pw_uid, account->pw_gid) != 0)
                return fail(error, QStringLiteral("cannot hand the temporary folder to postgres"));
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")} +
                      command;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return fail(error, QStringLiteral("pgbouncer did not start: ") + QString::fromLocal8Bit(process.readAll()) +
                                   log());
        for (int i = 0; i < 100 && pid() <= 0; ++i)
            QThread::msleep(50);
        if (pid() <= 0)
            return fail(error, QStringLiteral("pgbouncer wrote no pid file: ") + log());
        return true;
    }

    void stop()
    {
        const pid_t running = pid();
        if (running <= 0)
            return;
        ::kill(running, SIGTERM);
        for (int i = 0; i < 100 && ::kill(running, 0) == 0; ++i)
            QThread::msleep(50);
        QFile::remove(pidFile());
    }

    int port() const { return m_port; }
    // The queue address of a database of the server, through this pooler.
    QString address(const QString& database) const
    {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(PostgresServer::user()).arg(m_port).arg(database);
    }
    QString log() const
    {
        QFile file(m_folder.filePath(QStringLiteral("pgbouncer.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(3000)) : QString();
    }

private:
    QString pidFile() const { return m_folder.filePath(QStringLiteral("pgbouncer.pid")); }
    pid_t pid() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }
    static bool writeFile(const QString& path, const QString& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }
    static bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }

    QTemporaryDir m_folder;
    int m_port = 0;
};

} // namespace phv_test
