// Where an installed program keeps its user data, the first-start copy of the shipped data,
// and the updater leaving a packaged program alone.
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "update/StartupSteps.h"
#include "update/UpdateTestServer.h"

#include "support/EnvGuard.h"
#include "support/RealParts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using phv_test::EnvGuard;
using phv_test::readFile;
using phv_test::writeFile;

namespace {

// One row of the folder rule's table. Folder values are relative because each row runs in its own
// temporary folder, whose path is known only at run time.
struct FolderCase
{
    const char* name;
    bool marker;
    // "ABS" is replaced by the absolute path of the row's data folder; other text is used as
    // written.
    const char* xdgDataHome; // nullptr: unset
    // True points PLACEHARVEST_HOME at the row's folder "chosen"; false leaves it empty, which
    // must count as not set.
    bool placeharvestHome;
    const char* expected; // relative to the case's root; "EXE" = the executable's folder
};

// The order the rows fix for a program with the marker: PLACEHARVEST_HOME, then an absolute
// XDG_DATA_HOME, then .local/share under HOME. Without the marker, in a folder it can write, the
// program keeps its data beside itself even when XDG_DATA_HOME is set.
TEST(PackageFolder, InstalledProgramKeepsUserDataInTheUsersDataFolder)
{
    const FolderCase cases[] = {
        {"marker, no XDG_DATA_HOME", true, nullptr, false, "home/.local/share/placeharvest/"},
        {"marker, absolute XDG_DATA_HOME", true, "ABS", false, "data/placeharvest/"},
        {"marker, relative XDG_DATA_HOME is ignored", true, "relative/data", false, "home/.local/share/placeharvest/"},
        {"marker, PLACEHARVEST_HOME wins", true, "ABS", true, "chosen/"},
        {"writable folder without marker", false, "ABS", false, "EXE"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString base = root.path() + QLatin1Char('/');
        const QString executable = base + QStringLiteral("opt/placeharvest/");
        QDir().mkpath(executable);
        if (c.marker)
            writeFile(executable + QLatin1String(phv::PackageMarkerName), "2.9p-1\n");
        EnvGuard home("HOME", (base + QStringLiteral("home")).toUtf8());
        const QByteArray xdg = c.xdgDataHome == nullptr             ? QByteArray()
                               : QByteArray(c.xdgDataHome) == "ABS" ? (base + QStringLiteral("data")).toUtf8()
                                                                    : QByteArray(c.xdgDataHome);
        EnvGuard dataHome("XDG_DATA_HOME", xdg);
        // This row needs the variable absent, not empty. The removal has to come after the guard,
        // which sets it.
        if (c.xdgDataHome == nullptr)
            qunsetenv("XDG_DATA_HOME");
        EnvGuard chosen("PLACEHARVEST_HOME", c.placeharvestHome ? (base + QStringLiteral("chosen")).toUtf8() : "");

        const QString expected = QByteArray(c.expected) == "EXE" ? executable : base + QString::fromLatin1(c.expected);
        EXPECT_EQ(phv::programFolderFor(executable, phv::ProgramEnvironment::fromProcess()), expected);
        // These folders are writable, so the marker alone decides here; the next test covers the
        // folder that cannot be written.
        EXPECT_EQ(phv::isInstalledProgram(executable), c.marker);
        EXPECT_EQ(phv::packageVersion(executable), c.marker ? QStringLiteral("2.9p-1") : QString());
    }
}

// The rule root never meets (root can write every folder): a program copied into a folder
// its user cannot write keeps that user's data in the user's data folder and copies the
// shipped data there. Under root the copy runs as "nobody", so CI runs the rule too.
TEST(PackageFolder, FolderTheUserCannotWriteCountsAsInstalled)
{
    const bool root = ::geteuid() == 0;
    // getpwnam returns a pointer to storage that a later getpw call may overwrite, and the entry
    // is read until near the end of the test, so make no such call in between.
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // An ordinary user needs neither: the probe then runs directly, and the missing write
    // permission has the same effect.
    if (root && (nobody == nullptr || setpriv.isEmpty()))
        PHV_MISSING_PART("running as root, the rule needs the user nobody and setpriv (util-linux)");

    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString base = temporary.path() + QLatin1Char('/');
    const QString programFolder = base + QStringLiteral("opt/placeharvest/");
    const QString home = base + QStringLiteral("home");
    const QString probe = programFolder + QStringLiteral("placeharvest");
    ASSERT_TRUE(QDir().mkpath(programFolder + QStringLiteral("paises")));
    ASSERT_TRUE(QDir().mkpath(home));
    // The probe works out its folder from where its executable lies, so it has to be a copy inside
    // the folder under test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PHV_FOLDER_PROBE), probe));
    writeFile(programFolder + QStringLiteral("paises/ES.dat"), "MAXPOBGENERAL\t3000000\nMadrid\tMadrid\tMadrid\t3000000\n");
    // Together these give mode 0555. The folders get it only after the files are in place, since
    // an ordinary user could add none afterwards. The temporary folder itself is included because
    // QTemporaryDir opens it to its owner alone, and the user nobody could not reach the probe
    // through it. The home folder is left out and stays writable.
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(probe, readable | enterable));
    QFile::setPermissions(programFolder + QStringLiteral("paises/ES.dat"), readable);
    // Readable and enterable by everyone, writable by nobody but root: the installed layout.
    for (const QString& folder :
         {temporary.path(), base + QStringLiteral("opt"), programFolder + QStringLiteral("paises"), programFolder})
        ASSERT_TRUE(QFile::setPermissions(folder, readable | enterable)) << folder.toStdString();
    if (root) {
        // Root made the home folder, so without this the user nobody could not create .local/share
        // in it.
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Either variable, if set on the machine, would send the data somewhere other than below HOME.
    env.remove(QStringLiteral("PLACEHARVEST_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), home);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    // setpriv changes both the user and the group id and drops the supplementary groups; otherwise
    // the probe would keep the rights of root's groups.
    if (root)
        process.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                QStringLiteral("--"), probe});
    else
        process.start(probe, QStringList());
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The probe returns 0 whatever it decides, so this only shows that it ran; the decision is in
    // its output.
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString() << process.readAllStandardError().toStdString();

    const QString userFolder = home + QStringLiteral("/.local/share/placeharvest/");
    // installed=1 comes from the folder's permissions, as no marker was written. An error text
    // would follow the digit after prepared=, so the exact match rules that out too.
    EXPECT_EQ(output, QStringLiteral("installed=1\nfolder=") + userFolder + QStringLiteral("\nprepared=1\n"));
    EXPECT_EQ(readFile(userFolder + QStringLiteral("paises/ES.dat")), readFile(programFolder + QStringLiteral("paises/ES.dat")));
    // Hidden entries are listed too, so a file left behind by a write check would show.
    EXPECT_EQ(QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("paises"), QStringLiteral("placeharvest")}));
    if (root) {
        EXPECT_EQ(QFileInfo(userFolder).ownerId(), nobody->pw_uid) << "written by the unprivileged user";
    }

