#pragma once
// The built-in HTTP client (libcurl). Every call runs on the calling thread and keeps the
// window alive by handling pending events while the transfer runs.

#include <QByteArray>
#include <QString>

#include <memory>

namespace phv::http {

inline const char* const UserAgent = "Mozilla/5.0 Gecko/41.0 Firefox/41.0";

// The Content-Length of the response to a GET of `url`, or -1 when the server cannot be
// reached, does not answer within a few seconds or sends no usable Content-Length. Only the
// headers are read.
qint64 contentLength(const QString& url);

// One transfer of `url` into memory or into a file, driven by poll() so the caller decides
// how to wait between turns. A transfer that fails (no connection, HTTP status 400 or more,
// a write error) leaves no file behind.
class AsyncDownload
{
public:
    enum class State { Idle, Running, Finished, Failed };

    AsyncDownload();
    ~AsyncDownload();
    AsyncDownload(const AsyncDownload&) = delete;
    AsyncDownload& operator=(const AsyncDownload&) = delete;

    // Empty filePath: into memory (data()). Returns false when the transfer cannot start.
    // The transfer is given up after a time that fits `expectedSize` (bytes; -1: a small
    // text of unknown size).
    bool start(const QString& url, const QString& filePath = QString(), qint64 expectedSize = -1);
    // Moves the transfer on without blocking and tells where it stands.
    State poll();
    State state() const;
    qint64 bytesReceived() const;
    QByteArray data() const;
    QString errorText() const;
    void abort();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Fetches `url` into memory, waiting (responsively) until it is done. ok tells whether the
// transfer succeeded.
QByteArray fetch(const QString& url, bool* ok = nullptr);

} // namespace phv::http
