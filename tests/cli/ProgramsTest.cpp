// The built programs as a user meets them: --help, -h, --version and bad command lines; the
// window without a display; the manual pages and the README against --help, so that they
// cannot drift apart; one process per program folder, tried with two real processes.
#include "common/ProgramFolderLock.h"
#include "support/ProgramEnvironment.h"
#include "support/RealParts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

namespace {

// PHV_DIST_DIR and PHV_SOURCE_DIR have to be string literals from the build, as they are joined
// with the slash at compile time. Both paths end in that slash, so a relative path can be appended
// directly.
const QString Dist = QStringLiteral(PHV_DIST_DIR "/");
const QString Source = QStringLiteral(PHV_SOURCE_DIR "/");

// One row of the table the tests loop over. Running a program takes file, checking its output
// takes name, and the two can differ: phvexport_v2.dat calls itself phvexport_v2.
struct Program
{
    QString file;    // in the program folder of the build
    QString name;    // as its --help names it
    QString manPage; // where its options are documented
};

// Three rows share placeharvest.1, so an option on that page may belong to any of those three
// programs. A program added here is run by the help, manual page and README tests at once and
// needs its texts in all of them.
const Program Programs[] = {
    {"placeharvest", "placeharvest", "packaging/placeharvest.1"},
    {"phvexport_v2.dat", "phvexport_v2", "packaging/phvexport_v2.1"},
    {"mailfetch.dat", "mailfetch.dat", "packaging/placeharvest.1"},
    {"phvcentinela.dat", "phvcentinela.dat", "packaging/placeharvest.1"},
};

// What one finished process left behind. The defaults describe a failure, so a result that was not
// filled in cannot pass for a clean exit with code 0.
struct ProgramRun
{
    int code = -1;
    bool normalExit = false;
    QString out;
    QString err;
};

// Waits for a started program to end (killed after timeoutMs) and takes what it printed.
ProgramRun finish(QProcess& process, int timeoutMs = 60000)
{
    ProgramRun result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    result.code = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

ProgramRun run(const QString& file, const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Dist + file, arguments);
    return finish(process, timeoutMs);
}

// The names an option line of --help gives: "-h, --help" gives -h and --help, "--batch
// KEYWORDS_FILE" --batch, "FUNCION=<C|X|J|G>" FUNCION= and FUNCION=C ... FUNCION=G.
QStringList optionNames(const QString& usage)
{
    // Reads the usage as a small state machine: skip to the "Options:" line, take the option
    // lines, stop at the first empty line after them. Without an "Options:" line the list stays
    // empty.
    QStringList names;
    bool inOptions = false;
    for (const QString& line : usage.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Options:")) {
            inOptions = true;
            continue;
        }
        if (!inOptions)
            continue;
        if (line.isEmpty())
            break;
        // An option line is indented by exactly two blanks. Deeper lines continue the description
        // of the option above and would otherwise add ordinary words as names.
        if (!line.startsWith(QLatin1String("  ")) || line.at(2).isSpace())
            continue;
        // Two or more blanks end the label, so "-h, --help    Show this" leaves "-h, --help".
        // Single blanks stay, because they separate an option from its value, as in "--batch
        // KEYWORDS_FILE".
        const QString label = line.mid(2).split(QRegularExpression(QStringLiteral("\\s{2,}"))).first();
        for (const QString& piece : label.split(QStringLiteral(", "))) {
            // The first word drops the value: "--batch KEYWORDS_FILE" gives "--batch".
            const QString word = piece.section(QLatin1Char(' '), 0, 0);
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            if (equals < 0) {
                names << word;
                continue;
            }
            const QString key = word.left(equals + 1);
            names << key;
            // Matches single capitals with at least one bar between them. "<C|X|J|G>" is captured
            // as "C|X|J|G" and adds FUNCION=C, FUNCION=X, FUNCION=J and FUNCION=G, while a value
            // such as "<FILE>" adds nothing beyond the key.
            const QRegularExpressionMatch letters =
                QRegularExpression(QStringLiteral("^<([A-Z](\\|[A-Z])+)>$")).match(word.mid(equals + 1));
            if (letters.hasMatch())
                for (const QString& letter : letters.captured(1).split(QLatin1Char('|')))
                    names << key + letter;
        }
    }
    return names;
}

