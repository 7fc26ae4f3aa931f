#pragma once
// A tiny HTTP server on 127.0.0.1 for the browser tests, served from the main thread (the
// browser calls handle events while they wait). Pages are registered by path; a "held" path
// answers with part of a page and keeps the connection open, so that page never finishes
// loading.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class LocalWebServer : public QObject
{
public:
    LocalWebServer();
    ~LocalWebServer() override;

    bool start();
    QString url(const QString& path) const; // "http://127.0.0.1:<port><path>"
    QString origin() const;

    void addPage(const QString& path, const QByteArray& html, const QByteArray& extraHeaders = {});
    void addHeldPath(const QString& path);

    // The paths requested so far and the Cookie header of the last request of a path.
    int requestCount(const QString& path) const;
    QByteArray lastCookieHeader(const QString& path) const;

private:
    struct Page
    {
        QByteArray html;
        QByteArray extraHeaders;
    };
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QList<QString> m_heldPaths;
    QHash<QString, int> m_requests;
    QHash<QString, QByteArray> m_cookies;
    QList<QPointer<QTcpSocket>> m_held;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
