// The runtime file list (written by the build, read by the repair) and the repair of the
// companion files against a local update server.

#include "UpdateTestServer.h"
#include "core/AppContext.h"
#include "core/UserDialogs.h"
#include "update/RuntimeFileList.h"
#include "update/RuntimeRepair.h"
#include "update/StartupSteps.h"
#include "update/UpdateSignature.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv;
using namespace phv::update;

using phv_test::readFile;
using phv_test::writeFile;

namespace {

// Takes the detour through a temporary file because fileCrc32 reads from a path. Expected values
// thus come from the program's own function, so the tests check that list and repair agree with
// it, not the CRC algorithm itself.
QString crcOf(const QByteArray& content)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x"));
    writeFile(path, content);
    return fileCrc32(path);
}

// Builds one line as CRC, size in bytes and path, separated by "|". For Es and "locales\es.pak"
// that is the CRC followed by "|7|locales\es.pak", as "es pack" has seven bytes.
QString listLine(const QByteArray& content, const QString& path)
{
    return crcOf(content) + QLatin1Char('|') + QString::number(content.size()) + QLatin1Char('|') + path +
           QStringLiteral("\r\n");
}

const QByteArray OldA("old a"), NewA("new library a");
// NewB ends with four bytes chosen so that its CRC-32 equals OldB's: same CRC, other size.
const QByteArray OldB("bbbb"), NewB("bbbb\xe9\x94\x2d\x6d", 8);
// The same bytes are put on disk and on the server, so this file is the one a normal pass must
// leave alone.
const QByteArray Es("es pack");
const QByteArray Gl("swiftshader library");

// Starts each test with a program folder that is out of step with its list, and a server that
// holds the listed contents. One normal pass therefore has three of the four files to fetch. Tests
// change one side and then compare files, requests, messages and progress.
class RepairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        writeFile(folder + QStringLiteral("a.dll"), OldA);
        writeFile(folder + QStringLiteral("b.dat"), OldB);
        writeFile(folder + QStringLiteral("locales/es.pak"), Es);
        serveRuntime(QStringLiteral("a.dll"), NewA);
        serveRuntime(QStringLiteral("b.dat"), NewB);
        serveRuntime(QStringLiteral("locales/es.pak"), Es);
        serveRuntime(QStringLiteral("swiftshader/libGLESv2.so"), Gl);
        // a.dll: CRC differs. b.dat: CRC matches, size differs. es.pak: right. The
        // swiftshader library is missing.
        list = listLine(NewA, QStringLiteral("a.dll")) + listLine(NewB, QStringLiteral("b.dat")) +
               listLine(Es, QStringLiteral("locales\\es.pak")) +
               listLine(Gl, QStringLiteral("swiftshader\\libGLESv2.so"));
        // Collects what the dialogs report, so a test can require that nothing was shown or look
        // for the text of an error.
        dialogs->setTraceSink([this](const QString& line) { messages.append(line); });
    }

    // Publishes the content together with a signature. A test that needs a bad signature must
    // replace the ".sig" entry after this call, or it would be overwritten.
    void serveRuntime(const QString& path, const QByteArray& content)
    {
        server.serveSigned(QStringLiteral(".soft/placeharvest_DLL/32/") + path, content);
    }
    int runtimeRequests(const QString& path) const
    {
        return server.requests().count(QStringLiteral("GET /.soft/placeharvest_DLL/32/") + path);
    }

    // Builds a new object on each call, so a test can clear the key or switch on wget in its own
    // copy. The progress callback holds this fixture, so the options must not outlive it.
    RepairOptions options()
    {
        RepairOptions o;
        o.download = DownloadSettings{folder, false, {}};
        o.server = server.url();
        o.publicKey = parsePublicKey(testkeys::publicKeyHex());
        o.progress = [this](const QString& text) { progress.append(text); };
        o.dialogs = dialogs;
        return o;
    }

    QTemporaryDir dir;
    QString folder;
    QString list;
    UpdateTestServer server;
    QStringList messages;
    std::shared_ptr<phv::UserDialogs> dialogs = std::make_shared<phv::UserDialogs>(true);
    QStringList progress;
};

} // namespace

