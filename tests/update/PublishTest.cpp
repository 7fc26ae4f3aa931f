// Publishing with phvsign: a release signed and listed by the tool is what the update check
// installs; the command line does the same in one call.

#include "ReleaseSigner.h"
#include "UpdateTestServer.h"
#include "core/AppContext.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSignature.h"

#include "support/TestFiles.h"

#include <QCryptographicHash>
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

// The update check installs only a program of this machine: any small ELF program will do.
const QByteArray ReleaseProgram = readFile(QStringLiteral("/usr/bin/true"));

// The three files cover the cases a manifest has to describe: the main program, another file
// beside it and a file in a subfolder.
void makeRelease(const QString& folder)
{
    writeFile(folder + QStringLiteral("/placeharvest"), ReleaseProgram);
    writeFile(folder + QStringLiteral("/mailfetch.dat"), "crawler");
    writeFile(folder + QStringLiteral("/locales/es.pak"), "pack");
}

// Builds the closing part of a manifest line: the size in bytes and the SHA-256 in lower-case hex,
// each after a # sign. For "pack" that is #4# and 64 hex digits.
QString checksOf(const QByteArray& content)
{
    return QLatin1Char('#') + QString::number(content.size()) + QLatin1Char('#') +
           QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Serves every file of `folder` under "rel/" and its manifest as the update manifest.
void serveRelease(UpdateTestServer& server, const QString& folder)
{
    // Subfolders are walked too, and the relative path is kept, so locales/es.pak is served as
    // rel/locales/es.pak, the place its manifest line points to.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        server.serve(QStringLiteral("rel/") + QDir(folder).relativeFilePath(path), readFile(path));
    }
    // The manifest and its signature are served a second time, at the path where the update check
    // is told to look.
    for (const QString& name : {QStringLiteral("lastversion.dat"), QStringLiteral("lastversion.dat.sig")})
        server.serve(QStringLiteral(".soft/.placeharvest32/") + name, readFile(folder + QLatin1Char('/') + name));
}

} // namespace