// A name as troff writes it, standing alone ("\-\-worker" is not "\-\-workers").
QRegularExpression inManPage(const QString& name)
{
    // Each hyphen becomes a pattern for the two characters backslash and hyphen. The other
    // characters are escaped, so that none of them acts as a regular expression sign.
    QString escaped;
    for (const QChar c : name)
        escaped += c == QLatin1Char('-') ? QStringLiteral("\\\\-") : QRegularExpression::escape(QString(c));
    // The character before may not be a letter, digit, underscore or hyphen, so "-h" is not found
    // inside "\-\-h". The one after may be a capital: "FUNCION=" must also be found where the page
    // writes "FUNCION=C".
    return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_-])") + escaped + QStringLiteral("(?![a-z0-9_-])"));
}

QString readText(const QString& path)
{
    return QString::fromUtf8(phv_test::readFile(path));
}

// Polls every 20 ms, for conditions that another process brings about, such as a file appearing.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(20);
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

// A watchdog of the build runs with `folder` as its working folder (where the window starts it).
bool watchdogWatching(const QString& folder)
{
    const QString watchdog = QFileInfo(Dist + "phvcentinela.dat").canonicalFilePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget("/proc/" + pid + "/exe") == watchdog &&
            QFile::symLinkTarget("/proc/" + pid + "/cwd") == canonical)
            return true;
    }
    return false;
}

} // namespace

TEST(ProgramsTest, AnswerHelpVersionAndBadLines)
{
    phv_test::TemporaryProgramHome home;
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.file.toStdString());
        const ProgramRun help = run(program.file, {"--help"}, env);
        EXPECT_TRUE(help.normalExit);
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith(program.name + ": ")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("\nUsage:\n"));
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        EXPECT_EQ(run(program.file, {"-h"}, env).out, help.out);

        const ProgramRun version = run(program.file, {"--version"}, env);
        EXPECT_EQ(version.code, 0);
        EXPECT_TRUE(version.out.startsWith(program.name + " 2.9p")) << version.out.toStdString();
        EXPECT_EQ(version.out.count('\n'), 1);

        const ProgramRun unknown = run(program.file, {"--no-such-option"}, env);
        EXPECT_TRUE(unknown.normalExit);
        EXPECT_EQ(unknown.code, 2);
        EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
        EXPECT_TRUE(unknown.err.section('\n', 0, 0).contains("unknown option --no-such-option"))
            << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains(help.out)) << "the usage follows the error line";
    }
    // A missing value, and a bad one.
    const ProgramRun missing = run("placeharvest", {"--batch"}, env);
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.section('\n', 0, 0).contains("--batch needs a value")) << missing.err.toStdString();
    const ProgramRun bad = run("placeharvest", {"--batch", home.path("kw.txt"), "--workers", "0"}, env);
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.section('\n', 0, 0).contains("--workers takes a number of 1 or more, or auto"))
        << bad.err.toStdString();
    // Nothing was started on the way: no trace, no settings.
    EXPECT_FALSE(QFile::exists(home.path("LOGS")));
    EXPECT_FALSE(QFile::exists(home.path("placeharvest.cfg")));
}