TEST(RuntimeFileList, ListsTheProgramsOwnFilesOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The literal is split after "\x7f" because E is a hex digit and would otherwise be read as
    // part of the escape. The length is 1 + 21 = 22 bytes, the size expected in the list below.
    const QByteArray elf("\x7f"
                         "ELF companion program",
                         22);
    writeFile(folder + QStringLiteral("mailfetch.dat"), elf);
    writeFile(folder + QStringLiteral("swiftshader/libvk.so"), elf);
    writeFile(folder + QStringLiteral("locales/en-US.pak"), "");
    writeFile(folder + QStringLiteral("resources.pak"), "pack");
    // The program itself, the user's data (country data above all), what runs leave behind,
    // and files that are not the program's own.
    for (const char* name :
         {"placeharvest", "runtimefiles.lst", "placeharvest.cfg", "currentprj.txt", "$autoInicio", "LOGS/LOGS_1.TPlogs",
          "TempPRJ/1/hash.txt", "Projects/p/$phv_scrap.tmp", "deleteme.now", ".hidden", "paises/ES.dat",
          "paises/countrylist.txt", "endpoints.json", "notes.txt", "webstoignore.txt"})
        writeFile(folder + QString::fromLatin1(name), "run-time data");
    // These two have the same bytes as mailfetch.dat, which is listed, yet they must stay out.
    // Content alone therefore does not decide what belongs to the program.
    writeFile(folder + QStringLiteral("paises/XX.dat"), elf);
    writeFile(folder + QStringLiteral("wget.dat"), elf);

    const QString text = buildRuntimeList(folder);
    const QString elfLine = crcOf(elf) + QStringLiteral("|22|");
    // The lines are sorted by path, use backslashes and end with a newline. An empty file is
    // listed as well, with size 0 and CRC 00000000.
    EXPECT_EQ(text, QStringLiteral("00000000|0|locales\\en-US.pak\n") + elfLine + QStringLiteral("mailfetch.dat\n") +
                        crcOf("pack") + QStringLiteral("|4|resources.pak\n") + elfLine +
                        QStringLiteral("swiftshader\\libvk.so\n"));
    // Reading the list back turns the backslashes into forward slashes, so the paths can be
    // appended to a folder.
    const QVector<RuntimeEntry> entries = parseRuntimeList(text);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[3].path, QStringLiteral("swiftshader/libvk.so"));
    EXPECT_EQ(entries[3].size, 22);
    // A relative folder gives the same list.
    EXPECT_EQ(buildRuntimeList(QDir::current().relativeFilePath(folder)), text);

    QStringList rejected;
    // Here a lone carriage return ends each line, whereas the list above uses a newline and the
    // repair tests use both. Only the first line is accepted, and its CRC is lower-cased. The six
    // rejected ones have bad numbers, a missing field, a path that leaves the folder, or name the
    // user's own data. The empty line at the end is not counted.
    const QVector<RuntimeEntry> parsed =
        parseRuntimeList(QStringLiteral("121E1125|6688368|libxl.dll\rx|y|z\r1|2|..\\evil\r1|2\r1|2|/etc/passwd\r"
                                        "1|2|paises\\ES.dat\r1|2|placeharvest.cfg\r\r"),
                         &rejected);
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].crc, QStringLiteral("121e1125"));
    EXPECT_EQ(parsed[0].size, 6688368);
    EXPECT_EQ(rejected.size(), 6);
}

