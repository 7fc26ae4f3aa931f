#pragma once
// A small HTTP server on 127.0.0.1 for the update tests: serves byte strings by path,
// optionally without Content-Length or slowly, and remembers which paths were asked for.
// Also signs files with a key pair made for the test run.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

struct ServedFile
{
    QByteArray body;
    bool withoutLength = false; // chunked: no Content-Length header
    int delayPerChunkMs = 0;    // served in small pieces with a pause between them
    int cutAfter = -1;          // >= 0: the connection drops after this many bytes of the body
};

// A server on 127.0.0.1 that accepts connections (the kernel does) and never answers.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    QString url() const; // "http://127.0.0.1:port/"

private:
    int m_fd = -1;
    int m_port = 0;
};

class UpdateTestServer
{
public:
    UpdateTestServer();
    ~UpdateTestServer();

    int port() const { return m_port; }
    QString url(const QString& path = QString()) const; // "http://127.0.0.1:port/" + path

    void serve(const QString& path, const ServedFile& file);
    void serve(const QString& path, const QByteArray& body) { serve(path, ServedFile{body}); }
    // Serves `body` at `path` and its signature at `path` + ".sig".
    void serveSigned(const QString& path, const QByteArray& body);
    void remove(const QString& path);

    QStringList requests() const; // "GET /path", in order
    int requestCount(const QString& path) const;
    void clearRequests();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, ServedFile> m_files;
    QStringList m_requests;
};

// The Ed25519 key pair of the test run.
namespace testkeys {
QString publicKeyHex();
QByteArray sign(const QByteArray& data);
// A signature by another key (a file that must be refused).
QByteArray signWithOtherKey(const QByteArray& data);
} // namespace testkeys
