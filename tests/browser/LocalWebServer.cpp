/*
 * Answers HTTP requests on a loopback socket from pages registered beforehand, driven by the event
 * loop. The bytes of a connection gather in m_buffers until the blank line that ends the headers;
 * serve() then counts the path, stores its cookies and writes the page, a 404 or the start of a
 * held page. Page and 404 answers close the connection, while held ones stay open until the client
 * leaves or the server is destroyed. start() must succeed before origin() and url() give a usable
 * address.
 */
#include "LocalWebServer.h"

#include <QHostAddress>

LocalWebServer::LocalWebServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained until it
        // returns null.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_buffers.remove(socket);
                // Deleted later, because this handler runs inside a signal of the same socket.
                socket->deleteLater();
            });
        }
    });
}

LocalWebServer::~LocalWebServer()
{
    // The sockets are children of m_server, which outlives m_buffers; left to it, a socket
    // still connected would emit disconnected() while being deleted and its handler would
    // write into the destroyed buffers. End them here, with their handlers cut first.
    m_server.close();
    const QList<QTcpSocket*> sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
    m_buffers.clear();
}

bool LocalWebServer::start()
{
    // Port 0 lets the system pick a free port.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LocalWebServer::url(const QString& path) const
{
    return origin() + path;
}

QString LocalWebServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LocalWebServer::addPage(const QString& path, const QByteArray& html, const QByteArray& extraHeaders)
{
    m_pages.insert(path, {html, extraHeaders});
}

void LocalWebServer::addHeldPath(const QString& path)
{
    m_heldPaths.append(path);
}

int LocalWebServer::requestCount(const QString& path) const
{
    return m_requests.value(path);
}

QByteArray LocalWebServer::lastCookieHeader(const QString& path) const
{
    return m_cookies.value(path);
}

void LocalWebServer::serve(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Headers may arrive in pieces; an incomplete request stays buffered until the next readyRead.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    buffer.remove(0, headerEnd + 4);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // value() yields an empty array for a short request line, so a malformed request becomes the
    // empty path.
    QString path = QString::fromLatin1(requestLine.value(1));
    const int query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    m_requests[path] += 1;
    // A request without cookies stores an empty value over the previous one.
    QByteArray cookies;
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("cookie:"))
            cookies = line.mid(7).trimmed();
    m_cookies.insert(path, cookies);

    if (m_heldPaths.contains(path)) {
        // The body is far shorter than the promised 100000 bytes, so the browser keeps waiting.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 100000\r\n\r\n"
                      "<html><head><title>held</title></head><body><p id='partial'>partial</p>");
        m_held.append(socket);
        return;
    }
    const auto page = m_pages.constFind(path);
    QByteArray response;
    if (page == m_pages.constEnd()) {
        const QByteArray body = "<html><body>not found</body></html>";
        response =
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
    } else {
        // extraHeaders goes in verbatim, so each header in it must end with CR LF.
        response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                   "Content-Length: " +
                   QByteArray::number(page->html.size()) + "\r\nConnection: close\r\n" + page->extraHeaders + "\r\n" +
                   page->html;
    }
    socket->write(response);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}
