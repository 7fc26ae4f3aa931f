// The update check against a local update server: the probe, the manifest cases, the
// signed download pass, the self-replacement and the start after an update.

#include "update/UpdateCheck.h"
#include "UpdateTestServer.h"
#include "app/core/AppContext.h"
#include "app/core/UserDialogs.h"
#include "update/StartupSteps.h"
#include "update/UpdateConstants.h"
#include "update/UpdateSignature.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv;
using namespace phv::update;

using phv_test::readFile;
using phv_test::writeFile;

namespace {

constexpr QFile::Permissions Exec = phv_test::Executable;

struct RecordingView : UpdateView
{
    QStringList events;
    bool tick = false;
    void showChecking(const QString& stamp) override { events << QStringLiteral("checking ") + stamp; }
    void showPublishedStamp(const QString& stamp) override { events << QStringLiteral("published ") + stamp; }
    void showDownloadPass(const QString& counter) override { events << QStringLiteral("pass ") + counter; }
    void showFileCounter(const QString& counter) override { events << QStringLiteral("file ") + counter; }
    void setProgressMaximum(qint64) override {}
    void setProgressValue(qint64) override {}
    bool checkAtStart() const override { return tick; }
    bool leaveRequested() const override { return false; }
    void finish() override { events << QStringLiteral("finish"); }
};

const QByteArray OldProgram("#!/bin/sh\necho old program\n");
const QByteArray NewProgram("#!/bin/sh\necho new program\n");
const QByteArray NewMailfetch("#!/bin/sh\necho new crawler\n");
const QByteArray NewLocale("locale pack bytes");

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        home = std::make_unique<ScopedHome>(dir.path());
        program = folder + QStringLiteral("placeharvest");
        writeFile(program, OldProgram, Exec);
        writeFile(folder + QStringLiteral("mailfetch.dat"), "#!/bin/sh\necho old crawler\n", Exec);
        context.endpoints.updateServer = server.url();
        context.endpoints.updatePublicKey = testkeys::publicKeyHex();
        dialogs::setTraceSink([this](const QString& line) { messages.append(line); });
        forgetChosenUpdateServer();
    }
    void TearDown() override { dialogs::setTraceSink({}); }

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

    // The program itself, a companion program and a locale pack for the subfolder "locales".
    void publishRelease(const QByteArray& lineEnd = "\r\n")
    {
        const QString base = server.url(QStringLiteral("rel/"));
        const QByteArray manifest = "VERSION#2099010100000#placeharvest#" + base.toUtf8() + "#" + lineEnd +
                                    "FILE##mailfetch.dat#" + base.toUtf8() + "#" + lineEnd + "FILE##es.pak#" +
                                    base.toUtf8() + "locales#locales" + lineEnd;
        server.serve(QStringLiteral(".soft/.placeharvest32/lastversion.dat"), manifest);
        server.serveSigned(QStringLiteral("rel/placeharvest"), NewProgram);
        server.serveSigned(QStringLiteral("rel/mailfetch.dat"), NewMailfetch);
        server.serveSigned(QStringLiteral("rel/locales/es.pak"), NewLocale);
    }

    int releaseRequests() const { return server.requests().filter(QStringLiteral("GET /rel/")).size(); }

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

    void expectNothingInstalled()
    {
        EXPECT_EQ(readFile(program), OldProgram);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
        EXPECT_EQ(readFile(folder + QStringLiteral("mailfetch.dat")), QByteArray("#!/bin/sh\necho old crawler\n"));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("locales/es.pak")));
        EXPECT_EQ(leftovers(), QStringList());
    }

    QTemporaryDir dir;
    QString folder;
    QString program;
    std::unique_ptr<ScopedHome> home;
    UpdateTestServer server;
    AppContext context;
    RecordingView view;
    QStringList messages;
};

} // namespace