    // QTemporaryDir removes what it can write: give the folders back.
    for (const QString& folder : {programFolder + QStringLiteral("paises"), programFolder, base + QStringLiteral("opt")})
        QFile::setPermissions(folder, readable | enterable | QFile::WriteOwner);
}

TEST(PackageFolder, FirstStartCopiesOnlyTheMissingShippedFiles)
{
    QTemporaryDir root;
    const QString shipped = root.path() + QStringLiteral("/opt/");
    const QString user = root.path() + QStringLiteral("/user/");
    writeFile(shipped + QStringLiteral("paises/ES.dat"), "MAXPOBGENERAL\t3000000\nMadrid\tMadrid\tMadrid\t3000000\n");
    writeFile(shipped + QStringLiteral("paises/FR.dat"), "MAXPOBGENERAL\t2000000\nParis\tParis\tIDF\t2000000\n");
    writeFile(shipped + QStringLiteral("webstoignore.txt"), "facebook.com\r");
    writeFile(shipped + QStringLiteral("placeharvest"), "program, not data");
    writeFile(user + QStringLiteral("paises/ES.dat"), "the user's own list");

    // FR.dat and webstoignore.txt are copied; ES.dat is there already and the program is not data.
    // The result is the number of files copied, 0 when nothing was missing and -1 on failure.
    EXPECT_EQ(phv::copyShippedData(shipped, user), 2);
    EXPECT_EQ(readFile(user + QStringLiteral("paises/ES.dat")), "the user's own list");
    EXPECT_EQ(readFile(user + QStringLiteral("paises/FR.dat")), readFile(shipped + QStringLiteral("paises/FR.dat")));
    EXPECT_EQ(readFile(user + QStringLiteral("webstoignore.txt")), "facebook.com\r");
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("placeharvest")));
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("mailstoignore.txt")));
    QStringList leftovers;
    for (QDirIterator it(user, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (it.next().endsWith(QLatin1String(".part")))
            leftovers << it.filePath();
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();

    // The second start finds everything in place; an edited shipped file stays edited.
    writeFile(user + QStringLiteral("paises/FR.dat"), "edited");
    EXPECT_EQ(phv::copyShippedData(shipped, user), 0);
    EXPECT_EQ(readFile(user + QStringLiteral("paises/FR.dat")), "edited");

    // A folder that cannot be made (a file stands in its way) is an error, not a silent loss.
    const QString blocked = root.path() + QStringLiteral("/blocked/");
    writeFile(blocked + QStringLiteral("paises"), "a file where the folder should be");
    EXPECT_EQ(phv::copyShippedData(shipped, blocked), -1);
}

// The server offers another program and the a.dll named in the home folder's runtimefiles.lst, so
// there is something to fetch. The marker beside the program has to stop the update steps before
// their first request, the one for the version included.
TEST(PackageFolder, UpdaterLeavesAPackagedProgramAloneAndTracesThePackageVersion)
{
    QTemporaryDir root;
    const QString executable = root.path() + QStringLiteral("/opt/placeharvest/");
    const QByteArray program("#!/bin/sh\necho packaged\n");
    writeFile(executable + QStringLiteral("placeharvest"), program, phv_test::Executable);
    writeFile(executable + QLatin1String(phv::PackageMarkerName), "2.9p-1\n");
    phv_test::TemporaryProgramHome home;
    writeFile(home.path() + QStringLiteral("runtimefiles.lst"), "00000000|1|a.dll\n");

    UpdateTestServer server;
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("probe"));
    server.serve(QStringLiteral(".soft/.placeharvest32/lastversion.dat"),
                 "VERSION#2099010100000#placeharvest#" + server.url(QStringLiteral("rel/")).toUtf8() + "#\r\n");
    server.serveSigned(QStringLiteral("rel/placeharvest"), QByteArray("#!/bin/sh\necho new\n"));
    server.serveSigned(QStringLiteral("a.dll"), QByteArray("dll"));

    AppContext context;
    context.endpoints.updateServer = server.url();
    phv::update::forgetChosenUpdateServer(context);
    phv::update::StartupOptions options;
    // The update steps are pointed at the temporary program, so the marker beside that one counts,
    // not the test's own folder.
    options.runningProgram = executable + QStringLiteral("placeharvest");

    phv::trace::openNew(QStringLiteral("test"));
    const QString traceFile = phv::trace::currentFile();
    EXPECT_FALSE(phv::update::runUpdateSteps(context, options));
    phv::trace::close();

    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().join(' ').toStdString();
    EXPECT_EQ(readFile(executable + QStringLiteral("placeharvest")), program);
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("a.dll")));
    const QString trace = QString::fromUtf8(readFile(traceFile));
    // The version comes from the marker file and is traced once for the whole run.
    EXPECT_EQ(trace.count(QStringLiteral("versión del paquete 2.9p-1")), 1) << trace.toStdString();
}

} // namespace
