// The download tools: the output readers on real output lines, the chooser and its dialog,
// GNU Wget and aria2 from Debian and a stand-in for xh that prints what xh prints.

#include "update/DownloadTools.h"
#include "UpdateTestServer.h"
#include "core/UserDialogs.h"

#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv;

using phv_test::readFile;
using phv_test::writeFile;

namespace {

// Prints what xh prints: the response headers for "--headers URL", the body for
// "--download URL" when standard output is a pipe.
const char* const XhStandIn = R"(#!/bin/sh
# Stand-in for xh in the tests: the same arguments, and on a pipe the same output
# ("--headers URL": the response headers; "--download URL": the body). GNU Wget fetches.
case "$1" in
  --headers) wget -q -S -O /dev/null "$2" 2>&1 | sed 's/^  //' ;;
  --download) exec wget -q -O - "$2" ;;
  *) exit 2 ;;
esac
)";

// Gives each test its own temporary program folder and server. The folder starts without any tool,
// and the install helpers add one under its .dat name, so what a test installs decides which tool
// the chooser finds.
class ToolFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        // The trailing slash is needed because file names are appended to this string directly, as
        // in folder + "wget.dat".
        folder = dir.path() + QLatin1Char('/');
    }
    // QFile::copy refuses to overwrite, so this works once per folder and only before a test
    // writes its own wget.dat. A failed ASSERT leaves just this helper; the calling test goes on.
    void installWget()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    }
    void installAria2()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/aria2c"), folder + QStringLiteral("aria2.dat")));
    }
    // The script is started like a program, so it needs the execute permission. It calls the
    // system's wget by name, which therefore has to be on the PATH even though no wget.dat is
    // installed.
    void installXh() { writeFile(folder + QStringLiteral("xh.dat"), XhStandIn, phv_test::Executable); }

    QTemporaryDir dir;
    QString folder;
    UpdateTestServer server;
};

} // namespace

TEST(ToolOutput, WgetPercentageAndSavedLine)
{
    // A block may hold several progress lines, and the last percentage counts: the second row
    // contains 17% and 34% and expects 34%. The third row has "=0.007s" after the speed, as on a
    // finished download. Text without a percentage gives an empty string.
    const struct
    {
        const char* block;
        const char* percentage;
    } cases[] = {
        {"   100K .......... .......... .......... .......... .......... 51%  256M 0s", "51%"},
        {"     0K .......... .......... 17% 8.44M 0s\n    50K .......... .......... 34%  256M 0s", "34%"},
        {"   250K .......... ..        100%  264M=0.007s", "100%"},
        {"     0K ......                 5% 1M 0s", "5%"},
        {"Saving to: 'x'", ""},
    };
    // The block is printed on failure, because the line number alone would not tell which row of
    // the table failed.
    for (const auto& c : cases)
        EXPECT_EQ(tools::wgetPercentage(QString::fromLatin1(c.block)), QString::fromLatin1(c.percentage)) << c.block;

    const QString destination = QStringLiteral("/tmp/p/out.bin");
    // Completion needs two things: the quoted path is the destination, and both numbers in the
    // brackets agree, here 300000 of 300000.
    EXPECT_TRUE(tools::wgetSavedComplete(
        QStringLiteral("2026-12-15 05:08:33 (41.7 MB/s) - '/tmp/p/out.bin' saved [300000/300000]"), destination));
    // The path is right but only 1000 of 300000 bytes arrived, so the word "saved" alone must not
    // count as success.
    EXPECT_FALSE(tools::wgetSavedComplete(
        QStringLiteral("2026-12-15 05:08:33 (41.7 MB/s) - '/tmp/p/out.bin' saved [1000/300000]"), destination));
    // The opposite case: the count 5/5 is complete, but it belongs to another file.
    EXPECT_FALSE(tools::wgetSavedComplete(QStringLiteral("- '/tmp/p/other.bin' saved [5/5]"), destination));
    // Without a total (no Content-Length) the count cannot be confirmed.
    EXPECT_FALSE(tools::wgetSavedComplete(QStringLiteral("- '/tmp/p/out.bin' saved [5]"), destination));
    // Typographic quotes of a UTF-8 locale are read too.
    EXPECT_TRUE(tools::wgetSavedComplete(QStringLiteral("- \u2018/tmp/p/out.bin\u2019 saved [7/7]"), destination));
}

