// The update check against a local update server: the probe, the manifest cases, the
// signed download pass, the self-replacement and the start after an update.

#include "update/UpdateCheck.h"
#include "UpdateTestServer.h"
#include "core/AppContext.h"
#include "core/UserDialogs.h"
#include "update/StartupSteps.h"
#include "update/UpdateConstants.h"
#include "update/UpdateSignature.h"

#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace phv;
using namespace phv::update;

using phv_test::readFile;
using phv_test::writeFile;

namespace {

constexpr QFile::Permissions Exec = phv_test::Executable;

// Stands in for the update window and writes down each call as text, so a test can compare the
// whole sequence in one step. The progress bar calls are dropped, since their number depends on
// how the data arrives.
struct RecordingView : UpdateView
{
    QStringList events;
    // The state of the "check at start" box as the update check reads it; a test sets it before
    // the run.
    bool tick = false;
    void showChecking(const QString& stamp) override { events << QStringLiteral("checking ") + stamp; }
    void showPublishedStamp(const QString& stamp) override { events << QStringLiteral("published ") + stamp; }
    void showDownloadPass(const QString& counter) override { events << QStringLiteral("pass ") + counter; }
    void showFileCounter(const QString& counter) override { events << QStringLiteral("file ") + counter; }
    void setProgressMaximum(qint64) override {}
    void setProgressValue(qint64) override {}
    bool checkAtStart() const override { return tick; }
    // The user does not ask to leave, so a run goes on to its own end.
    bool leaveRequested() const override { return false; }
    void finish() override { events << QStringLiteral("finish"); }
};

// A script is enough for the old program, because the checks on the machine type apply to what is
// downloaded.
const QByteArray OldProgram("#!/bin/sh\necho old program\n");
// The new program must be a program of this machine: any small ELF executable will do.
const QByteArray NewProgram = readFile(QStringLiteral("/usr/bin/true"));
const QByteArray NewMailfetch("#!/bin/sh\necho new crawler\n");
// 16 bytes long; one case below serves just the first 9 to get an incomplete download.
const QByteArray NewLocale("locale pack 16 b");

const QString ManifestPath = QStringLiteral(".soft/.placeharvest32/lastversion.dat");

// One manifest line: `head` ("VERSION#stamp" or "FILE#"), then name, base, subfolder, and
// the size and SHA-256 of `body`.
QByteArray manifestLine(const QByteArray& head, const QString& name, const QString& base, const QString& sub,
                        const QByteArray& body)
{
    // With the head "FILE#" the stamp field stays empty, giving "FILE##mailfetch.dat#", the base,
    // an empty subfolder, then 27 and the hash for NewMailfetch. The size and hash come from
    // `body`, so a line disagrees with the server only when a test serves something else.
    return head + '#' + name.toUtf8() + '#' + base.toUtf8() + '#' + sub.toUtf8() + '#' +
           QByteArray::number(body.size()) + '#' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folder = home.path();
        program = folder + QStringLiteral("placeharvest");
        writeFile(program, OldProgram, Exec);
        writeFile(folder + QStringLiteral("mailfetch.dat"), "#!/bin/sh\necho old crawler\n", Exec);
        context.endpoints.updateServer = server.url();
        context.endpoints.updatePublicKey = testkeys::publicKeyHex();
        context.dialogs->setTraceSink([this](const QString& line) { messages.append(line); });
        context.language.load(QStringLiteral("spanish"),
                              folder); // the boxes' texts as the Spanish interface shows them
        forgetChosenUpdateServer(context);
    }

    // Returns a fresh copy tied to the fixture's folder and view, for a test to change before the
    // run.
    UpdateCheckOptions options()
    {
        UpdateCheckOptions o;
        o.download = DownloadSettings{folder, false, {}};
        o.manifestUrl = server.url(QStringLiteral(".soft/.placeharvest32/lastversion.dat"));
        o.publicKey = parsePublicKey(testkeys::publicKeyHex());
        o.runningProgram = program;
        o.view = &view;
        return o;
    }

