/*
 * Answers update tests over real loopback connections and signs what they serve. One GET handler
 * notes the path, copies the matching ServedFile and picks how to send it, while the test thread
 * changes the files through serve() and remove(); the file map and the request list are shared
 * between these threads under m_mutex. SilentServer needs no thread, since it only holds a
 * listening socket. The keys are made on first use and last for the whole process, so signatures
 * and the published key agree across tests.
 */
#include "UpdateTestServer.h"

#include <httplib.h>
#include <sodium.h>

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

UpdateTestServer::UpdateTestServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        ServedFile file;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Noted before the lookup, so requests answered with 404 are counted too.
            m_requests.append(QStringLiteral("GET ") + QString::fromStdString(request.path));
            const auto it = m_files.find(request.path);
            if (it != m_files.end()) {
                // Copied so that the lock is not held while a slow body is sent, and a later
                // serve() or remove() does not touch a response under way.
                file = it->second;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            response.set_content("<html><body>Not here</body></html>", "text/html");
            return;
        }
        // The content providers run after this handler has returned; their shared pointer keeps
        // the bytes alive until then.
        const auto body = std::make_shared<std::string>(file.body.constData(), static_cast<size_t>(file.body.size()));
        const int delay = file.delayPerChunkMs;
        // The first matching case wins: a cut file is sent with its full length announced, even if
        // withoutLength or a delay is set as well.
        if (file.cutAfter >= 0) {
            const size_t cut = std::min<size_t>(body->size(), static_cast<size_t>(file.cutAfter));
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                                              // With a body of 10 bytes and cutAfter 4, the first
                                              // call writes 4 bytes and returns true; the second,
                                              // at offset 4, returns false, which ends the
                                              // response 6 bytes short of its Content-Length.
                                              if (offset < cut)
                                                  sink.write(body->data() + offset, cut - offset);
                                              return offset < cut; // then the connection is dropped
                                          });
        } else if (file.withoutLength) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [body](size_t offset, httplib::DataSink& sink) {
                                                      // The first call writes the whole body; the next
                                                      // finds offset at the end and calls done(), which
                                                      // sends the closing chunk. An empty body goes
                                                      // straight to done().
                                                      if (offset < body->size())
                                                          sink.write(body->data() + offset, body->size() - offset);
                                                      else
                                                          sink.done();
                                                      return true;
                                                  });
        } else if (delay > 0) {
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [body, delay](size_t offset, size_t, httplib::DataSink& sink) {
                                              // A body of 40000 bytes goes out as 16384, 16384 and
                                              // 7232 bytes, with a pause before each piece, the
                                              // first included.
                                              const size_t piece = std::min<size_t>(body->size() - offset, 16384);
                                              std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                                              sink.write(body->data() + offset, piece);
                                              return true;
                                          });
        } else {
            response.set_content(*body, "application/octet-stream");
        }
    });
    // Binding before the thread starts means m_port is set once, before anything else can read it.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits at most about a second (500 times 2 ms) for the listening loop, so that a test can
    // send requests as soon as it has the object.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        QThread::msleep(2);
}

UpdateTestServer::~UpdateTestServer()
{
    // stop() makes listen_after_bind() return; the join must follow before the members go, because
    // the handler uses them.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString UpdateTestServer::url(const QString& path) const
{
    // The path is added after arg(), so a percent sign in it is not taken for a placeholder. It
    // has no leading slash, as the base ends with one.
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port) + path;
}

void UpdateTestServer::serve(const QString& path, const ServedFile& file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keys carry the leading slash that request.path has. An existing entry is replaced.
    m_files[(QLatin1Char('/') + path).toStdString()] = file;
}

void UpdateTestServer::serveSigned(const QString& path, const QByteArray& body)
{
    // serve() takes the lock itself, so it must not be held here: std::mutex is not recursive.
    serve(path, body);
    serve(path + QStringLiteral(".sig"), testkeys::sign(body));
}

void UpdateTestServer::remove(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase((QLatin1Char('/') + path).toStdString());
}

QStringList UpdateTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int UpdateTestServer::requestCount(const QString& path) const
{
    // Whole entries are compared, so asking for a file does not count requests for its ".sig".
    return requests().count(QStringLiteral("GET /") + path);
}

void UpdateTestServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

SilentServer::SilentServer()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left at zero, so bind() lets the system pick a free one and getsockname() reads
    // it back. A failure in any of these calls ends the process.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_fd, 64) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SilentServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

namespace testkeys {

namespace {
struct KeyPair
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    KeyPair()
    {
        // Must come before any other libsodium call. It returns 1 when already initialised, as for
        // the second pair, so only negative values are failures.
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(publicKey, secretKey);
    }
};

KeyPair& mainPair()
{
    static KeyPair pair;
    return pair;
}

KeyPair& otherPair()
{
    static KeyPair pair;
    return pair;
}

QByteArray signWith(const KeyPair& pair, const QByteArray& data)
{
    // A detached Ed25519 signature has a fixed size, so the buffer is sized up front and no length
    // is asked for.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()), pair.secretKey);
    return signature;
}
} // namespace

QString publicKeyHex()
{
    // The length is passed explicitly because a raw key may contain zero bytes.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(mainPair().publicKey), crypto_sign_PUBLICKEYBYTES).toHex());
}

QByteArray sign(const QByteArray& data)
{
    return signWith(mainPair(), data);
}

QByteArray signWithOtherKey(const QByteArray& data)
{
    return signWith(otherPair(), data);
}

} // namespace testkeys