TEST(ProgramsTest, TheWindowWithoutADisplaySaysSoInsteadOfAborting)
{
    phv_test::TemporaryProgramHome home;
    QProcessEnvironment env = phv_test::programEnvironment(home.path());
    // Qt takes its platform from QT_QPA_PLATFORM and finds a screen through DISPLAY or
    // WAYLAND_DISPLAY. With one of them left in, the window could open and run() would wait until
    // its timeout.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    // Both command lines ask for the window, by hand and with the autoinicio argument, and must
    // get the same answer.
    for (const QStringList& arguments : {QStringList{}, QStringList{"autoinicio"}}) {
        const ProgramRun window = run("placeharvest", arguments, env);
        // Qt calls abort() when it can load no platform plugin, and QProcess reports that as a
        // crash. The program therefore has to notice the lack of a display before Qt does.
        EXPECT_TRUE(window.normalExit) << "no abort";
        EXPECT_EQ(window.code, 2);
        EXPECT_TRUE(window.err.contains("needs a display")) << window.err.toStdString();
        EXPECT_TRUE(window.err.contains("--batch")) << window.err.toStdString();
        // One line in total, so no messages of Qt itself surround the program's own.
        EXPECT_EQ(window.err.count('\n'), 1);
    }
}

// Every option --help names is in the manual page, and every option the manual pages name
// is one that --help knows.
TEST(ProgramsTest, ManualPagesNameEveryOptionOfHelp)
{
    phv_test::TemporaryProgramHome home;
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    // Collects the names by page and not by program: an option on a shared page is right as soon
    // as one of its programs knows it.
    QHash<QString, QSet<QString>> knownByPage;
    for (const Program& program : Programs) {
        const QString page = readText(Source + program.manPage);
        // Stops at a page that cannot be read, instead of reporting each option as left out.
        ASSERT_FALSE(page.isEmpty()) << program.manPage.toStdString();
        const QStringList names = optionNames(run(program.file, {"--help"}, env).out);
        // Guards the loop below, which would pass without checking anything if optionNames() found
        // no option block. Three is the least, as each program takes -h, --help and --version.
        EXPECT_GE(names.size(), 3) << program.file.toStdString();
        for (const QString& name : names) {
            EXPECT_TRUE(page.contains(inManPage(name)))
                << program.manPage.toStdString() << " leaves out " << name.toStdString() << " of "
                << program.file.toStdString() << " --help";
            knownByPage[program.manPage].insert(name);
        }
    }
    for (auto it = knownByPage.constBegin(); it != knownByPage.constEnd(); ++it) {
        const QString page = readText(Source + it.key());
        // The way back, from page to help, covers long options in lower case. One-letter options
        // and keys such as FUNCION= are checked from help to page only.
        QRegularExpressionMatchIterator options =
            QRegularExpression(QStringLiteral("\\\\-\\\\-([a-z](?:[a-z-]|\\\\-)*)")).globalMatch(page);
        while (options.hasNext()) {
            // roff writes a hyphen inside a name as "\-" too (--check\-proxies).
            const QString option =
                QStringLiteral("--") + options.next().captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-"));
            EXPECT_TRUE(it.value().contains(option))
                << it.key().toStdString() << " names " << option.toStdString() << ", which no --help knows";
        }
    }
}

// The README shows each program's --help as the program prints it.
TEST(ProgramsTest, ReadmeShowsEachHelpAsPrinted)
{
    phv_test::TemporaryProgramHome home;
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    const QString readme = readText(Source + "README.md");
    for (const Program& program : Programs) {
        const QString help = run(program.file, {"--help"}, env).out;
        // The help has to fill a code block by itself, from fence to fence. A changed word, blank
        // or line break in either text fails here, so README.md is updated together with the
        // usage.
        EXPECT_TRUE(readme.contains(QStringLiteral("```\n") + help + QStringLiteral("```\n")))
            << "README.md does not show the --help of " << program.file.toStdString() << ":\n"
            << help.toStdString();
    }
}

