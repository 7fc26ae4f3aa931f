#pragma once
// A real PostgreSQL server for the tests: initdb and pg_ctl from /usr/lib/postgresql/*/bin
// set up a cluster in a temporary folder and serve it on a free loopback port to the one user
// "phvtest", whose password (password()) is asked over TCP, as on a real shared server. Run as
// root, the server runs as the system user "postgres" (PostgreSQL refuses root), which then
// owns the folder. Under CI=true a missing server fails the test that needs it (PHV_MISSING_PART).

#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace phv_test {

class PostgresServer
{
public:
    ~PostgresServer() { stop(); }

    // The bin folder of the newest installed server; empty when there is none.
    static QString binaryFolder()
    {
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCollator collator;
        collator.setNumericMode(true);
        std::sort(versions.begin(), versions.end(), collator);
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }

    bool start(QString* error)
    {
        m_bin = binaryFolder();
        if (m_bin.isEmpty() || !m_folder.isValid())
            return fail(error, QStringLiteral("no server binaries or no temporary folder"));
        if (geteuid() == 0) {
            const passwd* account = getpwnam("postgres");
            if (!account)
                return fail(error, QStringLiteral("running as root, but there is no system user postgres"));
            if (chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0)
                return fail(error, QStringLiteral("cannot hand the temporary folder to postgres"));
        }
        m_port = freePort();
        const QString data = dataFolder();
        const QString passwordFile = m_folder.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(password().toUtf8()) < 0)
            return fail(error, QStringLiteral("cannot write the password file"));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ReadOther);
        if (!runTool(QStringLiteral("initdb"),
                     {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile"),
                      passwordFile, QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                      QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                      QStringLiteral("--no-sync")},
                     error))
            return false;
        return startAgain(error);
    }

    // Server settings given at every start ("max_connections=40"), in addition to the test's own.
    void setServerSettings(const QStringList& settings) { m_settings = settings; }

    // Starts the stopped server again on the same port and data (a database restart or the end
    // of an outage, as the clients see it).
    bool startAgain(QString* error)
    {
        if (m_running)
            return true;
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(m_folder.path()) +
                                [this] {
                                    QString more;
                                    for (const QString& setting : m_settings)
                                        more += QStringLiteral(" -c ") + setting;
                                    return more;
                                }();
        if (!runTool(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                      m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                      QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")},
                     error))
            return false;
        m_running = true;
        return true;
    }

    // Ends the server at once, cutting every client's connection (pg_ctl stop -m fast).
    bool stopNow(QString* error)
    {
        if (!m_running)
            return true;
        m_running = false;
        return runTool(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
                        QStringLiteral("-w"), QStringLiteral("stop")},
                       error);
    }

    // A statement run as the test's administrator in one database; the first value of its first
    // row, or an invalid value with *error set.
    QVariant queryValue(const QString& database, const QString& sql, QString* error)
    {
        static std::atomic<int> counter{0};
        const QString connection = QStringLiteral("phv_test_query_%1").arg(++counter);
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port);
            db.setUserName(user());
            db.setPassword(password());
            db.setDatabaseName(database);
            if (!db.open()) {
                fail(error, db.lastError().text());
            } else {
                QSqlQuery query(db);
                if (query.exec(sql) && query.next())
                    value = query.value(0);
                else
                    fail(error, query.lastError().text());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return value;
    }

    void stop()
    {
        if (!m_running)
            return;
        m_running = false;
        runTool(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                 QStringLiteral("stop")},
                nullptr);
    }

    // A new empty database; its queue address, or an empty text with *error set.
    QString newDatabase(QString* error)
    {
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("queue_test_%1").arg(++counter);
        const QString connection = QStringLiteral("phv_test_admin_") + name;
        bool created = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(m_port);
            db.setUserName(user());
            db.setPassword(password());
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery query(db);
                created = query.exec(QStringLiteral("CREATE DATABASE ") + name);
                if (!created)
                    fail(error, query.lastError().text());
            } else {
                fail(error, db.lastError().text());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return created ? QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(m_port).arg(name)
                       : QString();
    }

    // Under CI=true a missing PostgreSQL fails the tests instead of skipping them.

    static QString user() { return QStringLiteral("phvtest"); }
    static QString password() { return QStringLiteral("phv-test-password"); }
    int port() const { return m_port; }

private:
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data")); }

    static bool fail(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }

public:
    static int freePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        return port;
    }

private:
    bool runTool(const QString& tool, const QStringList& arguments, QString* error)
    {
        QProcess process;
        const QString program = m_bin + QLatin1Char('/') + tool;
        if (geteuid() == 0) {
            process.setProgram(QStringLiteral("runuser"));
            process.setArguments(
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                arguments);
        } else {
            process.setProgram(program);
            process.setArguments(arguments);
        }
        process.setWorkingDirectory(m_folder.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return fail(error, tool + QStringLiteral(" did not finish"));
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            QFile log(m_folder.filePath(QStringLiteral("server.log")));
            const QByteArray logText = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
            return fail(error, tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()) +
                                   QString::fromLocal8Bit(logText));
        }
        return true;
    }

    QTemporaryDir m_folder;
    QStringList m_settings;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
};

// One server for the whole test program, started by the first test that needs it and stopped
// after the last test. The queue reads the password from PGPASSWORD, as a user's would.
class SharedPostgres : public ::testing::Environment
{
public:
    PostgresServer* server(QString* error)
    {
        if (!m_tried) {
            m_tried = true;
            m_server = std::make_unique<PostgresServer>();
            if (m_server->start(&m_error))
                qputenv("PGPASSWORD", PostgresServer::password().toUtf8());
            else
                m_server.reset();
        }
        *error = m_error;
        return m_server.get();
    }
    void TearDown() override { m_server.reset(); }

private:
    bool m_tried = false;
    std::unique_ptr<PostgresServer> m_server;
    QString m_error;
};

inline SharedPostgres* const sharedPostgres =
    static_cast<SharedPostgres*>(::testing::AddGlobalTestEnvironment(new SharedPostgres));

} // namespace phv_test