    // The program itself, a companion program and a locale pack for the subfolder "locales",
    // listed in a signed manifest. `program` is what the manifest lists for line 1.
    QByteArray releaseManifest(const QByteArray& lineEnd = "\r\n", const QByteArray& program = NewProgram) const
    {
        // The base for es.pak has no slash at its end; the parser adds it, which makes the request
        // "/rel/locales/es.pak".
        const QString base = server.url(QStringLiteral("rel/"));
        return manifestLine("VERSION#2099010100000", QStringLiteral("placeharvest"), base, {}, program) + lineEnd +
               manifestLine("FILE#", QStringLiteral("mailfetch.dat"), base, {}, NewMailfetch) + lineEnd +
               manifestLine("FILE#", QStringLiteral("es.pak"), base + QStringLiteral("locales"),
                            QStringLiteral("locales"), NewLocale) +
               lineEnd;
    }
    // Only the manifest is signed. The three files are served without signatures and are covered
    // by the size and SHA-256 in it. Calling this again puts back whatever a test changed on these
    // paths.
    void publishRelease(const QByteArray& lineEnd = "\r\n")
    {
        server.serveSigned(ManifestPath, releaseManifest(lineEnd));
        server.serve(QStringLiteral("rel/placeharvest"), NewProgram);
        server.serve(QStringLiteral("rel/mailfetch.dat"), NewMailfetch);
        server.serve(QStringLiteral("rel/locales/es.pak"), NewLocale);
    }

    // Counts requests for files of the release only; the manifest lies under another path.
    int releaseRequests() const { return server.requests().filter(QStringLiteral("GET /rel/")).size(); }

    // Finds temporary downloads and signatures left anywhere below the program folder. Hidden
    // files are included because the temporary names begin with a dot.
    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".phvnew")) || path.endsWith(QLatin1String(".sig")))
                found.append(path);
        }
        return found;
    }

    // Checks the whole folder rather than one file: the old contents are in place, no renamed
    // program waits for deletion, the new subfolder file is absent and no temporary file remains.
    void expectNothingInstalled()
    {
        EXPECT_EQ(readFile(program), OldProgram);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
        EXPECT_EQ(readFile(folder + QStringLiteral("mailfetch.dat")), QByteArray("#!/bin/sh\necho old crawler\n"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("locales/es.pak")));
        EXPECT_EQ(leftovers(), QStringList());
    }

    phv_test::TemporaryProgramHome home;
    QString folder;
    QString program;
    UpdateTestServer server;
    AppContext context;
    RecordingView view;
    QStringList messages;
};

} // namespace

TEST(ManifestReading, StampsFieldsChecksAndUnsafePaths)
{
    // 64 hex digits, the length of a SHA-256.
    const QString sha(64, QLatin1Char('a'));
    // The single arg() call fills every %1. The line puts blanks around the stamp and a size, uses
    // backslashes in a subfolder and starts two lines with unknown words, none of which makes a
    // line invalid.
    const Manifest m = parseManifest(QStringLiteral("VERSION# 2099 #prog#http://h/a##10#%1\rX##b.dat#http://h/b/#"
                                                    "\\locales\\#0#%1\rY##c#http://h/#a/b# 7 #%1")
                                         .arg(sha),
                                     QStringLiteral("1"));
    EXPECT_TRUE(m.hasVersion);
    // Taken from the VERSION line with the blanks removed; the "1" passed as the second argument
    // is only the fallback.
    EXPECT_EQ(m.publishedStamp, QStringLiteral("2099"));
    EXPECT_TRUE(m.rejectedLines.isEmpty());
    ASSERT_EQ(m.entries.size(), 3);
    EXPECT_EQ(m.entries[0].url(), QStringLiteral("http://h/a/prog"));
    EXPECT_EQ(m.entries[0].subfolder, QString());
    EXPECT_EQ(m.entries[0].size, 10);
    // The hash is kept as 32 raw bytes: each pair "aa" becomes the byte 0xaa.
    EXPECT_EQ(m.entries[0].sha256, QByteArray(32, '\xaa'));
    // Subfolders are normalised to forward slashes with one at the end and none in front:
    // "\locales\" becomes "locales/".
    EXPECT_EQ(m.entries[1].subfolder, QStringLiteral("locales/"));
    EXPECT_EQ(m.entries[2].subfolder, QStringLiteral("a/b/"));
    EXPECT_EQ(m.entries[2].size, 7);

    // Without a VERSION line the stamp given by the caller is returned, so nothing looks newer
    // than what is installed.
    EXPECT_EQ(parseManifest(QStringLiteral("OTHER#2099#p#http://h/#"), QStringLiteral("5")).publishedStamp,
              QStringLiteral("5"));
    // Unsafe paths, and lines without a usable size and SHA-256.
    for (const QString& line :
         {QStringLiteral("VERSION#2#../evil#http://h/##1#") + sha, QStringLiteral("VERSION#2#a/b#http://h/##1#") + sha,
          QStringLiteral("VERSION#2#x#http://h/#../..#1#") + sha,
          QStringLiteral("VERSION#2#x#http://h/#a/../../x#1#") + sha, QStringLiteral("VERSION#2##http://h/##1#") + sha,
          QStringLiteral("VERSION#2#x#http://h/#"), QStringLiteral("VERSION#2#x#http://h/##-1#") + sha,
          QStringLiteral("VERSION#2#x#http://h/##1#") + sha.left(63),
          QStringLiteral("VERSION#2#x#http://h/##1#") + QString(64, QLatin1Char('g'))})
        EXPECT_EQ(parseManifest(line, QStringLiteral("1")).rejectedLines.size(), 1) << line.toStdString();

    // Stamps compare by value and must be strictly greater. An equal stamp would otherwise install
    // the same release again, and text that is not a number counts as not newer.
    EXPECT_TRUE(isNewerStamp(QStringLiteral("2022120516172"), QStringLiteral("2022120516171")));
    EXPECT_FALSE(isNewerStamp(QStringLiteral("2022120516171"), QStringLiteral("2022120516171")));
    EXPECT_FALSE(isNewerStamp(QStringLiteral("garbage"), QStringLiteral("2022120516171")));
}