TEST(ToolOutput, Aria2AndXhReadersAndProgressText)
{
    // The percentage is taken from the parentheses; the sizes before them are ignored. 400KiB of
    // 1.0MiB is 400/1024, which aria2 shows as 39%.
    EXPECT_EQ(tools::aria2Percentage(QStringLiteral("[#2089b0 400KiB/1.0MiB(39%) CN:1 DL:1.2MiB ETA:1s]")),
              QStringLiteral("39%"));
    EXPECT_EQ(tools::aria2Percentage(QStringLiteral("[#2089b0 1.0MiB/1.0MiB(100%) CN:1 DL:1.2MiB]")),
              QStringLiteral("100%"));
    EXPECT_EQ(tools::aria2Percentage(QStringLiteral("[#2089b0 16KiB/1.0MiB(1%) CN:1 DL:1.2MiB]")),
              QStringLiteral("1%"));
    // While the total is still unknown aria2 prints 0B/0B and no parentheses, so there is nothing
    // to report.
    EXPECT_EQ(tools::aria2Percentage(QStringLiteral("[#2089b0 0B/0B CN:1 DL:0B]")), QString());

    EXPECT_EQ(tools::xhContentLength(QStringLiteral("HTTP/1.1 200 OK\nContent-Length: 4711\nContent-Type: x")),
              QStringLiteral("4711"));
    // HTTP field names ignore case, so the lower-case form must be found too. A length of zero
    // comes back as "0", which stays distinct from the empty result for a missing header below.
    EXPECT_EQ(tools::xhContentLength(QStringLiteral("HTTP/1.1 200 OK\ncontent-length: 0")), QStringLiteral("0"));
    EXPECT_EQ(tools::xhContentLength(QStringLiteral("HTTP/1.1 200 OK\nTransfer-Encoding: chunked")), QString());

    // Prefix, percentage and suffix are joined with single blanks, and an empty prefix or suffix
    // must not leave a stray blank around the percentage.
    EXPECT_EQ(tools::progressText(QStringLiteral("51%"), {}, {}), QStringLiteral("51%"));
    EXPECT_EQ(tools::progressText(QStringLiteral("51%"), QStringLiteral("a.dll downloading:"), QStringLiteral("...")),
              QStringLiteral("a.dll downloading: 51% ..."));
}

// Tools are added and none is removed, so each step shows that the newcomer wins over those
// already there: xh over aria2, then wget over both.
TEST_F(ToolFolder, ChooserOrderAndSizeLimit)
{
    EXPECT_EQ(tools::chooseTool(folder), tools::Tool::None);
    installAria2();
    EXPECT_EQ(tools::chooseTool(folder), tools::Tool::Aria2);
    installXh();
    EXPECT_EQ(tools::chooseTool(folder), tools::Tool::Xh);
    writeFile(folder + QStringLiteral("wget.dat"), QByteArray(100, 'w')); // exactly 100 bytes: absent
    EXPECT_EQ(tools::chooseTool(folder), tools::Tool::Xh);
    // One byte more than the limit makes the file count. Its content is no program, so being
    // chosen does not mean that a tool can be started.
    writeFile(folder + QStringLiteral("wget.dat"), QByteArray(101, 'w'));
    EXPECT_EQ(tools::chooseTool(folder), tools::Tool::Wget);
}