TEST(ManifestReading, StampsFieldsAndUnsafePaths)
{
    const Manifest m = parseManifest(
        QStringLiteral("VERSION# 2099 #prog#http://h/a#\rX##b.dat#http://h/b/#\\locales\\\rY##c#http://h/#a/b"),
        QStringLiteral("1"));
    EXPECT_TRUE(m.hasVersion);
    EXPECT_EQ(m.publishedStamp, QStringLiteral("2099"));
    ASSERT_EQ(m.entries.size(), 3);
    EXPECT_EQ(m.entries[0].url(), QStringLiteral("http://h/a/prog"));
    EXPECT_EQ(m.entries[0].subfolder, QString());
    EXPECT_EQ(m.entries[1].subfolder, QStringLiteral("locales/"));
    EXPECT_EQ(m.entries[2].subfolder, QStringLiteral("a/b/"));

    EXPECT_EQ(parseManifest(QStringLiteral("OTHER#2099#p#http://h/#"), QStringLiteral("5")).publishedStamp,
              QStringLiteral("5"));
    for (const char* line : {"VERSION#2#../evil#http://h/#", "VERSION#2#a/b#http://h/#", "VERSION#2#x#http://h/#../..",
                             "VERSION#2#x#http://h/#a/../../x", "VERSION#2##http://h/#"})
        EXPECT_EQ(parseManifest(QString::fromLatin1(line), QStringLiteral("1")).rejectedLines.size(), 1) << line;

    EXPECT_TRUE(isNewerStamp(QStringLiteral("2022120516172"), QStringLiteral("2022120516171")));
    EXPECT_FALSE(isNewerStamp(QStringLiteral("2022120516171"), QStringLiteral("2022120516171")));
    EXPECT_FALSE(isNewerStamp(QStringLiteral("garbage"), QStringLiteral("2022120516171")));
}

TEST_F(UpdateCheckTest, ProbeFallsBackToTheMirror)
{
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("VERSION#1#x#y#"));
    const DownloadSettings settings{folder, false, {}};
    const QString probe = folder + QStringLiteral("probe.tmp");
    EXPECT_EQ(probeServer(server.url(), QStringLiteral("http://127.0.0.1:1/"), settings, probe), server.url());
    EXPECT_EQ(readFile(probe), QByteArray("VERSION#1#x#y#")); // left behind
    EXPECT_EQ(probeServer(QStringLiteral("http://127.0.0.1:1"), server.url(), settings, probe), server.url());
    EXPECT_EQ(probeServer(QStringLiteral("http://127.0.0.1:1"), QString(), settings, probe),
              QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_EQ(probeServer(QString(), server.url(), settings, probe), QString());
}

TEST_F(UpdateCheckTest, SameOlderOrMissingVersionDownloadsNothing)
{
    const QString base = server.url(QStringLiteral("rel/"));
    const struct
    {
        QByteArray manifest;
        QString shown;
    } cases[] = {
        {"VERSION#2022120516171#placeharvest#" + base.toUtf8() + "#\r\n", QStringLiteral("2022120516171")},
        {"VERSION#2021010100000#placeharvest#" + base.toUtf8() + "#\r\n", QStringLiteral("2021010100000")},
        {"LATEST#2099010100000#placeharvest#" + base.toUtf8() + "#\r\n", QStringLiteral("2022120516171")},
        {QByteArray(), QStringLiteral("2022120516171")}, // no manifest at all
    };
    server.serveSigned(QStringLiteral("rel/placeharvest"), NewProgram);
    for (const auto& c : cases) {
        view.events.clear();
        server.clearRequests();
        if (c.manifest.isEmpty())
            server.remove(QStringLiteral(".soft/.placeharvest32/lastversion.dat"));
        else
            server.serve(QStringLiteral(".soft/.placeharvest32/lastversion.dat"), c.manifest);
        EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::NoUpdate) << c.manifest.constData();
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
    publishRelease("\n");
    view.tick = true;
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Installed);
    EXPECT_EQ(view.events, (QStringList{QStringLiteral("checking 2022120516171"),
                                        QStringLiteral("published 2099010100000"), QStringLiteral("pass (0 de 3)"),
                                        QStringLiteral("file (1 de 3)"), QStringLiteral("file (2 de 3)"),
                                        QStringLiteral("file (3 de 3)"), QStringLiteral("finish")}));
    // The first line names the running program itself: the new program is in its place and
    // the old one waits as "deleteme.now".
    EXPECT_EQ(readFile(program), NewProgram);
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
                                 o.firstParameter = QStringLiteral("-update");
                                 return o;
                             }()),
              UpdateResult::NoUpdate);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
}