TEST_F(UpdateCheckTest, ProbeFallsBackToTheMirror)
{
    // The probe only needs this file to arrive; its content plays no part in the choice.
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("VERSION#1#x#y#"));
    const DownloadSettings settings{folder, false, {}};
    const QString probe = folder + QStringLiteral("probe.tmp");
    // Port 1 on the local machine stands for a server that refuses connections. As the mirror here
    // it does not matter, because the first server answers.
    EXPECT_EQ(probeServer(server.url(), QStringLiteral("http://127.0.0.1:1/"), settings, probe), server.url());
    EXPECT_EQ(readFile(probe), QByteArray("VERSION#1#x#y#")); // left behind
    // Here the first server is the dead one, so the mirror is returned.
    EXPECT_EQ(probeServer(QStringLiteral("http://127.0.0.1:1"), server.url(), settings, probe), server.url());
    // With no mirror to fall back to, the first server is returned although it did not answer,
    // with the slash added at its end.
    EXPECT_EQ(probeServer(QStringLiteral("http://127.0.0.1:1"), QString(), settings, probe),
              QStringLiteral("http://127.0.0.1:1/"));
    // An empty first server means updates are off: the mirror is not used even though it would
    // answer.
    EXPECT_EQ(probeServer(QString(), server.url(), settings, probe), QString());
}

