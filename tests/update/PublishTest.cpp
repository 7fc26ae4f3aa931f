// Publishing with phvsign: a release signed and listed by the tool is what the update check
// installs; the command line does the same in one call.

#include "ReleaseSigner.h"
#include "UpdateTestServer.h"
#include "app/core/AppContext.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSignature.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::update;

using phv_test::readFile;
using phv_test::writeFile;

namespace {

void makeRelease(const QString& folder)
{
    writeFile(folder + QStringLiteral("/placeharvest"), "#!/bin/sh\necho release\n");
    writeFile(folder + QStringLiteral("/mailfetch.dat"), "crawler");
    writeFile(folder + QStringLiteral("/locales/es.pak"), "pack");
}

// Serves every file of `folder` under "rel/" and its manifest as the update manifest.
void serveRelease(UpdateTestServer& server, const QString& folder)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        server.serve(QStringLiteral("rel/") + QDir(folder).relativeFilePath(path), readFile(path));
    }
    server.serve(QStringLiteral(".soft/.placeharvest32/lastversion.dat"),
                 readFile(folder + QStringLiteral("/lastversion.dat")));
}

} // namespace

TEST(Publish, SignedReleaseIsInstalledByTheUpdateCheck)
{
    QTemporaryDir keys, release, program;
    const QString secretPath = keys.filePath(QStringLiteral("maker.key"));
    QString publicHex, error;
    ASSERT_TRUE(phvsign::generateKey(secretPath, &publicHex, &error)) << error.toStdString();
    EXPECT_FALSE(phvsign::generateKey(secretPath, &publicHex, &error)); // never replaced
    EXPECT_EQ(QFileInfo(secretPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QByteArray secret;
    ASSERT_TRUE(phvsign::loadSecretKey(secretPath, &secret, &error));
    EXPECT_EQ(phvsign::publicKeyHexOf(secret), publicHex);

    UpdateTestServer server;
    makeRelease(release.path());
    ASSERT_TRUE(phvsign::signRelease(release.path(), secret, QStringLiteral("placeharvest"),
                                     QStringLiteral("2099010100000"), server.url(QStringLiteral("rel")), &error))
        << error.toStdString();
    const QString base = server.url(QStringLiteral("rel/"));
    EXPECT_EQ(QString::fromUtf8(readFile(release.filePath(QStringLiteral("lastversion.dat")))),
              QStringLiteral("VERSION#2099010100000#placeharvest#") + base + QStringLiteral("#\r\nFILE##es.pak#") +
                  base + QStringLiteral("locales/#locales\r\nFILE##mailfetch.dat#") + base + QStringLiteral("#\r\n"));
    serveRelease(server, release.path());

    ScopedHome home(program.path());
    const QString folder = program.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("placeharvest"), "old");
    AppContext context;
    UpdateCheckOptions options;
    options.download = DownloadSettings{folder, false, {}};
    options.manifestUrl = server.url(QStringLiteral(".soft/.placeharvest32/lastversion.dat"));
    options.publicKey = parsePublicKey(publicHex);
    options.runningProgram = folder + QStringLiteral("placeharvest");
    EXPECT_EQ(runUpdateCheck(context, options), UpdateResult::Installed);
    EXPECT_EQ(readFile(folder + QStringLiteral("placeharvest")), QByteArray("#!/bin/sh\necho release\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), QByteArray("pack"));
    EXPECT_EQ(readFile(folder + QStringLiteral("mailfetch.dat")), QByteArray("crawler"));

    EXPECT_FALSE(
        phvsign::signRelease(release.path(), secret, QStringLiteral("missing"), QStringLiteral("1"), base, &error));
    EXPECT_FALSE(phvsign::signRelease(release.path(), secret, QStringLiteral("placeharvest"), QStringLiteral("12a"),
                                      base, &error));
}

TEST(Publish, CommandLineMakesKeyAndRelease)
{
    QTemporaryDir keys, release;
    const QString secretPath = keys.filePath(QStringLiteral("maker.key"));
    QProcess keygen;
    keygen.start(QStringLiteral(PHVSIGN_PATH), {QStringLiteral("keygen"), secretPath});
    ASSERT_TRUE(keygen.waitForFinished(30000));
    EXPECT_EQ(keygen.exitCode(), 0);
    const QString publicHex = QString::fromLatin1(keygen.readAllStandardOutput()).trimmed();
    EXPECT_EQ(parsePublicKey(publicHex).size(), 32);

    makeRelease(release.path());
    QProcess sign;
    sign.start(QStringLiteral(PHVSIGN_PATH),
               {QStringLiteral("release"), QStringLiteral("--key"), secretPath, QStringLiteral("--stamp"),
                QStringLiteral("2099010100000"), QStringLiteral("--base"), QStringLiteral("https://updates.example/x/"),
                release.path()});
    ASSERT_TRUE(sign.waitForFinished(30000));
    EXPECT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().constData();
    EXPECT_TRUE(readFile(release.filePath(QStringLiteral("lastversion.dat")))
                    .startsWith("VERSION#2099010100000#placeharvest#https://updates.example/x/#"));
    EXPECT_TRUE(verifyFileSignature(release.filePath(QStringLiteral("locales/es.pak")),
                                    release.filePath(QStringLiteral("locales/es.pak.sig")), parsePublicKey(publicHex)));

    QProcess noKey;
    noKey.start(QStringLiteral(PHVSIGN_PATH), {QStringLiteral("sign"), release.path()});
    ASSERT_TRUE(noKey.waitForFinished(30000));
    EXPECT_NE(noKey.exitCode(), 0);
}
