#pragma once
// Real proxy servers for the tests, from their Debian packages: tinyproxy (HTTP, optionally
// with a user and password and an outgoing address of its own) and microsocks (SOCKS5), each
// in a temporary folder on a free loopback port, stopped when the object goes.
// PHV_REQUIRE_PROGRAM decides what a missing package means: a failure under CI=true, a skip
// elsewhere.

#include "support/RealParts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace phv_test {

inline int freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// The program's path, or empty.
inline QString findProxyProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

// Sets `path` to the program, or ends the calling test: a failure under CI=true (CI must run
// these tests), a skip elsewhere.
#define PHV_REQUIRE_PROGRAM(path, name, package)                                                                     \
    do {                                                                                                             \
        path = phv_test::findProxyProgram(name);                                                                     \
        if (path.isEmpty())                                                                                          \
            PHV_MISSING_PART(QString(name).toStdString() << " is missing: install the Debian package "              \
                                                         << QString(package).toStdString());                       \
    } while (0)

class ProxyServer
{
public:
    ~ProxyServer() { stop(); }
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        m_process.reset();
    }

protected:
    bool launch(const QString& program, const QStringList& arguments, QString* error)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("output.txt")));
        m_process->start(program, arguments);
        if (!m_process->waitForStarted(5000)) {
            *error = program + QStringLiteral(" did not start");
            return false;
        }
        // Ready once it accepts a connection.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(100))
                return true;
            if (m_process->state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        QFile output(m_dir.filePath(QStringLiteral("output.txt")));
        output.open(QIODevice::ReadOnly);
        *error = program + QStringLiteral(" does not listen: ") + QString::fromUtf8(output.readAll());
        return false;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// tinyproxy on 127.0.0.1 (foreground, its own log file at LogLevel Info: every request).
class TinyProxy : public ProxyServer
{
public:
    struct Options
    {
        QString user;        // BasicAuth when not empty
        QString password;
        QString bindAddress; // the outgoing address the site sees (127.0.0.2, ...)
    };

    bool start(const QString& program, const Options& options, QString* error)
    {
        m_port = freeLoopbackPort();
        QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 100\n"
                                        "LogFile \"%2\"\nLogLevel Info\nDisableViaHeader Yes\n")
                             .arg(m_port)
                             .arg(logPath());
        if (!options.bindAddress.isEmpty())
            config += QStringLiteral("Bind %1\n").arg(options.bindAddress);
        if (!options.user.isEmpty())
            config += QStringLiteral("BasicAuth %1 %2\n").arg(options.user, options.password);
        QFile file(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
            *error = QStringLiteral("cannot write the tinyproxy configuration");
            return false;
        }
        file.close();
        return launch(program, {QStringLiteral("-d"), QStringLiteral("-c"), file.fileName()}, error);
    }

    QString logPath() const { return m_dir.filePath(QStringLiteral("tinyproxy.log")); }
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The requests it passed on ("GET http://127.0.0.1:PORT/maps?... HTTP/1.1").
    QStringList requests() const
    {
        QStringList lines;
        for (const QString& line : log().split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("]: Request (file descriptor")))
                lines.append(line.section(QStringLiteral("): "), 1));
        return lines;
    }
};

// Two tinyproxies without a password whose outgoing addresses differ (127.0.0.2 and 127.0.0.3,
// as the site sees them), and the list file proxies.txt of a program folder naming both in
// that order.
class TwoProxies
{
public:
    bool start(const QString& program, const QString& programFolder, QString* error)
    {
        m_list = programFolder + QStringLiteral("proxies.txt");
        if (!first.start(program, {{}, {}, QStringLiteral("127.0.0.2")}, error) ||
            !second.start(program, {{}, {}, QStringLiteral("127.0.0.3")}, error))
            return false;
        QFile file(m_list);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write((shownFirst() + QLatin1Char('\n') + shownSecond() + QLatin1Char('\n')).toUtf8()) < 0) {
            *error = QStringLiteral("cannot write ") + m_list;
            return false;
        }
        return true;
    }
    // As the program shows them.
    QString shownFirst() const { return QStringLiteral("http://127.0.0.1:%1").arg(first.port()); }
    QString shownSecond() const { return QStringLiteral("http://127.0.0.1:%1").arg(second.port()); }

    QString listFile() const { return m_list; }

    TinyProxy first;
    TinyProxy second;

private:
    QString m_list;
};

// microsocks on 127.0.0.1, outgoing connections from bindAddress when given.
class MicroSocks : public ProxyServer
{
public:
    bool start(const QString& program, const QString& bindAddress, QString* error)
    {
        m_port = freeLoopbackPort();
        QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                              QString::number(m_port)};
        if (!bindAddress.isEmpty())
            arguments << QStringLiteral("-b") << bindAddress;
        return launch(program, arguments, error);
    }
};

} // namespace phv_test
