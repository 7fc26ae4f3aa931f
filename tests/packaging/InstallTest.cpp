// The Debian package end to end, as root: build it from this tree, install it with dpkg,
// start the installed program the way its menu entry does (batch mode, a fresh HOME, no
// PLACEHARVEST_HOME) against the local map site, export with the installed tool, remove the
// package and check that the user's data survived. The package is removed even when a check
// fails, so the machine is left as it was found. Every library and plug-in the installed
// program loads (window, batch run, shared runs on SQLite and PostgreSQL) must come from a
// package it depends on.
#include "LoadedPackages.h"

#include "search/run/RunSupport.h"

#include "core/Settings.h"

#include "queue/PostgresServer.h"
#include "support/RealParts.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <unistd.h>

using namespace phv::runtest;
using phv_test::readFile;
using phv_test::writeFile;

namespace {

const QString InstallDir = QStringLiteral("/opt/placeharvest");

// What one finished tool left behind. An exit code of -1 means there is no usable code: the tool
// did not start, ran out of time or crashed.
struct Outcome
{
    int exitCode = -1;
    QString output;
};

// Runs a tool to its end and blocks meanwhile. Standard error is merged into the output so that a
// failed check can print both in one piece. Starting has its own limit of ten seconds; timeoutMs
// counts from there.
Outcome runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {-1, program + QStringLiteral(": ") + process.errorString()};
    // After the kill the process still has to be waited for, so that its last output is in the
    // buffer before readAll.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return {-1, QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(timed out)")};
    }
    // QProcess's exit code means nothing after a crash, so a crash is turned into -1 and cannot
    // pass for a success.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

// dpkg refuses at once when another package tool holds its lock; other work on the machine
// may, so wait for it a while.
Outcome dpkg(const QStringList& arguments)
{
    Outcome outcome;
    // A retry needs both a failure and the word "lock" in dpkg's output; another error comes back
    // from the first attempt. Sixty attempts with two seconds of sleep after each make about two
    // minutes of waiting, and then the last failure is returned for the caller to check.
    for (int attempt = 0; attempt < 60; ++attempt) {
        outcome = runTool(QStringLiteral("dpkg"), arguments, 300000);
        if (outcome.exitCode == 0 || !outcome.output.contains(QStringLiteral("lock")))
            break;
        QThread::sleep(2);
    }
    return outcome;
}

// In any state dpkg knows, half-installed included.
bool packageKnown()
{
    // dpkg-query fails for a name it has no record of, while a purged package can still be listed
    // as "not-installed"; both count as unknown. A removed package whose configuration files
    // remain ("deinstall ok config-files") counts as known.
    const Outcome status =
        runTool(QStringLiteral("dpkg-query"),
                {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("placeharvest")}, 30000);
    return status.exitCode == 0 && !status.output.trimmed().isEmpty() &&
           !status.output.contains(QStringLiteral("not-installed"));
}

// Ties the installed package to a scope. A failed ASSERT returns from the test body, which runs
// the destructor and with it the purge. The constructor does not report a failed install by
// itself: the caller has to look at result().
class InstalledPackage
{
public:
    explicit InstalledPackage(const QString& debFile) : m_result(dpkg({QStringLiteral("-i"), debFile})) {}
    // Asks dpkg first: after the test's own removal nothing is left to purge, while a
    // half-finished install is still known and gets purged.
    ~InstalledPackage()
    {
        if (packageKnown())
            dpkg({QStringLiteral("--purge"), QStringLiteral("placeharvest")});
    }
    const Outcome& result() const { return m_result; }

private:
    Outcome m_result;
};