TEST_F(UpdateCheckTest, SameOlderOrMissingVersionDownloadsNothing)
{
    const QString base = server.url(QStringLiteral("rel/"));
    const QString program = QStringLiteral("placeharvest");
    // `shown` is the stamp the view must display. It is the published one when the manifest has a
    // VERSION line, even an older one, and otherwise the program's own, 2022120516171.
    const struct
    {
        QByteArray manifest; // signed by the maker
        QString shown;
    } cases[] = {
        {manifestLine("VERSION#2022120516171", program, base, {}, NewProgram), QStringLiteral("2022120516171")},
        // A rollback to an older signed release.
        {manifestLine("VERSION#2021010100000", program, base, {}, NewProgram), QStringLiteral("2021010100000")},
        {manifestLine("LATEST#2099010100000", program, base, {}, NewProgram), QStringLiteral("2022120516171")},
        {QByteArray(), QStringLiteral("2022120516171")}, // no manifest at all
    };
    // The program is there to be fetched, so a count of zero requests shows a decision not to ask
    // rather than a missing file.
    server.serve(QStringLiteral("rel/placeharvest"), NewProgram);
    for (const auto& c : cases) {
        // Events and requests pile up across cases, so both are cleared before each.
        view.events.clear();
        server.clearRequests();
        if (c.manifest.isEmpty())
            server.remove(ManifestPath);
        else
            server.serveSigned(ManifestPath, c.manifest);
        EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::NoUpdate) << c.manifest.constData();
        // A check without an update still ends with "finish", and no download pass is announced. A
        // missing manifest gives the same sequence and no error dialog.
        EXPECT_EQ(view.events, (QStringList{QStringLiteral("checking 2022120516171"),
                                            QStringLiteral("published ") + c.shown, QStringLiteral("finish")}))
            << c.manifest.constData();
        EXPECT_EQ(releaseRequests(), 0);
    }
    expectNothingInstalled();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpdateCheckTest, NewerVersionInstallsEveryFileAndReplacesTheRunningProgram)
{
    // Uses bare line feeds, while the default is CR LF, so both line ends are covered between the
    // tests.
    publishRelease("\n");
    // The ticked box must end up in the settings, checked below through autoUpdate and
    // placeharvest.cfg.
    view.tick = true;
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Installed);
    // The pass is announced once with the total, then each file is counted from 1, and "finish"
    // comes last.
    EXPECT_EQ(view.events, (QStringList{QStringLiteral("checking 2022120516171"),
                                        QStringLiteral("published 2099010100000"), QStringLiteral("pass (0 de 3)"),
                                        QStringLiteral("file (1 de 3)"), QStringLiteral("file (2 de 3)"),
                                        QStringLiteral("file (3 de 3)"), QStringLiteral("finish")}));
    // The first line names the running program itself: the new program is in its place and
    // the old one waits as "deleteme.now".
    EXPECT_EQ(readFile(program), NewProgram);
    // The download itself is plain data, so the installation has to set the executable permission.
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(readFile(folder + QStringLiteral("deleteme.now")), OldProgram);
    EXPECT_EQ(readFile(folder + QStringLiteral("mailfetch.dat")), NewMailfetch);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("mailfetch.dat")).isExecutable());
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), NewLocale);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(context.config.autoUpdate, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("placeharvest.cfg")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    // The start with "-update" removes the old program.
    EXPECT_EQ(runUpdateCheck(context,
                             [&] {
                                 auto o = options();
                                 // The manifest with the newer stamp is still being served, so the
                                 // result NoUpdate shows that a start with this parameter does not
                                 // install the same release again.
                                 o.firstParameter = QStringLiteral("-update");
                                 return o;
                             }()),
              UpdateResult::NoUpdate);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
}

