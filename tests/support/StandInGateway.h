#pragma once
// A stand-in for a rotating proxy gateway: an HTTP proxy on a free loopback port whose user
// name carries a session id ("PREFIX" + id, letters and digits) and whose password is fixed.
// Each session id goes out from an address of its own (127.0.1.1, 127.0.1.2, … in the order
// the sessions first appear), so a site behind it sees one client per session, as behind a
// paid gateway. A request without credentials, or with a wrong password, gets 407. Plain HTTP
// only (the local map site); each connection carries one request, then closes.
//
// Threads and plain sockets, so it answers while the test waits on a process.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace phv_test {

class StandInGateway
{
public:
    StandInGateway(QString userPrefix, QString password)
        : m_prefix(std::move(userPrefix)), m_password(std::move(password))
    {}
    ~StandInGateway() { stop(); }

    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 64) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        if (m_listener < 0)
            return;
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_listener = -1;
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
            connections.swap(m_connections);
        }
        for (std::thread& connection : connections)
            connection.join();
    }

    int port() const { return m_port; }
    // Session id -> its outgoing address, for every session that made a request.
    QMap<QString, QString> sessions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sessions;
    }
    // Requests answered with 407 (no credentials, a wrong password or user).
    int refusedLogins() const { return m_refused; }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.push_back(fd);
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    static bool sendAll(int fd, const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // The session of a "Proxy-Authorization: Basic …" value; empty when it is not one of ours.
    QString sessionOf(const QByteArray& credentials) const
    {
        const QByteArray decoded = QByteArray::fromBase64(credentials.trimmed());
        const qsizetype colon = decoded.indexOf(':');
        if (colon < 0)
            return {};
        const QString user = QString::fromUtf8(decoded.left(colon));
        const QString password = QString::fromUtf8(decoded.mid(colon + 1));
        if (password != m_password || !user.startsWith(m_prefix) || user.size() == m_prefix.size())
            return {};
        const QString id = user.mid(m_prefix.size());
        for (const QChar c : id)
            if (!c.isLetterOrNumber() || c.unicode() > 127)
                return {};
        return id;
    }

    QString addressFor(const QString& session)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_sessions.contains(session))
            m_sessions.insert(session, QStringLiteral("127.0.1.%1").arg(m_sessions.size() + 1));
        return m_sessions.value(session);
    }

    void serve(int client)
    {
        QByteArray head;
        char buffer[16384];
        while (!head.contains("\r\n\r\n") && head.size() < 65536) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, n);
        }
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end > 0)
            forward(client, head.left(end), head.mid(end + 4));
        closeOpen(client);
    }

    void forward(int client, const QByteArray& head, QByteArray body)
    {
        QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.takeFirst().trimmed().split(' ');
        QString session;
        QByteArray headers;
        qsizetype contentLength = 0;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (name == "proxy-authorization") {
                if (value.toLower().startsWith("basic "))
                    session = sessionOf(value.mid(6));
                continue;
            }
            if (name == "proxy-connection" || name == "connection" || name == "keep-alive")
                continue;
            if (name == "content-length")
                contentLength = value.toLongLong();
            headers += line + "\r\n";
        }
        if (session.isEmpty()) {
            if (lines.size() > 0)
                ++m_refused;
            sendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                            "realm=\"gateway\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        // "GET http://HOST:PORT/PATH HTTP/1.1" to the site as "GET /PATH HTTP/1.1".
        if (request.size() != 3 || !request[1].startsWith("http://")) {
            sendAll(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const QByteArray target = request[1].mid(7);
        const qsizetype slash = target.indexOf('/');
        const QByteArray hostPort = slash < 0 ? target : target.left(slash);
        const QByteArray path = slash < 0 ? QByteArray("/") : target.mid(slash);
        const int port = hostPort.contains(':') ? hostPort.mid(hostPort.lastIndexOf(':') + 1).toInt() : 80;
        const QByteArray host = hostPort.left(hostPort.lastIndexOf(':'));
        // The local site only: loopback names and addresses.
        if (host != "127.0.0.1" && host != "localhost" && !host.endsWith(".localhost")) {
            sendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        {
            // Shut down by stop() too, so a request the site holds open ends with the test.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open.push_back(upstream);
        }
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, addressFor(session).toLatin1().constData(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(upstream, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            closeOpen(upstream);
            sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        char buffer[16384];
        while (body.size() < contentLength) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            body.append(buffer, n);
        }
        if (sendAll(upstream,
                    request[0] + ' ' + path + ' ' + request[2] + "\r\n" + headers + "Connection: close\r\n\r\n" + body))
            for (ssize_t n; (n = ::recv(upstream, buffer, sizeof buffer, 0)) > 0;)
                if (!sendAll(client, QByteArray(buffer, n)))
                    break;
        closeOpen(upstream);
    }

    void closeOpen(int fd)
    {
        ::close(fd);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
    }

    QString m_prefix;
    QString m_password;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_refused{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<int> m_open;
    QMap<QString, QString> m_sessions;
};

} // namespace phv_test