// No tool is installed here, so the download has to go through the missing-tool dialog. Opening
// the address and ending the program are passed in as steps, which lets the test record them
// instead of having them happen.
TEST_F(ToolFolder, MissingToolDialogDeclinedOrAccepted)
{
    QStringList shown;
    const auto boxes = std::make_shared<phv::UserDialogs>(true);
    boxes->setTraceSink([&](const QString& line) { shown.append(line); });
    QStringList opened;
    int ends = 0;
    bool endAsked = false;
    // The lambdas and the pointer refer to the locals above, which must outlive this object.
    const tools::MissingToolSteps missing{[&](const QString& url) { opened.append(url); }, [&] { ++ends; }, &endAsked,
                                          boxes};
    // The fields are, in order: address, destination, whether to return the file's text instead of
    // "OK", the progress callback, and the texts before and after the percentage.
    const tools::DownloadRequest request{
        server.url(QStringLiteral("x")), folder + QStringLiteral("x"), false, {}, {}, {}};

    // The answer has to be set before the call, since the dialog is answered inside it. Declining
    // shows the one question and runs neither step. The question names just the host,
    // maker.example, out of the full address.
    boxes->setNextAnswer(dialogs::Answer::No);
    EXPECT_EQ(tools::downloadWithTool(request, folder, QStringLiteral("https://maker.example/"), missing), QString());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("WGET NO ENCONTRADO: NO SE HA ENCONTRADO archivo WGET.dat\n\n"
                                                      "Download from maker.example?\n\n(Download and copy it to the "
                                                      "main executable folder)")))
        << shown.first().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(endAsked);

    // Cleared so that the next count covers the second call alone: the question, then the closing
    // notice at index 1.
    shown.clear();
    boxes->setNextAnswer(dialogs::Answer::Yes);
    EXPECT_EQ(tools::downloadWithTool(request, folder, QStringLiteral("https://maker.example/"), missing), QString());
    // The address opened is the maker's address with ".soft/varios/wget.dat" appended, so the
    // maker's address must end with a slash.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://maker.example/.soft/varios/wget.dat")});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(1).contains(QStringLiteral("Closing Program: This software will now close. Reopen it when "
                                                    "WGET.dat is in the main executable folder.\r\n(") +
                                     folder + QLatin1Char(')')));
    EXPECT_EQ(ends, 1);
    // Recorded for the program, which ends itself; the call returned instead of ending the process.
    EXPECT_TRUE(endAsked);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("x")));
}

TEST_F(ToolFolder, WgetDownloadsShowsProgressReadsBackAndFails)
{
    // With wget installed no dialog is due, which is why the calls below can leave the maker's
    // address empty.
    installWget();
    const QByteArray body(300000, 'w');
    server.serve(QStringLiteral("big.bin"), body);
    server.serve(QStringLiteral("notes.txt"), QByteArray("line one\r\nline two\r\n"));

    QStringList progress;
    tools::DownloadRequest request{server.url(QStringLiteral("big.bin")),
                                   folder + QStringLiteral("big.bin"),
                                   false,
                                   [&](const QString& text) { progress.append(text); },
                                   QStringLiteral("big.bin:"),
                                   QStringLiteral("...")};
    EXPECT_EQ(tools::downloadWithTool(request, folder, {}), QStringLiteral("OK"));
    EXPECT_EQ(readFile(folder + QStringLiteral("big.bin")), body);
    ASSERT_FALSE(progress.isEmpty());
    // The last report must be the full 100%, wrapped in the prefix and suffix given in the
    // request.
    EXPECT_EQ(progress.last(), QStringLiteral("big.bin: 100% ..."));

    // Read back: the text with its line breaks, and the file is deleted.
    const tools::DownloadRequest readBack{
        server.url(QStringLiteral("notes.txt")), folder + QStringLiteral("notes.txt"), true, {}, {}, {}};
    EXPECT_EQ(tools::runWget(readBack, folder), QStringLiteral("line one\r\nline two\r\n"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("notes.txt")));

    // The server was given no file under this name, so the tool fails and the result is an empty
    // string rather than "OK".
    const tools::DownloadRequest missing{
        server.url(QStringLiteral("none.bin")), folder + QStringLiteral("none.bin"), false, {}, {}, {}};
    EXPECT_EQ(tools::runWget(missing, folder), QString());
    // A tool that cannot start: empty, no message.
    EXPECT_EQ(tools::runWget(request, folder + QStringLiteral("nowhere/")), QString());
}