TEST_F(UpdateCheckTest, UntrustedOrBrokenReleaseIsRefusedAndNothingInstalled)
{
    const QString base = server.url(QStringLiteral("rel/"));
    // A separate path, so any request caused by a forged manifest shows up in the log by itself.
    const QString forgedBase = server.url(QStringLiteral("forged/"));
    // The program line of a forged manifest is backed by the maker's own signed locale pack.
    const QByteArray forged =
        manifestLine("VERSION#2099010100000", QStringLiteral("placeharvest"), forgedBase, {}, NewLocale) + "\r\n";
    // Each case changes one thing in a good release, so its message tells which check caught it.
    // For the companion file, "new" becomes "bad": the length stays at 27 bytes and only the hash
    // can differ.
    const struct
    {
        const char* what;
        std::function<void()> publish; // after publishRelease()
        QString message;
        bool releaseFetched; // whether any file of the release was asked for
    } cases[] = {
        {"unsigned manifest", [&] { server.remove(ManifestPath + QStringLiteral(".sig")); },
         QStringLiteral("lastversion.dat) no tiene una firma válida"), false},
        {"forged manifest signed by another key",
         [&] {
             // The forged download target carries a good signature of its own, so nothing but the
             // signature of the manifest can stop this case.
             server.serveSigned(QStringLiteral("forged/placeharvest"), NewLocale);
             server.serve(ManifestPath, forged);
             server.serve(ManifestPath + QStringLiteral(".sig"), testkeys::signWithOtherKey(forged));
         },
         QStringLiteral("no tiene una firma válida"), false},
        {"unsigned forged manifest with the old per-file signature",
         [&] {
             // Differs from the case above in having no manifest signature at all; a good
             // signature on the file must not make up for it.
             server.serveSigned(QStringLiteral("forged/placeharvest"), NewLocale);
             server.serve(ManifestPath, forged);
             server.remove(ManifestPath + QStringLiteral(".sig"));
         },
         QStringLiteral("no tiene una firma válida"), false},
        {"signed manifest, program swapped on the server for another signed program of the same size",
         [&] {
             // Flipping the lowest bit of the last byte keeps the size and changes the hash. The
             // file is also signed correctly, which shows that the manifest's hash decides and not
             // a signature beside the file.
             QByteArray other = NewProgram;
             other[other.size() - 1] = static_cast<char>(other.at(other.size() - 1) ^ 1);
             server.serveSigned(QStringLiteral("rel/placeharvest"), other);
         },
         QStringLiteral("placeharvest: no coincide con el tamaño y la suma de comprobación publicados"), true},
        {"wrong checksum of a companion file",
         [&] { server.serve(QStringLiteral("rel/mailfetch.dat"), QByteArray(NewMailfetch).replace("new", "bad")); },
         QStringLiteral("mailfetch.dat: no coincide"), true},
        {"shorter than listed", [&] { server.serve(QStringLiteral("rel/locales/es.pak"), NewLocale.left(9)); },
         QStringLiteral("es.pak: la descarga está incompleta"), true},
        {"empty file", [&] { server.serve(QStringLiteral("rel/mailfetch.dat"), QByteArray()); },
         QStringLiteral("mailfetch.dat: el archivo descargado está vacío"), true},
        {"signed program that is not a program of this machine",
         [&] {
             // The manifest is signed again for this text, so signature, size and hash all agree
             // and only the test for an executable of this system can refuse it.
             const QByteArray text("#!/bin/sh\necho\n");
             server.serve(QStringLiteral("rel/placeharvest"), text);
             server.serveSigned(ManifestPath, releaseManifest("\r\n", text));
         },
         QStringLiteral("placeharvest: no es un programa para este sistema"), true},
        {"signed program built for another machine",
         [&] {
             QByteArray foreign = NewProgram;
             // Offset 18 is where the machine field of an ELF header starts. The XOR is sure to
             // change the byte, for example 0x3e to 0x41 on x86-64, while the rest stays a
             // well-formed program.
             foreign[18] = static_cast<char>(foreign.at(18) ^ 0x7f); // e_machine
             server.serve(QStringLiteral("rel/placeharvest"), foreign);
             server.serveSigned(ManifestPath, releaseManifest("\r\n", foreign));
         },
         QStringLiteral("placeharvest: no es un programa para este sistema"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        view.events.clear();
        // The order matters: the good release goes up first and undoes the previous case, then the
        // case spoils it, and the request log is cleared last.
        publishRelease();
        c.publish();
        server.clearRequests();
        EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
        // One dialog per failed run; the test stops here otherwise, because first() needs an
        // entry.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(
            messages.first().contains(QStringLiteral("Error Actualizando: No se pudo descargar actualización")));
        EXPECT_TRUE(messages.first().contains(c.message)) << messages.first().toStdString();
        // A manifest that fails its signature is refused before any file is asked for; the other
        // cases fail only after a download.
        EXPECT_EQ(releaseRequests() > 0, c.releaseFetched);
        EXPECT_EQ(server.requests().filter(QStringLiteral("GET /forged/")), QStringList());
        EXPECT_EQ(view.events.last(), QStringLiteral("finish"));
        // Holds even when only es.pak, the last file listed, is bad: the files before it are not
        // installed on their own, so a release goes in whole or not at all.
        expectNothingInstalled();
    }

    // A manifest line that leaves the program folder: nothing is downloaded.
    messages.clear();
    server.clearRequests();
    // The first line is valid and newer, and the manifest is properly signed. One refused line is
    // still enough to drop the whole release before the first download.
    server.serveSigned(ManifestPath,
                       manifestLine("VERSION#2099010100000", QStringLiteral("placeharvest"), base, {}, NewProgram) +
                           "\n" + manifestLine("FILE#", QStringLiteral("../escape"), base, {}, NewLocale));
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
    EXPECT_EQ(releaseRequests(), 0);
    expectNothingInstalled();
}

TEST_F(UpdateCheckTest, FailureBoxSpeaksTheInterfaceLanguage)
{
    const struct
    {
        const char* language;
        QString box;
        QString detail;
    } cases[] = {
        {"english", QStringLiteral("Update error: Could not download the update"),
         QStringLiteral("The update index (lastversion.dat) has no valid signature. Nothing was installed.")},
        {"spanish", QStringLiteral("Error Actualizando: No se pudo descargar actualización"),
         QStringLiteral("El índice de actualización (lastversion.dat) no tiene una firma válida. No se ha instalado nada.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        context.language.load(QString::fromLatin1(c.language), folder);
        messages.clear();
        publishRelease();
        server.remove(ManifestPath + QStringLiteral(".sig"));
        EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(c.box)) << messages.first().toStdString();
        EXPECT_TRUE(messages.first().contains(c.detail)) << messages.first().toStdString();
    }
}

TEST_F(UpdateCheckTest, TruncatedDownloadOverWgetIsReportedAsIncomplete)
{
    // Copied to the name under which the program looks for its download tool.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    publishRelease();
    ServedFile cut{NewProgram};
    // The server breaks off after 4096 bytes while the manifest lists the full size, so the
    // shortfall is noticed and reported as incomplete and not as a wrong checksum.
    cut.cutAfter = 4096;
    server.serve(QStringLiteral("rel/placeharvest"), cut);
    auto o = options();
    o.download.useWget = true;
    EXPECT_EQ(runUpdateCheck(context, o), UpdateResult::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("placeharvest: la descarga está incompleta")))
        << messages.first().toStdString();
    // One try only: the dropped connection is not asked again.
    EXPECT_EQ(server.requestCount(QStringLiteral("rel/placeharvest")), 1);
    expectNothingInstalled();
}

TEST_F(UpdateCheckTest, WithoutPublicKeyNothingIsDownloaded)
{
    publishRelease();
    auto o = options();
    // A missing key counts as "no update" and not as a failure: the run ends before the view is
    // told anything and before any request, though a newer release is waiting.
    o.publicKey.clear();
    EXPECT_EQ(runUpdateCheck(context, o), UpdateResult::NoUpdate);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(view.events.isEmpty());
    // A key must be 64 hex digits. Text that is too short, or of the right length with other
    // letters, gives an empty array, the same value that turns updates off.
    EXPECT_EQ(parsePublicKey(QStringLiteral("abc")), QByteArray());
    EXPECT_EQ(parsePublicKey(QString(64, QLatin1Char('g'))), QByteArray());
    EXPECT_EQ(parsePublicKey(testkeys::publicKeyHex()).size(), 32);
}

TEST_F(UpdateCheckTest, WgetFetchesManifestAndFilesWhenTheFlagIsOn)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    publishRelease();
    auto o = options();
    // The same release as in the built-in download, now fetched by the external tool, must pass
    // the same checks and leave the same files.
    o.download.useWget = true;
    EXPECT_EQ(runUpdateCheck(context, o), UpdateResult::Installed);
    EXPECT_EQ(readFile(program), NewProgram);
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), NewLocale);
    // This file lies in the system's temporary folder, outside what leftovers() searches, so it is
    // checked separately.
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/$tarnupdate.tmp"))); // read back and deleted
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdateCheckTest, InstallRenamesARunningProgram)
{
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    const QByteArray sleepBytes = readFile(program);
    const QString fresh = folder + QStringLiteral(".placeharvest.phvnew");
    writeFile(fresh, NewProgram);

    ASSERT_TRUE(installProgramFile(fresh, program, context.environment.waitScale));
    EXPECT_EQ(readFile(program), NewProgram);
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(readFile(folder + QStringLiteral("deleteme.now")), sleepBytes);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(running.state(), QProcess::Running);

    finishPostUpdateStart(folder, program, context.environment.waitScale);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
    running.kill();
    running.waitForFinished();

    // A new file that is not there: the running program is put back.
    EXPECT_FALSE(installProgramFile(folder + QStringLiteral("missing"), program, context.environment.waitScale));
    EXPECT_EQ(readFile(program), NewProgram);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
}