TEST_F(RepairTest, FetchesChangedAndMissingFilesOnly)
{
    const RepairResult result = repairRuntimeFiles(list, options());
    EXPECT_EQ(result.attempted, 3);
    EXPECT_EQ(result.installed, 3);
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(readFile(folder + QStringLiteral("a.dll")), NewA);
    // Guards the test data: if the two CRCs differed, b.dat would be fetched for its CRC and the
    // size comparison would go untested.
    EXPECT_EQ(crcOf(OldB), crcOf(NewB));
    EXPECT_EQ(readFile(folder + QStringLiteral("b.dat")), NewB);
    EXPECT_EQ(readFile(folder + QStringLiteral("swiftshader/libGLESv2.so")), Gl);
    // No request at all, because the file on disk already matches the list in CRC and size.
    EXPECT_EQ(runtimeRequests(QStringLiteral("locales/es.pak")), 0);
    EXPECT_TRUE(progress.contains(QStringLiteral("a.dll downloaded: %1 kb").arg(NewA.size())));
    // The progress text is empty at the start and again at the end, so no old text stays on
    // display after the pass.
    EXPECT_EQ(progress.first(), QString());
    EXPECT_EQ(progress.last(), QString());
    EXPECT_TRUE(messages.isEmpty());
    // The Hidden filter is needed because the temporary download names begin with a dot, as in
    // ".a.dll.phvnew"; without it a leftover would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(path.endsWith(QLatin1String(".phvnew")) || path.endsWith(QLatin1String(".sig")))
            << path.toStdString();
    }
}

TEST_F(RepairTest, ForceFileFetchesEverything)
{
    writeFile(folder + QStringLiteral("cefforce.txt"), "1");
    const RepairResult result = repairRuntimeFiles(list, options());
    EXPECT_EQ(result.attempted, 4);
    EXPECT_EQ(result.installed, 4);
    // This file is already right on disk, so a request for it can only come from the force file.
    EXPECT_GE(runtimeRequests(QStringLiteral("locales/es.pak")), 1);
    EXPECT_EQ(readFile(folder + QStringLiteral("locales/es.pak")), Es);
    // The force file is used up by the pass, otherwise each later start would fetch everything
    // again.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("cefforce.txt")));

    // An empty "cefforce.txt" forces nothing and stays.
    writeFile(folder + QStringLiteral("cefforce.txt"), "");
    // The forced pass has already requested es.pak, so the record must be emptied before a count
    // of zero can mean anything.
    server.clearRequests();
    repairRuntimeFiles(list, options());
    EXPECT_EQ(runtimeRequests(QStringLiteral("locales/es.pak")), 0);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("cefforce.txt")));
}

TEST_F(RepairTest, BadSignatureOtherSignedFileOrMissingFileKeepsTheOldFile)
{
    // The content served is the right one and only the signature comes from another key, so a
    // matching CRC and size must not be enough to install it.
    server.serve(QStringLiteral(".soft/placeharvest_DLL/32/a.dll.sig"), testkeys::signWithOtherKey(NewA));
    server.remove(QStringLiteral(".soft/placeharvest_DLL/32/b.dat"));
    // A file the maker signed for another path (of the same size), served under this one.
    serveRuntime(QStringLiteral("swiftshader/libGLESv2.so"), QByteArray(Gl.size(), 'x'));
    const RepairResult result = repairRuntimeFiles(list, options());
    EXPECT_EQ(result.attempted, 3);
    EXPECT_EQ(result.installed, 0);
    // The failed files are named in list order, with forward slashes, whatever the reason of the
    // failure was.
    EXPECT_EQ(result.failed, (QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dat"),
                                          QStringLiteral("swiftshader/libGLESv2.so")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("a.dll")), OldA);
    EXPECT_EQ(readFile(folder + QStringLiteral("b.dat")), OldB);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("swiftshader/libGLESv2.so")));
    ASSERT_EQ(messages.size(), 1); // the refused files are shown, the missing one is not
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Error Actualizando")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("a.dll: la firma no es válida")));
    // The signature is valid and the size fits, so it is the CRC in the list that gives this file
    // away.
    EXPECT_TRUE(messages.first().contains(QStringLiteral("libGLESv2.so: no coincide")));
    EXPECT_FALSE(messages.first().contains(QStringLiteral("b.dat")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".a.dll.phvnew")));
}