// A window holds the folder: a batch run and a coordinator are refused, naming the folder;
// a worker comes in. After the window ends the lock is gone.
TEST(ProgramsTest, AWindowKeepsBatchRunsAndCoordinatorsOut)
{
    phv_test::TemporaryProgramHome home;
    // Nothing may leave the machine.
    home.write("endpoints.json", R"({"mapSite":"http://127.0.0.1:9","consentHost":"127.0.0.1"})");
    home.write("kw.txt", "tapas\n");
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    QProcess window;
    window.setProcessEnvironment(env);
    window.start(Dist + "placeharvest", QStringList{});
    ASSERT_TRUE(window.waitForStarted(10000));
    // A started process need not hold the folder yet. The runs below would race with it, so the
    // test waits for what a running window leaves in its folder: $autoInicio and LOGS.
    ASSERT_TRUE(waitFor([&] {
        return window.state() == QProcess::Running && QFile::exists(home.path("$autoInicio")) &&
               QFile::exists(home.path("LOGS"));
    })) << window.readAllStandardError().constData();

    const QString inUse = QStringLiteral("the program folder %1 is in use").arg(home.path());
    // The first line is a plain batch run, the second, with --workers, is the coordinator.
    for (const QStringList& arguments :
         {QStringList{"--batch", home.path("kw.txt")}, QStringList{"--batch", home.path("kw.txt"), "--workers", "2"}}) {
        const ProgramRun refused = run("placeharvest", arguments, env);
        EXPECT_EQ(refused.code, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains(inUse)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QString::number(window.processId()))) << "names the holder";
        EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    }
    // The project does not have to exist and the exit code is left open. What counts is that the
    // worker ends by itself and is not turned away because of the lock.
    const ProgramRun worker = run("placeharvest", {"--worker", "--project", home.path("Projects/none/")}, env);
    EXPECT_TRUE(worker.normalExit);
    EXPECT_FALSE(worker.err.contains("in use")) << worker.err.toStdString();

    // Asks the window to end, by SIGTERM on Unix, so that it can still clean up. The next test
    // uses SIGKILL and expects the opposite: the lock file stays.
    window.terminate();
    EXPECT_TRUE(window.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(home.path(phv::ProgramFolderLock::fileName())));
}

// A batch run holds the folder: a window is refused. The batch run crashes: its lock file is
// left behind, and the next window starts all the same.
TEST(ProgramsTest, ABatchRunKeepsTheWindowOutUntilItDies)
{
    phv_test::TemporaryProgramHome home;
    home.write("endpoints.json", R"({"mapSite":"http://127.0.0.1:9","consentHost":"127.0.0.1"})");
    home.write("kw.txt", "tapas\n");
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    QProcess batch;
    batch.setProcessEnvironment(env);
    batch.start(Dist + "placeharvest", {"--batch", home.path("kw.txt")});
    ASSERT_TRUE(batch.waitForStarted(10000));
    const QByteArray pid = QByteArray::number(batch.processId());
    // The first line of the lock file is the holder's process id. Waiting for this very id proves
    // that the batch run has the folder before it is stopped.
    ASSERT_TRUE(waitFor([&] { return home.read(phv::ProgramFolderLock::fileName()).split('\n').value(0) == pid; }))
        << batch.readAllStandardError().constData();
    // Held still while the window tries.
    ::kill(pid_t(batch.processId()), SIGSTOP);

    // The window's own restarts skip the check against a window only, not against a run.
    for (const QStringList& arguments : {QStringList{}, QStringList{"autoinicio"}, QStringList{"-update"}}) {
        // The batch run is stopped but still exists as a process, so its lock must count although
        // it does nothing.
        const ProgramRun refused = run("placeharvest", arguments, env);
        EXPECT_TRUE(refused.normalExit);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("the program folder %1 is in use").arg(home.path())))
            << arguments.join(' ').toStdString() << ": " << refused.err.toStdString();
        // The same file tells further down that the new window is up. If a refused window had left
        // one behind, that wait would prove nothing.
        EXPECT_FALSE(QFile::exists(home.path("$autoInicio"))) << "the refused window wrote no heartbeat";
    }

    ::kill(pid_t(batch.processId()), SIGKILL);
    ::kill(pid_t(batch.processId()), SIGCONT);
    // SIGKILL ends a stopped process too. Both signals must be sent before this wait: afterwards
    // processId() is 0, and kill() with 0 signals the whole process group of the test.
    ASSERT_TRUE(batch.waitForFinished(10000));
    // Without the leftover file the next window would have nothing to overcome and the rest of the
    // test would be empty.
    ASSERT_TRUE(QFile::exists(home.path(phv::ProgramFolderLock::fileName()))) << "a crash leaves the file";

    QProcess window;
    window.setProcessEnvironment(env);
    window.start(Dist + "placeharvest", QStringList{});
    ASSERT_TRUE(window.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] {
        return window.state() == QProcess::Running && QFile::exists(home.path("$autoInicio")) &&
               QFile::exists(home.path("LOGS"));
    })) << window.readAllStandardError().constData();
    window.terminate();
    EXPECT_TRUE(window.waitForFinished(30000));
}