TEST_F(UpdateCheckTest, EmptyDownloadOrBadSignatureInstallsNothing)
{
    // One file downloads as 0 bytes.
    publishRelease();
    server.serveSigned(QStringLiteral("rel/mailfetch.dat"), QByteArray());
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Error Actualizando: No se pudo descargar actualización")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("mailfetch.dat")));
    EXPECT_EQ(view.events.last(), QStringLiteral("finish"));
    EXPECT_EQ(server.requestCount(QStringLiteral("rel/locales/es.pak")), 0); // the pass ends there
    expectNothingInstalled();

    // One file is signed by someone else.
    messages.clear();
    publishRelease();
    server.serve(QStringLiteral("rel/locales/es.pak.sig"), testkeys::signWithOtherKey(NewLocale));
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("es.pak: la firma no es válida")));
    expectNothingInstalled();

    // A missing signature counts the same.
    messages.clear();
    publishRelease();
    server.remove(QStringLiteral("rel/placeharvest.sig"));
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
    EXPECT_EQ(messages.size(), 1);
    expectNothingInstalled();

    // A manifest line that leaves the program folder: nothing is downloaded.
    messages.clear();
    server.clearRequests();
    server.serve(QStringLiteral(".soft/.placeharvest32/lastversion.dat"),
                 "VERSION#2099010100000#placeharvest#" + server.url(QStringLiteral("rel/")).toUtf8() +
                     "#\nFILE##../escape#" + server.url(QStringLiteral("rel/")).toUtf8() + "#\n");
    EXPECT_EQ(runUpdateCheck(context, options()), UpdateResult::Failed);
    EXPECT_EQ(releaseRequests(), 0);
    expectNothingInstalled();
}

TEST_F(UpdateCheckTest, WithoutPublicKeyNothingIsDownloaded)
{
    publishRelease();
    auto o = options();
    o.publicKey.clear();
    EXPECT_EQ(runUpdateCheck(context, o), UpdateResult::NoUpdate);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(view.events.isEmpty());
    EXPECT_EQ(parsePublicKey(QStringLiteral("abc")), QByteArray());
    EXPECT_EQ(parsePublicKey(QString(64, QLatin1Char('g'))), QByteArray());
    EXPECT_EQ(parsePublicKey(testkeys::publicKeyHex()).size(), 32);
}

TEST_F(UpdateCheckTest, WgetFetchesManifestAndFilesWhenTheFlagIsOn)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    publishRelease();
    auto o = options();
    o.download.useWget = true;
    EXPECT_EQ(runUpdateCheck(context, o), UpdateResult::Installed);
    EXPECT_EQ(readFile(program), NewProgram);
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), NewLocale);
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

    ASSERT_TRUE(installProgramFile(fresh, program));
    EXPECT_EQ(readFile(program), NewProgram);
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(readFile(folder + QStringLiteral("deleteme.now")), sleepBytes);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(running.state(), QProcess::Running);

    finishPostUpdateStart(folder, program);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("deleteme.now")));
    running.kill();
    running.waitForFinished();

    // A new file that is not there: the running program is put back.
    EXPECT_FALSE(installProgramFile(folder + QStringLiteral("missing"), program));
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
    EXPECT_TRUE(errorNoticePending(context, false) == false);
    EXPECT_FALSE(errorNoticeCheck(QString(), QString(), settings));
}

TEST_F(UpdateCheckTest, StartupStepsSkipWithoutServerAndRestartAfterInstall)
{
    context.endpoints.updateServer.clear();
    writeFile(folder + QStringLiteral("runtimefiles.lst"), "00000000|1|a.dll\n");
    EXPECT_EQ(chooseUpdateServer(context, false), QString());
    StartupOptions startup;
    startup.runningProgram = program;
    startup.view = &view;
    EXPECT_FALSE(runUpdateSteps(context, startup));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(view.events.isEmpty());
    EXPECT_FALSE(errorNoticePending(context, false));

    context.endpoints.updateServer = QStringLiteral("http://127.0.0.1:1/");
    context.endpoints.updateMirror = server.url();
    publishRelease();
    EXPECT_EQ(chooseUpdateServer(context, false), server.url());
    EXPECT_TRUE(runUpdateSteps(context, startup));
    EXPECT_EQ(readFile(program), NewProgram);
}