// Follows one release all the way: make a key, sign the folder, serve it and let the real update
// check install it. The order matters, since each step uses what the one before it left behind.
TEST(Publish, SignedReleaseIsInstalledByTheUpdateCheck)
{
    QTemporaryDir keys, release, program;
    const QString secretPath = keys.filePath(QStringLiteral("maker.key"));
    QString publicHex, error;
    ASSERT_TRUE(phvsign::generateKey(secretPath, &publicHex, &error)) << error.toStdString();
    EXPECT_FALSE(phvsign::generateKey(secretPath, &publicHex, &error)); // never replaced
    // The mask picks the read rights of the group and of others; nothing may remain, as the file
    // holds the secret key.
    EXPECT_EQ(QFileInfo(secretPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QByteArray secret;
    ASSERT_TRUE(phvsign::loadSecretKey(secretPath, &secret, &error));
    // The public half can be derived again from the stored secret, so the file alone is enough to
    // recover it.
    EXPECT_EQ(phvsign::publicKeyHexOf(secret), publicHex);

    UpdateTestServer server;
    makeRelease(release.path());
    // The base address is given here without a closing slash, while the manifest below is expected
    // to have one: the signer adds it.
    ASSERT_TRUE(phvsign::signRelease(release.path(), secret, QStringLiteral("placeharvest"),
                                     QStringLiteral("2099010100000"), server.url(QStringLiteral("rel")), &error))
        << error.toStdString();
    const QString base = server.url(QStringLiteral("rel/"));
    const QByteArray manifest = readFile(release.filePath(QStringLiteral("lastversion.dat")));
    // The main program stands in the VERSION line and is not repeated as a FILE line. The other
    // files follow with locales/es.pak before mailfetch.dat, the subfolder appears both in the
    // address and in a field of its own, and each line ends with \r\n. The comparison is exact,
    // since the signature covers these very bytes.
    EXPECT_EQ(QString::fromUtf8(manifest),
              QStringLiteral("VERSION#2099010100000#placeharvest#") + base + QLatin1Char('#') +
                  checksOf(ReleaseProgram) + QStringLiteral("\r\nFILE##es.pak#") + base +
                  QStringLiteral("locales/#locales") + checksOf("pack") + QStringLiteral("\r\nFILE##mailfetch.dat#") +
                  base + QLatin1Char('#') + checksOf("crawler") + QStringLiteral("\r\n"));
    EXPECT_TRUE(verifySignature(manifest, readFile(release.filePath(QStringLiteral("lastversion.dat.sig"))),
                                parsePublicKey(publicHex)));
    // Served after signing, because the manifest and its signature do not exist before that.
    serveRelease(server, release.path());

    phv_test::EnvGuard home("PLACEHARVEST_HOME", program.path().toUtf8());
    const QString folder = program.path() + QLatin1Char('/');
    // The old content differs from the release, so the comparison after the check proves that the
    // program was replaced.
    writeFile(folder + QStringLiteral("placeharvest"), "old");
    AppContext context;
    UpdateCheckOptions options;
    options.download = DownloadSettings{folder, false, {}};
    options.manifestUrl = server.url(QStringLiteral(".soft/.placeharvest32/lastversion.dat"));
    // The key made in this test: the manifest was signed with its secret half, so it can be
    // verified here without the maker's real key.
    options.publicKey = parsePublicKey(publicHex);
    options.runningProgram = folder + QStringLiteral("placeharvest");
    EXPECT_EQ(runUpdateCheck(context, options), UpdateResult::Installed);
    // The other two files were not in the folder before, so the checks below show that new files
    // and a new subfolder are made as well.
    EXPECT_EQ(readFile(folder + QStringLiteral("placeharvest")), ReleaseProgram);
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), QByteArray("pack"));
    EXPECT_EQ(readFile(folder + QStringLiteral("mailfetch.dat")), QByteArray("crawler"));

    // Refused because the release folder has no program of that name.
    EXPECT_FALSE(
        phvsign::signRelease(release.path(), secret, QStringLiteral("missing"), QStringLiteral("1"), base, &error));
    // Refused for its stamp: "12a" is not a number.
    EXPECT_FALSE(phvsign::signRelease(release.path(), secret, QStringLiteral("placeharvest"), QStringLiteral("12a"),
                                      base, &error));
    // A program file that is not a program is never published.
    EXPECT_FALSE(phvsign::signRelease(release.path(), secret, QStringLiteral("mailfetch.dat"),
                                      QStringLiteral("2099010100000"), base, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a program"))) << error.toStdString();
}

TEST(Publish, CommandLineWithRelativeFoldersMakesKeyReleaseAndSignatures)
{
    QTemporaryDir work;
    // Runs the tool in the temporary folder and returns its exit code with both output streams
    // joined, so a failed check can print whatever the tool said.
    const auto run = [&](const QStringList& arguments) {
        QProcess phvsign;
        phvsign.setWorkingDirectory(work.path());
        phvsign.start(QStringLiteral(PHVSIGN_PATH), arguments);
        EXPECT_TRUE(phvsign.waitForFinished(30000));
        return std::make_pair(phvsign.exitCode(),
                              QString::fromLocal8Bit(phvsign.readAllStandardOutput() + phvsign.readAllStandardError()));
    };
    // Every path relative to the working directory.
    const auto keygen = run({QStringLiteral("keygen"), QStringLiteral("maker.key")});
    ASSERT_EQ(keygen.first, 0) << keygen.second.toStdString();
    // The output of keygen is the public key in hex; trimming removes the line end before it is
    // parsed.
    const QByteArray publicKey = parsePublicKey(keygen.second.trimmed());
    EXPECT_EQ(publicKey.size(), 32);
    // Takes away the read and write rights of the owner, which Qt reports under both the Owner and
    // the User flags. Any bit left over would mean that someone else has access or that the file
    // can be executed.
    EXPECT_EQ(QFileInfo(work.filePath(QStringLiteral("maker.key"))).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());

    makeRelease(work.filePath(QStringLiteral("release")));
    // A second folder, kept out of the release, for the sign command further down.
    writeFile(work.filePath(QStringLiteral("runtime/locales/es.pak")), "pack");
    // No program name is passed, yet the manifest is expected to name placeharvest. The base
    // address already ends with a slash, which must not be doubled.
    const auto release = run({QStringLiteral("release"), QStringLiteral("--key"), QStringLiteral("maker.key"),
                              QStringLiteral("--stamp"), QStringLiteral("2099010100000"), QStringLiteral("--base"),
                              QStringLiteral("https://updates.example/x/"), QStringLiteral("release")});
    EXPECT_EQ(release.first, 0) << release.second.toStdString();
    const QByteArray manifest = readFile(work.filePath(QStringLiteral("release/lastversion.dat")));
    // Two # signs follow the address because the subfolder field between them is empty: the
    // program lies at the top of the release.
    EXPECT_TRUE(manifest.startsWith("VERSION#2099010100000#placeharvest#https://updates.example/x/##"));
    EXPECT_TRUE(
        verifySignature(manifest, readFile(work.filePath(QStringLiteral("release/lastversion.dat.sig"))), publicKey));

    // This command signs the files of a folder one by one and leaves each signature beside its
    // file as .sig; the check below finds one in a subfolder.
    const auto sign =
        run({QStringLiteral("sign"), QStringLiteral("--key"), QStringLiteral("maker.key"), QStringLiteral("runtime")});
    EXPECT_EQ(sign.first, 0) << sign.second.toStdString();
    EXPECT_TRUE(verifyFileSignature(work.filePath(QStringLiteral("runtime/locales/es.pak")),
                                    work.filePath(QStringLiteral("runtime/locales/es.pak.sig")), publicKey));

    // Without a key the command must report failure through its exit code, which is what a calling
    // script can test.
    EXPECT_NE(run({QStringLiteral("sign"), QStringLiteral("runtime")}).first, 0); // no key
}