TEST_F(ToolFolder, Aria2DownloadsKeepsReadBackFileAndFails)
{
    installAria2();
    server.serve(QStringLiteral("notes.txt"), QByteArray("aria text\n"));
    const tools::DownloadRequest readBack{
        server.url(QStringLiteral("notes.txt")), folder + QStringLiteral("notes.txt"), true, {}, {}, {}};
    // A small file ends with exit code 0 before any percentage is shown: still OK.
    EXPECT_EQ(tools::downloadWithTool(readBack, folder, {}), QStringLiteral("aria text\n"));
    // Unlike the read-back of wget and xh, which deletes the file, the one of aria2 leaves it in
    // place.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("notes.txt")));

    // A slow download shows aria2's own percentages.
    const QByteArray body(16384 * 12, 'a');
    server.serve(QStringLiteral("slow.bin"), ServedFile{body, false, 250});
    QStringList progress;
    // The folder "sub" is not created by the test, so the download itself has to make it.
    const tools::DownloadRequest slow{server.url(QStringLiteral("slow.bin")),
                                      folder + QStringLiteral("sub/slow.bin"),
                                      false,
                                      [&](const QString& text) { progress.append(text); },
                                      {},
                                      {}};
    EXPECT_EQ(tools::runAria2(slow, folder), QStringLiteral("OK"));
    EXPECT_EQ(readFile(folder + QStringLiteral("sub/slow.bin")), body);
    // Checked first because the loop below would pass without testing anything if no progress had
    // been reported.
    ASSERT_FALSE(progress.isEmpty());
    // Prefix and suffix are empty here, so each report has to end with the percent sign itself.
    for (const QString& text : progress)
        EXPECT_TRUE(text.endsWith(QLatin1Char('%'))) << text.toStdString();

    const tools::DownloadRequest missing{
        server.url(QStringLiteral("none.bin")), folder + QStringLiteral("none.bin"), false, {}, {}, {}};
    EXPECT_EQ(tools::runAria2(missing, folder), QString());
}

TEST_F(ToolFolder, XhStreamsBodyAndNeedsContentLength)
{
    installXh();
    const QByteArray body(50000, 'h');
    server.serve(QStringLiteral("body.bin"), body);
    // The name "tamfichero" asks for the content length alone, while the other name below yields
    // header text that still contains the Content-Length line.
    EXPECT_EQ(tools::xhHeaderValue(server.url(QStringLiteral("body.bin")), QStringLiteral("tamfichero"), folder),
              QStringLiteral("50000"));
    EXPECT_TRUE(tools::xhHeaderValue(server.url(QStringLiteral("body.bin")), QStringLiteral("other"), folder)
                    .contains(QStringLiteral("Content-Length: 50000")));

    QStringList progress;
    const tools::DownloadRequest request{server.url(QStringLiteral("body.bin")),
                                         folder + QStringLiteral("body.bin"),
                                         false,
                                         [&](const QString& text) { progress.append(text); },
                                         {},
                                         {}};
    EXPECT_EQ(tools::downloadWithTool(request, folder, {}), QStringLiteral("OK"));
    EXPECT_EQ(readFile(folder + QStringLiteral("body.bin")), body);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("100%"));
    EXPECT_EQ(progress.removeDuplicates(), 0); // shown only when it changes

    server.serve(QStringLiteral("notes.txt"), QByteArray("xh text"));
    const tools::DownloadRequest readBack{
        server.url(QStringLiteral("notes.txt")), folder + QStringLiteral("notes.txt"), true, {}, {}, {}};
    EXPECT_EQ(tools::runXh(readBack, folder), QStringLiteral("xh text"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("notes.txt")));

    // Content-Length 0 or none: no download and no file.
    server.serve(QStringLiteral("empty.bin"), QByteArray());
    server.serve(QStringLiteral("chunked.bin"), ServedFile{body, true});
    // One file announces a length of 0 and the other, sent chunked, announces none. Both must end
    // with an empty result, and the check for the file shows that not even an empty one is left
    // behind.
    for (const QString& name : {QStringLiteral("empty.bin"), QStringLiteral("chunked.bin")}) {
        const tools::DownloadRequest none{server.url(name), folder + name, false, {}, {}, {}};
        EXPECT_EQ(tools::runXh(none, folder), QString()) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
    }
}