TEST_F(UpdateCheckTest, ErrorNoticeReadsSi)
{
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("VERSION#1#x#y#"));
    const DownloadSettings settings{folder, false, {}};
    const QString notice = QStringLiteral(".soft/.placeharvest/hayerror.info");
    server.serve(notice, QByteArray("  SI \r\n"));
    EXPECT_TRUE(errorNoticeCheck(QStringLiteral("http://127.0.0.1:1/"), server.url(), settings));
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/$phv-error.$")));
    server.serve(notice, QByteArray("no"));
    EXPECT_FALSE(errorNoticeCheck(server.url(), QString(), settings));
    server.remove(notice);
    EXPECT_FALSE(errorNoticeCheck(server.url(), QString(), settings));
    EXPECT_FALSE(errorNoticeCheck(QString(), QString(), settings));

    // Every browser session asks; the notice is fetched once per program start, from the
    // server the start-up probe chose (no second probe).
    server.serve(notice, QByteArray("si"));
    forgetChosenUpdateServer(context);
    chooseUpdateServer(context, false);
    server.clearRequests();
    EXPECT_TRUE(errorNoticePending(context, false));
    const QStringList first = server.requests();
    EXPECT_FALSE(first.filter(QStringLiteral("hayerror.info")).isEmpty());
    EXPECT_EQ(first.filter(QStringLiteral("lastversion.dat")), QStringList());
    server.serve(notice, QByteArray("no"));
    EXPECT_TRUE(errorNoticePending(context, false));
    EXPECT_EQ(server.requests(), first);
}

