/*
 * Runs HTTP GETs through curl's multi interface on the calling thread, so the code gets control
 * back between turns and can handle window events. contentLength sends a request that stops at the
 * first body bytes and reads only the headers. AsyncDownload holds one transfer: start() sets up
 * the handles, poll() moves it on, and onBody stores the bytes in memory or in a file until the
 * state becomes Finished or Failed. fetch wraps such a transfer in a waiting loop.
 */
#include "update/HttpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <curl/curl.h>

#include <mutex>

namespace phv::http {

namespace {

// A silent update server must not hold start-up for long: every request has a short
// connect limit and a whole-request limit that fits what it fetches.
constexpr long ConnectTimeoutMs = 3000;
constexpr long HeadersLimitMs = 4000;
constexpr long TextLimitMs = 10000;
// A body of known size may take this long plus the time it needs at the slowest rate we accept.
constexpr long BodyBaseLimitMs = 10000;
constexpr qint64 SlowestBytesPerSecond = 16 * 1024;
// A transfer that moves less than one byte a second for this long is given up.
constexpr long StallSeconds = 8;

// Gives the whole-request limit in milliseconds. A 1 MiB body gets 10000 + 1048576 * 1000 / 16384
// = 74000 ms; a negative size means unknown and gets the text limit. Multiplying before dividing
// keeps the part below one second.
long bodyLimitMs(qint64 expectedSize)
{
    if (expectedSize < 0)
        return TextLimitMs;
    return BodyBaseLimitMs + static_cast<long>(expectedSize * 1000 / SlowestBytesPerSecond);
}

void initialiseCurl()
{
    // curl's global set-up must run once before any handle is made, and call_once also holds when
    // several threads arrive together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Does nothing on a worker thread or without an application object. On the main thread other slots
// may run inside this call, so a caller can be re-entered in the middle of a transfer.
void pumpEvents()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void setCommonOptions(CURL* easy, const QByteArray& url)
{
    // curl keeps its own copy of the address, so the temporary byte array passed by contentLength
    // may go away after this call.
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    // Keeps curl from using signals for its timeouts, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
}

struct HeaderCapture
{
    QByteArray headers;
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* capture = static_cast<HeaderCapture*>(user);
    // The line curl hands over has no terminating zero, so its length must come from size * count.
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    // A new status line starts the headers of the next response (after a redirect).
    if (line.startsWith("HTTP/"))
        capture->headers.clear();
    capture->headers += line;
    return size * count;
}

// Taking fewer bytes than offered makes curl end the transfer with a write error. contentLength
// expects that error and therefore doesn't look at the transfer's result.
size_t refuseBody(char*, size_t, size_t, void*)
{
    return 0; // the headers are all we want
}

} // namespace

qint64 contentLength(const QString& url)
{
    initialiseCurl();
    CURL* easy = curl_easy_init();
    if (!easy)
        return -1;
    HeaderCapture capture;
    setCommonOptions(easy, url.toUtf8());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &capture);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, refuseBody);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, HeadersLimitMs);

    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running) {
            curl_multi_poll(multi, nullptr, 0, 5, nullptr);
            pumpEvents();
        }
    }
    long responseCode = 0;
    // The code stays 0 when no status line arrived, which is how a dead server is told from a body
    // that was refused on purpose.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    if (responseCode == 0)
        return -1;

    // Header names may come in any letter case, hence the lower-casing. The 15 below is the length
    // of "content-length:", so "Content-Length: 512" yields 512.
    const QByteArray headers = capture.headers.toLower();
    const int start = headers.indexOf("content-length:");
    if (start < 0)
        return -1;
    const int end = headers.indexOf("\r\n", start);
    if (end < 0)
        return -1;
    bool ok = false;
    const qint64 value = headers.mid(start + 15, end - start - 15).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