// What a user reads before running anything: the package description and the desktop entry
// name every export format, the entry sits in one main menu category, and the copyright file
// gives the program's own licence.
TEST(ProgramsTest, PackageTextsNameEveryFormatAndOneMainCategory)
{
    const QString desktop = readText(Source + "packaging/placeharvest.desktop");
    const QString packaging = readText(Source + "packaging/CMakeLists.txt");
    // Takes the text between the set( line and the first quote followed by a closing bracket. The
    // match depends on that exact layout; if the CMake file is laid out differently, the
    // description comes out empty and the next line stops the test.
    const QString description =
        packaging.section(QStringLiteral("set(CPACK_PACKAGE_DESCRIPTION\n"), 1).section(QStringLiteral("\")"), 0, 0);
    ASSERT_FALSE(description.isEmpty());
    QStringList comments;
    for (const QString& line : desktop.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Comment")))
            comments << line;
    ASSERT_EQ(comments.size(), 2) << "English and Spanish";
    // simplified() turns the line breaks of the description into single blanks, so "JSON Lines" is
    // found even when it is wrapped.
    const QStringList texts = comments + QStringList{description.simplified()};
    // "XLS," carries its comma because plain "XLS" would already be found inside "XLSX". The texts
    // therefore need a comma right after XLS.
    for (const QString& text : texts)
        for (const char* format : {"CSV", "XLSX", "XLS,", "JSON Lines", "GeoJSON"})
            EXPECT_TRUE(text.contains(QLatin1String(format))) << text.toStdString() << " leaves out " << format;

    // The main categories of the desktop menu specification.
    const QSet<QString> mainCategories{"AudioVideo", "Audio",    "Video",   "Development", "Education",
                                       "Game",       "Graphics", "Network", "Office",      "Science",
                                       "Settings",   "System",   "Utility"};
    // MultilineOption lets ^ and $ match at each line, so the entry is found anywhere in the file.
    const QRegularExpressionMatch categories =
        QRegularExpression(QStringLiteral("^Categories=(.*)$"), QRegularExpression::MultilineOption).match(desktop);
    ASSERT_TRUE(categories.hasMatch());
    // Additional categories may stand beside the main one and count 0. None or two main ones fail
    // the test.
    int main = 0;
    for (const QString& category : categories.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        main += mainCategories.contains(category) ? 1 : 0;
    EXPECT_EQ(main, 1) << categories.captured(0).toStdString();

    const QString copyright = readText(Source + "packaging/copyright");
    EXPECT_TRUE(copyright.contains(QStringLiteral("Files: *\nCopyright: ")));
    EXPECT_TRUE(copyright.contains(QStringLiteral("\nLicense: MIT\n Permission is hereby granted")));
    EXPECT_TRUE(readText(Source + "README.md").contains(QStringLiteral("under the MIT licence")));
}

// Each reason a program folder cannot be used is named as it is, in batch (one line, exit 2)
// and in the window's box; only a folder really held is "in use". Root writes every folder,
// so the cases of a folder the user cannot write run as "nobody".
TEST(ProgramsTest, EachProgramFolderFaultIsNamedAsItIs)
{
    const bool root = ::geteuid() == 0;
    const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (root && (nobody == nullptr || setpriv.isEmpty()))
        PHV_MISSING_PART("running as root, the read-only folders need the user nobody and setpriv (util-linux)");
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString base = temporary.path() + QLatin1Char('/');
    const auto open =
        QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(temporary.path(), open | QFile::WriteOwner));
    const auto giveToUser = [&](const QString& path) {
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
    };
    const QString userHome = base + QStringLiteral("user");
    ASSERT_TRUE(QDir().mkpath(userHome));
    giveToUser(userHome);
    phv_test::writeFile(base + QStringLiteral("kw.txt"), "tapas\n");
    QFile::setPermissions(base + QStringLiteral("kw.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    // A folder the user may write: a missing program folder below it is made (the last check).
    const QString writable = base + QStringLiteral("writable/");
    ASSERT_TRUE(QDir().mkpath(writable));
    giveToUser(writable);
    const QString readOnlyParent = base + QStringLiteral("locked/");
    ASSERT_TRUE(QDir().mkpath(readOnlyParent + QStringLiteral("readonly")));
    ASSERT_TRUE(QFile::setPermissions(readOnlyParent + QStringLiteral("readonly"), open));
    // The box speaks the user's language when the folder's settings can be read.
    const QString spanish = readOnlyParent + QStringLiteral("spanish/");
    phv_test::writeFile(spanish + QStringLiteral("placeharvest.cfg"),
                        "[Config]\r\n{\"idiomaPrograma\":\"Spanish\"}\r\n");
    QFile::setPermissions(spanish + QStringLiteral("placeharvest.cfg"),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(QFile::setPermissions(spanish, open));
    ASSERT_TRUE(QFile::setPermissions(readOnlyParent, open));
    phv_test::writeFile(base + QStringLiteral("afile"), "not a folder");
    const QString held = base + QStringLiteral("held/");
    ASSERT_TRUE(QDir().mkpath(held));
    phv::ProgramFolderLock lock(held, phv::ProgramFolderLock::Holder::Run);
    ASSERT_TRUE(lock.tryLock());
    const QString ourPid = QString::number(QCoreApplication::applicationPid());

    const struct
    {
        const char* name;
        QString folder; // as PLACEHARVEST_HOME names it
        QString line;   // on standard error after "placeharvest: ", in batch and window alike
        QString box;    // the window's box: its title and text
        int windowCode;
    } cases[] = {
        {"missing, its parent read-only", readOnlyParent + QStringLiteral("new/deeper"),
         QStringLiteral("the program folder %1new/deeper/ does not exist and cannot be created").arg(readOnlyParent),
         QStringLiteral("Notice: The program folder %1new/deeper/ does not exist and cannot be created.")
             .arg(readOnlyParent),
         2},
        {"a file", base + QStringLiteral("afile"),
         QStringLiteral("the program folder %1afile/ is not a folder").arg(base),
         QStringLiteral("Notice: The program folder %1afile/ is not a folder.").arg(base), 2},
        {"read-only", readOnlyParent + QStringLiteral("readonly"),
         QStringLiteral("the program folder %1readonly/ cannot be written").arg(readOnlyParent),
         QStringLiteral("Notice: The program folder %1readonly/ cannot be written.").arg(readOnlyParent), 2},
        {"read-only, its settings in Spanish", spanish,
         QStringLiteral("the program folder %1 cannot be written").arg(spanish),
         QStringLiteral("Aviso: No se puede escribir en la carpeta del programa %1.").arg(spanish), 2},
        {"held by another process", held,
         QStringLiteral("the program folder %1 is in use by another Placeharvest (process %2)").arg(held, ourPid),
         QStringLiteral("Notice: Placeharvest is already running"), 0},
    };
    const auto runAsUser = [&](const QString& folder, const QStringList& arguments) {
        QProcessEnvironment env = phv_test::programEnvironment(folder);
        env.insert(QStringLiteral("HOME"), userHome);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(userHome);
        // The held folder is held by this test's own user: the lock is what refuses it.
        if (root && folder != held)
            process.start(setpriv, QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                               QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                               QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                               Dist + QStringLiteral("placeharvest")} +
                                       arguments);
        else
            process.start(Dist + QStringLiteral("placeharvest"), arguments);
        return finish(process);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun batch = runAsUser(c.folder, {QStringLiteral("--batch"), base + QStringLiteral("kw.txt")});
        EXPECT_EQ(batch.code, 2);
        const QStringList lines = batch.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << batch.err.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("placeharvest: ") + c.line)) << batch.err.toStdString();
        EXPECT_TRUE(batch.out.isEmpty()) << batch.out.toStdString();

        const ProgramRun window = runAsUser(c.folder, {});
        EXPECT_TRUE(window.normalExit);
        EXPECT_EQ(window.code, c.windowCode);
        EXPECT_TRUE(window.err.contains(QStringLiteral("placeharvest: ") + c.line)) << window.err.toStdString();
        EXPECT_TRUE(window.err.contains(QStringLiteral("] ") + c.box)) << window.err.toStdString();
        if (c.folder != held) {
            EXPECT_FALSE(window.err.contains(QStringLiteral("in use"))) << window.err.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(readOnlyParent + QStringLiteral("new")));
    EXPECT_EQ(QDir(readOnlyParent + QStringLiteral("readonly")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    // A missing folder whose parent the user may write is made, and gets the shipped data.
    const QString made = writable + QStringLiteral("new/deeper/");
    phv_test::writeFile(base + QStringLiteral("empty.txt"), "");
    QFile::setPermissions(base + QStringLiteral("empty.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const ProgramRun fresh = runAsUser(made, {QStringLiteral("--batch"), base + QStringLiteral("empty.txt")});
    EXPECT_FALSE(fresh.err.contains(QStringLiteral("the program folder"))) << fresh.err.toStdString();
    EXPECT_EQ(phv_test::readFile(made + QStringLiteral("paises/ES.dat")), phv_test::readFile(Dist + "paises/ES.dat"));
    if (root) {
        EXPECT_EQ(QFileInfo(made).ownerId(), nobody->pw_uid);
    }

    // QTemporaryDir removes what it can write: give the folders back.
    for (const QString& folder : {readOnlyParent + QStringLiteral("readonly"), spanish, readOnlyParent})
        QFile::setPermissions(folder, open | QFile::WriteOwner);
}

// A program folder never used before gets the shipped country data, file by file, and a file
// the user has is kept: the window starts without a box about the country.
TEST(ProgramsTest, AFreshProgramFolderGetsTheShippedDataAndTheWindowStartsClean)
{
    phv_test::TemporaryProgramHome home;
    // Nothing may leave the machine.
    home.write("endpoints.json", R"({"mapSite":"http://127.0.0.1:9","consentHost":"127.0.0.1"})");
    home.write("paises/FR.dat", "the user's own list");
    QProcess window;
    window.setProcessEnvironment(phv_test::programEnvironment(home.path()));
    window.start(Dist + "placeharvest", QStringList{});
    ASSERT_TRUE(window.waitForStarted(10000));
    // The watchdog is started last, once the window has restored its choices.
    ASSERT_TRUE(waitFor([&] { return window.state() == QProcess::Running && watchdogWatching(home.path()); }))
        << window.readAllStandardError().constData();
    window.terminate();
    EXPECT_TRUE(window.waitForFinished(30000));
    const QString err = QString::fromUtf8(window.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("no soportado"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("] Error:"))) << err.toStdString();
    for (const QString& file : QDir(Dist + "paises").entryList(QDir::Files)) {
        if (file != QStringLiteral("FR.dat")) {
            EXPECT_EQ(home.read("paises/" + file), phv_test::readFile(Dist + "paises/" + file)) << file.toStdString();
        }
    }
    EXPECT_EQ(home.read("paises/FR.dat"), "the user's own list");
}