// Returns the first line that begins with "Exec=", without the key: "Exec=tool %F" gives "tool
// %F". The (?m) makes ^ and $ work per line, so "TryExec=" does not match. Without an Exec line
// the result is empty.
QString desktopExec(const QString& desktopFile)
{
    const QString text = QString::fromUtf8(readFile(desktopFile));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(?m)^Exec=(.*)$")).match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// The ids in "results" point into "places". The keyword "tapas" finds m1 and m2 near madrid and s1
// near sevilla, so a run over both provinces has to end with three places, each once; the checks
// on the batch and shared runs count on that.
nlohmann::json siteData()
{
    using nlohmann::json;
    json places = json::array({place("m1", "Taberna Uno", "Madrid", "Madrid", "Comunidad de Madrid"),
                               place("m2", "Taberna Dos", "Madrid", "Madrid", "Comunidad de Madrid"),
                               place("s1", "Bodega Tres", "Sevilla", "Sevilla", "Andalucía")});
    json searches = json::array({{{"keyword", "tapas"}, {"near", "madrid"}, {"results", {"m1", "m2"}}},
                                 {{"keyword", "tapas"}, {"near", "sevilla"}, {"results", {"s1"}}}});
    return json{{"switches", {{"pageSize", 3}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", searches}};
}

// Hidden files are included so that a dot file cannot slip past the checks. Callers pass an
// absolute folder, which makes the results comparable with the lines of dpkg -L.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    return files;
}

TEST(PackageInstall, InstalledProgramRunsFromItsMenuEntryKeepsUserDataAndRemovesCleanly)
{
    if (::geteuid() != 0)
        PHV_MISSING_PART("installing the package needs root (dpkg -i); run this test as root");
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg")).isEmpty())
        PHV_MISSING_PART("dpkg is missing: not a Debian system");
    if (phv_test::PostgresServer::binaryFolder().isEmpty())
        PHV_MISSING_PART("PostgreSQL server binaries are missing: the installed program's shared run needs one");
    // A package left by an earlier run of this test (one ended by its time limit) is removed
    // first, with what its program wrote beside itself; a folder no package put there is
    // someone else's.
    if (packageKnown()) {
        const Outcome purged = dpkg({QStringLiteral("--purge"), QStringLiteral("placeharvest")});
        ASSERT_EQ(purged.exitCode, 0) << purged.output.toStdString();
        QDir(InstallDir).removeRecursively();
    }
    ASSERT_FALSE(QFileInfo::exists(InstallDir)) << "no package owns " << InstallDir.toStdString();

    // Declared before the site and the package, so it is destroyed after them: the purge runs
    // first, then the site goes, and the work folder with HOME and the .deb is deleted last.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString base = work.path() + QLatin1Char('/');

    // The package of this build tree.
    const Outcome packaged = runTool(QStringLiteral("cpack"),
                                     {QStringLiteral("--config"), QStringLiteral(PHV_BINARY_DIR "/CPackConfig.cmake"),
                                      QStringLiteral("-B"), base + QStringLiteral("package")},
                                     900000);
    ASSERT_EQ(packaged.exitCode, 0) << packaged.output.toStdString();
    // cpack writes into a fresh folder, so a .deb from an earlier build cannot be picked up.
    // Exactly one match is required because debs.first() is what gets installed.
    const QStringList debs =
        QDir(base + QStringLiteral("package")).entryList({QStringLiteral("placeharvest_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << packaged.output.toStdString();

    // Everything the user's run leaves behind: the map site, HOME and the user's files.
    const QString home = base + QStringLiteral("home");
    const QString userFolder = home + QStringLiteral("/.local/share/placeharvest/");
    phv::fixtures::MapSiteOptions siteOptions;
    siteOptions.dataFile = (base + QStringLiteral("site-data.json")).toStdString();
    // The temporary stream is closed at the end of this statement, so the data is complete on disk
    // before the site fixture is given the file name.
    std::ofstream(siteOptions.dataFile) << siteData().dump(1);
    phv::fixtures::MapSiteFixture site(siteOptions);
    std::string siteError;
    ASSERT_TRUE(site.start(&siteError)) << siteError;
    // The user's own settings and a two-province country list; every other shipped country
    // file must come from the package on first start.
    writeFile(userFolder + QStringLiteral("endpoints.json"), QByteArray::fromStdString(site.endpointsJson()));
    writeFile(userFolder + QStringLiteral("paises/countrylist.txt"), "SPAIN, ES\n");
    // Kept in a variable because the same bytes are compared after the batch run: first start may
    // add missing country files but must leave this one as it is. Two provinces and one keyword
    // make the two searches the site has an answer for.
    const QByteArray ownSpain = QStringLiteral("Madrid\tMadrid\tComunidad de Madrid\t3000000\n"
                                               "Sevilla\tSevilla\tAndalucía\t700000\n")
                                    .toUtf8();
    writeFile(userFolder + QStringLiteral("paises/ES.dat"), ownSpain);
    STRProyecto project;
    project.paisCODIGO = QStringLiteral("ES");
    writeFile(userFolder + QStringLiteral("placeharvest.cfg"),
              phv::settings::buildText(fullOptions(), project, QDateTime::currentDateTime()).toUtf8());
    writeFile(base + QStringLiteral("keywords.txt"), "tapas\n");

    InstalledPackage installed(base + QStringLiteral("package/") + debs.first());
    ASSERT_EQ(installed.result().exitCode, 0) << installed.result().output.toStdString();
    // dpkg -L just reads the package database, so it goes through runTool without the wait for the
    // lock.
    const QStringList packageFiles =
        runTool(QStringLiteral("dpkg"), {QStringLiteral("-L"), QStringLiteral("placeharvest")}, 30000)
            .output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // What the package put in place.
    EXPECT_EQ(QFileInfo(QStringLiteral("/usr/bin/placeharvest")).symLinkTarget(), InstallDir + "/placeharvest");
    EXPECT_EQ(QFileInfo(QStringLiteral("/usr/bin/phvexport_v2")).symLinkTarget(), InstallDir + "/phvexport_v2.dat");
    for (const char* file :
         {"placeharvest", "phvexport_v2.dat", "mailfetch.dat", "phvcentinela.dat", "phvpackage.txt", "paises/FR.dat"})
        EXPECT_TRUE(QFileInfo::exists(InstallDir + QLatin1Char('/') + QLatin1String(file))) << file;
    for (const char* file :
         {"/usr/share/icons/hicolor/48x48/apps/placeharvest.png",
          "/usr/share/icons/hicolor/256x256/apps/placeharvest.png", "/usr/share/man/man1/placeharvest.1.gz",
          "/usr/share/man/man1/phvexport_v2.1.gz", "/usr/share/doc/placeharvest/copyright"})
        EXPECT_TRUE(QFileInfo::exists(QLatin1String(file))) << file;
    const QString exec = desktopExec(QStringLiteral("/usr/share/applications/placeharvest.desktop"));
    ASSERT_FALSE(exec.isEmpty());
    // A menu entry may name a bare command, which is looked up on PATH. The path is then resolved
    // through links to the program folder; a command that cannot be found gives an empty path and
    // fails the check. The entry's own arguments are dropped, since the test passes the batch
    // ones.
    const QString program = QStandardPaths::findExecutable(exec.split(QLatin1Char(' ')).first());
    ASSERT_EQ(QFileInfo(program).canonicalFilePath(), InstallDir + "/placeharvest") << exec.toStdString();

    // The user's start: a fresh HOME, no program folder named.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Either variable, if set for whoever runs the tests, could move the user's data away from
    // .local/share under HOME, where the files above were written and the checks below look.
    env.remove(QStringLiteral("PLACEHARVEST_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PLACEHARVEST_WAIT_SCALE"), QStringLiteral("0.02"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Chromium, inside Qt WebEngine, refuses to run as root with its sandbox on, and this test has
    // to be root.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    const QString loadRecords = base + QStringLiteral("loaded/");
    // Each traced run gets its own copy of env and its own record prefix; env itself stays
    // untraced and serves the export tool.
    QProcessEnvironment batchEnv = env;
    phv_test::package::traceLoading(batchEnv, loadRecords + QStringLiteral("batch"));
    QProcess run;
    run.setProcessEnvironment(batchEnv);
    run.setWorkingDirectory(home);
    run.start(program, {QStringLiteral("--batch"), base + QStringLiteral("keywords.txt")});
    ASSERT_TRUE(run.waitForStarted(10000));
    const BatchResult result = RunHome::finish(run, {}, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const QString projectFolder = result.projectFolder();
    ASSERT_TRUE(projectFolder.startsWith(userFolder + QStringLiteral("TempPRJ/"))) << projectFolder.toStdString();
    EXPECT_EQ(countByName(readProject(projectFolder)),
              (std::map<QString, int>{{"Bodega Tres", 1}, {"Taberna Dos", 1}, {"Taberna Uno", 1}}));
    EXPECT_EQ(readFile(userFolder + QStringLiteral("paises/ES.dat")), ownSpain);
    // FR.dat was not among the user's files, so an identical copy here must have come from the
    // package.
    EXPECT_EQ(readFile(userFolder + QStringLiteral("paises/FR.dat")), readFile(InstallDir + "/paises/FR.dat"));
    EXPECT_FALSE(QDir(userFolder + QStringLiteral("LOGS")).isEmpty());

    // The installed export tool works in the same folder.
    const QString csv = base + QStringLiteral("places.csv");
    const Outcome exported = runTool(
        InstallDir + QStringLiteral("/phvexport_v2.dat"),
        {QStringLiteral("IDIOMA=english"), QStringLiteral("FUNCION=C"), QStringLiteral("RUTAPROYECTO=") + projectFolder,
         QStringLiteral("HORARIOEN1COL=1"), QStringLiteral("OPINIONESEN1FILA=1"), QStringLiteral("SALIDA=") + csv},
        120000, env);
    // For this tool the expected exit code of a good export is 1, not 0. A failed start, a
    // time-out or a crash shows as -1 and stays distinguishable.
    EXPECT_EQ(exported.exitCode, 1) << exported.output.toStdString();
    const QString csvText = QString::fromUtf8(readFile(csv));
    for (const char* name : {"Taberna Uno", "Taberna Dos", "Bodega Tres"})
        EXPECT_TRUE(csvText.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(
        QDir(userFolder + QStringLiteral("LOGS")).entryList({QStringLiteral("LOGS_EXPORT_*")}, QDir::Files).isEmpty());

    // Nothing was written beside the installed programs.
    QStringList strays;
    // Root may write anywhere, so a program that wrote into its own folder would not be stopped
    // here, though an ordinary user's run would fail. Comparing the folder with the package's file
    // list brings such a write to light.
    for (const QString& file : filesUnder(InstallDir))
        if (!packageFiles.contains(file))
            strays << file;
    EXPECT_TRUE(strays.isEmpty()) << strays.join(' ').toStdString();

    // The window, and shared runs of two workers on each kind of queue. Besides the loader's
    // records: what the window's process tree maps, and the plug-ins Qt reports.
    QSet<QString> mapped;
    QSet<QString> qtReported = phv_test::package::pluginsQtReported(result.errors);
    {
        QProcessEnvironment windowEnv = env;
        phv_test::package::traceLoading(windowEnv, loadRecords + QStringLiteral("window"));
        windowEnv.insert(QStringLiteral("PLACEHARVEST_NO_DIALOGS"), QStringLiteral("1"));
        const QString heartbeat = userFolder + QStringLiteral("$autoInicio");
        // An earlier run may have left this file in the same HOME, and the wait below would then
        // end before the window is up.
        QFile::remove(heartbeat);
        QProcess window;
        window.setProcessEnvironment(windowEnv);
        window.setWorkingDirectory(home);
        window.start(program, {});
        ASSERT_TRUE(window.waitForStarted(10000));
        // Up once it beats: the windows are shown and the start-up is over.
        for (int look = 0; look < 600 && !QFileInfo::exists(heartbeat) && window.state() == QProcess::Running; ++look)
            window.waitForFinished(100);
        EXPECT_TRUE(QFileInfo::exists(heartbeat)) << window.readAllStandardError().right(4000).toStdString();
        // Has to come before the SIGTERM: once the process is gone, so are its /proc entries and
        // its tree.
        mapped.unite(phv_test::package::mappedObjects(window.processId()));
        ::kill(pid_t(window.processId()), SIGTERM);
        EXPECT_TRUE(window.waitForFinished(60000));
        // An unhandled SIGTERM would be reported as CrashExit, so this also checks that the
        // program catches the signal and closes in its own way.
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        // On a good run the standard error is still unread at this point: the read in the
        // heartbeat check's message is evaluated only when that check fails.
        qtReported.unite(phv_test::package::pluginsQtReported(QString::fromLocal8Bit(window.readAllStandardError())));
    }
    QString error;
    phv_test::PostgresServer* postgres = phv_test::sharedPostgres->server(&error);
    ASSERT_TRUE(postgres) << error.toStdString();
    const QString postgresQueue = postgres->newDatabase(&error);
    ASSERT_FALSE(postgresQueue.isEmpty()) << error.toStdString();
    // An empty name stands for the default queue: no --queue argument is passed for it.
    for (const QString& queue : {QString(), postgresQueue}) {
        SCOPED_TRACE(queue.isEmpty() ? "SQLite queue" : "PostgreSQL queue");
        QProcessEnvironment sharedEnv = env;
        phv_test::package::traceLoading(sharedEnv, loadRecords + (queue.isEmpty() ? QStringLiteral("shared-sqlite")
                                                                                  : QStringLiteral("shared-postgresql")));
        sharedEnv.insert(QStringLiteral("PGPASSWORD"), phv_test::PostgresServer::password());
        QStringList arguments{QStringLiteral("--batch"), base + QStringLiteral("keywords.txt"),
                              QStringLiteral("--workers"), QStringLiteral("2")};
        if (!queue.isEmpty())
            arguments << QStringLiteral("--queue") << queue;
        QProcess shared;
        shared.setProcessEnvironment(sharedEnv);
        shared.setWorkingDirectory(home);
        shared.start(program, arguments);
        ASSERT_TRUE(shared.waitForStarted(10000));
        const BatchResult sharedResult = RunHome::finish(shared, {}, 300000);
        EXPECT_EQ(sharedResult.exitCode, 0) << sharedResult.lines.join('\n').toStdString()
                                            << sharedResult.errors.right(4000).toStdString();
        // The same counts as from the single run: two workers sharing a queue must not store a
        // place twice or lose one.
        EXPECT_EQ(countByName(readProject(sharedResult.projectFolder())),
                  (std::map<QString, int>{{"Bodega Tres", 1}, {"Taberna Dos", 1}, {"Taberna Uno", 1}}));
        qtReported.unite(phv_test::package::pluginsQtReported(sharedResult.errors));
    }

    // Every library and plug-in loaded, browser helpers and workers included, from a
    // package in the installed package's dependency closure.
    QSet<QString> objects = mapped + qtReported;
    // These names must match the prefixes given to traceLoading. A misspelt one would find no
    // record files and add nothing, without an error.
    for (const char* records : {"window", "batch", "shared-sqlite", "shared-postgresql"})
        objects.unite(phv_test::package::loadedObjects(loadRecords + QLatin1String(records)));
    // Compares path endings; the leading slash in the endings passed below keeps a longer file
    // name with the same tail from matching.
    auto loaded = [&objects](const QString& ending) {
        return std::any_of(objects.cbegin(), objects.cend(), [&](const QString& path) { return path.endsWith(ending); });
    };
    // The record is read right: the plug-ins these runs cannot do without are in it.
    for (const char* plugin : {"/platforms/libqoffscreen.so", "/sqldrivers/libqsqlite.so",
                               "/sqldrivers/libqsqlpsql.so"})
        EXPECT_TRUE(loaded(QLatin1String(plugin))) << plugin;
    EXPECT_TRUE(loaded(QStringLiteral("/libQt6WebEngineCore.so.6")));
    // Has to run while the package is installed: the closure is walked from dpkg's list of
    // installed packages, and the ownership query needs the package's own files on record.
    const QSet<QString> closure = phv_test::package::dependencyClosure(QStringLiteral("placeharvest"));
    const QStringList outside = phv_test::package::objectsOutsideClosure(objects, closure);
    std::cout << "loaded " << objects.size() << " shared objects (" << mapped.size() << " mapped by the window, "
              << qtReported.size() << " plug-ins reported by Qt); the package's dependency closure has "
              << closure.size() << " packages" << std::endl;
    EXPECT_TRUE(outside.isEmpty()) << "loaded at run time, but a fresh machine would not have it:\n"
                                   << outside.join('\n').toStdString();

    const QStringList userFiles = filesUnder(userFolder);
    // A plain removal, not a purge. The check after it also demands that no configuration files
    // stay on record, because packageKnown() counts that state as known.
    const Outcome removed = dpkg({QStringLiteral("-r"), QStringLiteral("placeharvest")});
    ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    EXPECT_FALSE(packageKnown());
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well; a
    // leftover /usr/bin link to the deleted program would go unnoticed without it.
    for (const char* path : {"/opt/placeharvest", "/usr/bin/placeharvest",
                             "/usr/share/applications/placeharvest.desktop", "/usr/share/man/man1/placeharvest.1.gz"})
        EXPECT_FALSE(QFileInfo::exists(QLatin1String(path)) || QFileInfo(QLatin1String(path)).isSymLink()) << path;
    EXPECT_EQ(filesUnder(userFolder), userFiles);
    EXPECT_EQ(readProject(projectFolder).size(), 3u);
    EXPECT_TRUE(QFileInfo::exists(csv));
}

} // namespace