struct AsyncDownload::Private
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    State state = State::Idle;
    QByteArray url;
    QByteArray memory;
    QFile file;
    bool toFile = false;
    // curl reports a plain write error when onBody returns 0; this flag lets poll() show the
    // file's own error text instead.
    bool writeFailed = false;
    qint64 received = 0;
    QString error;

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Private*>(user);
        const qint64 length = static_cast<qint64>(size * count);
        if (self->toFile) {
            if (self->file.write(data, length) != length) {
                self->writeFailed = true;
                return 0;
            }
        } else {
            self->memory.append(data, length);
        }
        self->received += length;
        return size * count;
    }

    // The easy handle must leave the multi handle before either is freed. Setting both to null
    // makes a second call harmless, which matters because poll(), fail(), start() and the
    // destructor may each get here.
    void release()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }

    // Ends the transfer for good: the handles go first so that nothing more can be written, then a
    // file target is closed and deleted.
    void fail(const QString& text)
    {
        error = text;
        state = State::Failed;
        release();
        if (toFile) {
            file.close();
            file.remove();
        }
    }
};

AsyncDownload::AsyncDownload() : d(std::make_unique<Private>()) {}

AsyncDownload::~AsyncDownload()
{
    // Destroying a running transfer removes its partial file; a finished file stays.
    if (d->state == State::Running)
        abort();
    d->release();
}

bool AsyncDownload::start(const QString& url, const QString& filePath, qint64 expectedSize)
{
    initialiseCurl();
    d->release();
    d->memory.clear();
    d->received = 0;
    d->writeFailed = false;
    d->error.clear();
    d->toFile = !filePath.isEmpty();
    if (d->toFile) {
        d->file.setFileName(filePath);
        // A file that can't be opened doesn't go through fail(), so whatever already stands under
        // that name isn't deleted.
        if (!d->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            d->error = d->file.errorString();
            d->state = State::Failed;
            return false;
        }
    }
    d->url = url.toUtf8();
    d->easy = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->easy || !d->multi) {
        d->fail(QStringLiteral("the HTTP client cannot start"));
        return false;
    }
    setCommonOptions(d->easy, d->url);
    // Without this a 404 page would be stored as if it were the wanted file.
    curl_easy_setopt(d->easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(d->easy, CURLOPT_TIMEOUT_MS, bodyLimitMs(expectedSize));
    curl_easy_setopt(d->easy, CURLOPT_WRITEFUNCTION, &Private::onBody);
    curl_easy_setopt(d->easy, CURLOPT_WRITEDATA, d.get());
    curl_multi_add_handle(d->multi, d->easy);
    d->state = State::Running;
    return true;
}

AsyncDownload::State AsyncDownload::poll()
{
    if (d->state != State::Running)
        return d->state;
    int running = 0;
    if (curl_multi_perform(d->multi, &running) != CURLM_OK) {
        d->fail(QStringLiteral("the HTTP client failed"));
        return d->state;
    }
    if (running)
        return d->state;
    int left = 0;
    // Starts as an error so that a transfer ending without a DONE message isn't taken for a
    // success.
    CURLcode result = CURLE_FAILED_INIT;
    while (CURLMsg* message = curl_multi_info_read(d->multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;
    }
    if (result != CURLE_OK) {
        d->fail(d->writeFailed ? d->file.errorString() : QString::fromUtf8(curl_easy_strerror(result)));
        return d->state;
    }
    d->release();
    if (d->toFile) {
        // QFile buffers its writes, so a full disk may only show here, while the transfer can
        // still be marked as failed.
        if (!d->file.flush()) {
            d->fail(d->file.errorString());
            return d->state;
        }
        d->file.close();
    }
    d->state = State::Finished;
    return d->state;
}

AsyncDownload::State AsyncDownload::state() const
{
    return d->state;
}

qint64 AsyncDownload::bytesReceived() const
{
    return d->received;
}

QByteArray AsyncDownload::data() const
{
    return d->memory;
}

QString AsyncDownload::errorText() const
{
    return d->error;
}

void AsyncDownload::abort()
{
    if (d->state == State::Running)
        d->fail(QStringLiteral("aborted"));
}

QByteArray fetch(const QString& url, bool* ok)
{
    AsyncDownload download;
    bool started = download.start(url);
    while (started && download.poll() == AsyncDownload::State::Running) {
        // Wait for the socket rather than spinning, then let the window repaint.
        QThread::msleep(2);
        pumpEvents();
    }
    // A start() that failed skips the loop, and started keeps its result from counting as success.
    const bool success = started && download.state() == AsyncDownload::State::Finished;
    if (ok)
        *ok = success;
    return success ? download.data() : QByteArray();
}

} // namespace phv::http