TEST_F(RepairTest, UsersCountryDataSurvivesARepairPass)
{
    // A list from an older build still names the country data; the user has edited ES.dat.
    const QByteArray shipped("Madrid\tMadrid\tMadrid"), users("Madrid\tMadrid\tMi pueblo");
    writeFile(folder + QStringLiteral("paises/ES.dat"), users);
    serveRuntime(QStringLiteral("paises/ES.dat"), shipped);
    // The count stays at the usual three files, although the list now has a fifth line whose CRC
    // does not match the file on disk.
    const RepairResult result =
        repairRuntimeFiles(list + listLine(shipped, QStringLiteral("paises\\ES.dat")), options());
    EXPECT_EQ(result.installed, 3);
    EXPECT_EQ(readFile(folder + QStringLiteral("paises/ES.dat")), users);
    EXPECT_EQ(runtimeRequests(QStringLiteral("paises/ES.dat")), 0);
    // The repaired folder matches its list: the next start fetches nothing and does not restart.
    server.clearRequests();
    // The second pass uses the list without the country line and finds everything in place, so it
    // must not contact the server at all.
    EXPECT_EQ(repairRuntimeFiles(list, options()).attempted, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RepairTest, WithoutKeyNothingIsFetched)
{
    // Three files are out of date, yet without a key no signature could be checked, so none of
    // them is even attempted.
    auto o = options();
    o.publicKey.clear();
    EXPECT_EQ(repairRuntimeFiles(list, o).attempted, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RepairTest, DownloadToolShowsItsProgress)
{
    // The tool must lie in the program folder under this name, since the download settings point
    // there.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/wget"), folder + QStringLiteral("wget.dat")));
    auto o = options();
    o.download.useWget = true;
    const RepairResult result = repairRuntimeFiles(list, o);
    EXPECT_EQ(result.installed, 3);
    EXPECT_EQ(readFile(folder + QStringLiteral("b.dat")), NewB);
    // The comparison is with a whole progress entry, so the two blanks before the percentage
    // matter.
    EXPECT_TRUE(progress.contains(QStringLiteral("a.dll downloading:  100% ...")))
        << progress.join(QLatin1Char('|')).toStdString();
}

TEST_F(RepairTest, StartupRestartsAfterRepairButNotRightAfterAnUpdate)
{
    // Set before the context is constructed, so whatever reads the variable from then on sees the
    // temporary folder. The guard restores the old value when the test ends.
    phv_test::EnvGuard home("PLACEHARVEST_HOME", dir.path().toUtf8());
    // Here the list comes from the folder, as at a real start, and is not handed over as an
    // argument.
    writeFile(folder + QStringLiteral("runtimefiles.lst"), list.toUtf8());
    AppContext context;
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("probe"));
    context.endpoints.updateServer = server.url();
    context.endpoints.updatePublicKey = testkeys::publicKeyHex();
    // Each test has a server of its own, so a choice remembered from before must not take the
    // place of the address set above.
    forgetChosenUpdateServer(context);
    StartupOptions startup;
    startup.runningProgram = folder + QStringLiteral("placeharvest");
    startup.firstParameter = QStringLiteral("-update");
    // False means that no restart is wanted. With "-update" as first parameter this holds even
    // though files were replaced, which keeps an update from being followed by another restart.
    EXPECT_FALSE(runUpdateSteps(context, startup));
    EXPECT_EQ(readFile(folder + QStringLiteral("a.dll")), NewA); // repaired all the same

    // The first run has repaired everything, so one file is made outdated again to give the second
    // run a reason to restart.
    writeFile(folder + QStringLiteral("a.dll"), OldA);
    startup.firstParameter.clear();
    EXPECT_TRUE(runUpdateSteps(context, startup));
    EXPECT_EQ(readFile(folder + QStringLiteral("a.dll")), NewA);
}