TEST_F(UpdateCheckTest, StartupStepsSkipWithoutServerAndRestartAfterInstall)
{
    context.endpoints.updateServer.clear();
    // Names a companion file that is not there. With a server this would start a repair, so the
    // empty request log shows that both steps were skipped.
    writeFile(folder + QStringLiteral("runtimefiles.lst"), "00000000|1|a.dll\n");
    EXPECT_EQ(chooseUpdateServer(context, false), QString());
    StartupOptions startup;
    startup.runningProgram = program;
    startup.view = &view;
    EXPECT_FALSE(runUpdateSteps(context, startup));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(view.events.isEmpty());
    EXPECT_FALSE(errorNoticePending(context, false));

    // The server is chosen again without forgetting the earlier empty result, so "no server" must
    // not be remembered as a choice.
    context.endpoints.updateServer = QStringLiteral("http://127.0.0.1:1/");
    context.endpoints.updateMirror = server.url();
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("probe"));
    publishRelease();
    EXPECT_EQ(chooseUpdateServer(context, false), server.url());
    // The listed a.dll is not on the server and cannot be repaired, so the restart is due to the
    // installed release.
    EXPECT_TRUE(runUpdateSteps(context, startup));
    EXPECT_EQ(readFile(program), NewProgram);
}

TEST_F(UpdateCheckTest, SilentServersDelayStartUpBriefly)
{
    // Both servers accept connections and never answer; a companion file is missing and the
    // browser starts three sessions. Start-up must go on within 15 s, nothing changed.
    SilentServer primary, mirror;
    context.endpoints.updateServer = primary.url();
    context.endpoints.updateMirror = mirror.url();
    writeFile(folder + QStringLiteral("runtimefiles.lst"), "00000000|5|libgone.so\n");
    StartupOptions startup;
    startup.runningProgram = program;
    startup.view = &view;
    const auto startUp = [&](bool useWget) {
        forgetChosenUpdateServer(context);
        startup.useWget = useWget;
        QElapsedTimer clock;
        clock.start();
        chooseUpdateServer(context, useWget);
        EXPECT_FALSE(runUpdateSteps(context, startup));
        for (int session = 0; session < 3; ++session)
            EXPECT_FALSE(errorNoticePending(context, useWget));
        return clock.elapsed();
    };
    EXPECT_LT(startUp(false), 15000);

    // Wget's tries are bounded the same way (one server here, to keep the test short).
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    context.endpoints.updateMirror.clear();
    EXPECT_LT(startUp(true), 15000);
    EXPECT_TRUE(view.events.isEmpty());
    expectNothingInstalled();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("libgone.so")));
}
