// The built-in HTTP client and the generic downloader against a local server.

#include "UpdateTestServer.h"
#include "update/Downloader.h"
#include "update/HttpClient.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv;

using phv_test::readFile;

namespace {

// Keeps what the downloader reports so that it can be checked afterwards. The maximum starts at
// -1, a value no real size has, so a maximum that was never set is noticed.
struct RecordedProgress : update::ByteProgress
{
    qint64 maximum = -1;
    QList<qint64> values;
    void setProgressMaximum(qint64 m) override { maximum = m; }
    void setProgressValue(qint64 v) override { values.append(v); }
};

} // namespace

TEST(HttpClient, ContentLengthOfServedFileMissingHeaderAndNoServer)
{
    UpdateTestServer server;
    server.serve(QStringLiteral("a.bin"), QByteArray(1234, 'x'));
    server.serve(QStringLiteral("chunked.bin"), ServedFile{QByteArray(50, 'y'), true});
    EXPECT_EQ(http::contentLength(server.url(QStringLiteral("a.bin"))), 1234);
    // One value covers every failure: -1 stands for a missing header as well as for a server that
    // cannot be reached. A caller cannot tell the two apart, but it can tell both from an empty
    // file.
    EXPECT_EQ(http::contentLength(server.url(QStringLiteral("chunked.bin"))), -1);
    EXPECT_EQ(http::contentLength(QStringLiteral("http://127.0.0.1:1/a.bin")), -1);
    // An https address on a plain http server gets no answer.
    EXPECT_EQ(http::contentLength(QStringLiteral("https://127.0.0.1:%1/a.bin").arg(server.port())), -1);
}

TEST(HttpClient, AsyncDownloadIntoMemoryAndFileAndFailures)
{
    UpdateTestServer server;
    const QByteArray body(200000, 'z');
    server.serve(QStringLiteral("big.bin"), body);
    QTemporaryDir dir;

    // The blocking form: it returns the whole body from memory and needs no polling.
    EXPECT_EQ(http::fetch(server.url(QStringLiteral("big.bin"))), body);

    http::AsyncDownload toFile;
    ASSERT_TRUE(toFile.start(server.url(QStringLiteral("big.bin")), dir.filePath(QStringLiteral("big.bin"))));
    // The transfer goes on between the calls: poll() reports where it stands, and pending Qt
    // events are handled in each round. The state is checked after the loop because leaving
    // Running can mean success or failure.
    while (toFile.poll() == http::AsyncDownload::State::Running)
        QCoreApplication::processEvents();
    EXPECT_EQ(toFile.state(), http::AsyncDownload::State::Finished);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("big.bin"))), body);

    // An error status is a failed transfer and leaves no file.
    http::AsyncDownload missing;
    // Starting succeeds even though the server has no such file: the error status is known only
    // once the answer has come, so it appears as the final state and not as the result of start().
    ASSERT_TRUE(missing.start(server.url(QStringLiteral("nothing.bin")), dir.filePath(QStringLiteral("nothing.bin"))));
    while (missing.poll() == http::AsyncDownload::State::Running)
        QCoreApplication::processEvents();
    EXPECT_EQ(missing.state(), http::AsyncDownload::State::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nothing.bin"))));
    // Starts as true, so the false checked below must have been written by fetch.
    bool ok = true;
    http::fetch(QStringLiteral("http://127.0.0.1:1/x"), &ok);
    EXPECT_FALSE(ok);
}

TEST(GenericDownloader, BuiltInClientStoresFileWithProgressAndRetriesOverHttp)
{
    UpdateTestServer server;
    const QByteArray body(70000, 'q');
    server.serve(QStringLiteral("file.dat"), body);
    QTemporaryDir dir;
    const update::DownloadSettings settings{dir.path() + QLatin1Char('/'), false, {}};

    // Passed by pointer and optional: the later downloads in this test leave it out.
    RecordedProgress progress;
    EXPECT_TRUE(update::downloadFile(server.url(QStringLiteral("file.dat")), dir.filePath(QStringLiteral("one")),
                                     settings, &progress));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("one"))), body);
    // Maximum and last value are both the full 70000 bytes, so a progress bar fed with them ends
    // exactly full.
    EXPECT_EQ(progress.maximum, body.size());
    ASSERT_FALSE(progress.values.isEmpty());
    EXPECT_EQ(progress.values.last(), body.size());

    // The https probe gets no answer: it is asked again over http, and the file comes over http.
    const QString https = QStringLiteral("https://127.0.0.1:%1/file.dat").arg(server.port());
    EXPECT_TRUE(update::downloadFile(https, dir.filePath(QStringLiteral("two")), settings));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("two"))), body);

    // No size (no Content-Length, or nothing there): nothing is fetched and no file is made.
    server.serve(QStringLiteral("nosize.dat"), ServedFile{body, true});
    // The result is false even though the server could deliver the body, because the size is asked
    // for first and decides whether anything is fetched.
    EXPECT_FALSE(update::downloadFile(server.url(QStringLiteral("nosize.dat")), dir.filePath(QStringLiteral("three")),
                                      settings));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("three"))));
    // An http address is asked for its size once (no second try over the same "http:"); the
    // body is never fetched.
    EXPECT_EQ(server.requestCount(QStringLiteral("nosize.dat")), 1);
    EXPECT_FALSE(
        update::downloadFile(server.url(QStringLiteral("gone.dat")), dir.filePath(QStringLiteral("four")), settings));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("four"))));
}

TEST(GenericDownloader, FetchTextNormalisesLineBreaks)
{
    UpdateTestServer server;
    // Mixes \r\n, \n and \r, single and repeated. Each run of breaks becomes one \r, and the
    // blanks and breaks at both ends go: what remains is three lines joined by two \r.
    server.serve(QStringLiteral("text.txt"), QByteArray("  VERSION#1#a\r\n\r\nb\nc\r\r\n\n"));
    const update::DownloadSettings settings{QStringLiteral("/nonexistent/"), false, {}};
    EXPECT_EQ(update::fetchText(server.url(QStringLiteral("text.txt")), settings), QStringLiteral("VERSION#1#a\rb\rc"));
    // A failed request gives an empty text, so a caller cannot tell it from an empty file.
    EXPECT_EQ(update::fetchText(server.url(QStringLiteral("missing.txt")), settings), QString());

    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"a\r\nb", "a\rb"}, {"a\n\n\nb\n", "a\rb"}, {"\r", "\r"}, {" x \r\r", "x"}, {"", ""}};
    // The pair to watch is the lone "\r", which stays as it is, while the breaks that end
    // "a\n\n\nb\n" and " x \r\r" are removed.
    for (const auto& c : cases)
        EXPECT_EQ(update::normaliseLineBreaks(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}
