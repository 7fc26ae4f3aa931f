// The built programs as a user meets them: --help, -h, --version and bad command lines; the
// window without a display; the manual pages and the README against --help, so that they
// cannot drift apart; one process per program folder, tried with two real processes.
#include "common/ProgramFolderLock.h"
#include "support/ProgramEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <csignal>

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

// Runs one program to its end and blocks the test meanwhile. It suits only command lines that
// finish by themselves; a window that is meant to stay open is driven through a QProcess of its
// own.
ProgramRun run(const QString& file, const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Dist + file, arguments);
    ProgramRun result;
    // A program that hangs is killed, which shows up as normalExit false instead of hanging the
    // whole test. The second wait lets QProcess collect the exit status and the remaining output
    // before they are read below.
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

} // namespace

// All programs share one home, so the checks for leftover files at the end cover every run of this
// test. The --help text of a program serves as the reference for its -h and for the usage after a
// bad option.
TEST(ProgramsTest, AnswerHelpVersionAndBadLines)
{
    phv_test::TemporaryProgramHome home;
    const QProcessEnvironment env = phv_test::programEnvironment(home.path());
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.file.toStdString());
        const ProgramRun help = run(program.file, {"--help"}, env);
        EXPECT_TRUE(help.normalExit);
        EXPECT_EQ(help.code, 0);
        // The output starts with the name from the table, not with the file name: phvexport_v2.dat
        // prints "phvexport_v2: ".
        EXPECT_TRUE(help.out.startsWith(program.name + ": ")) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("\nUsage:\n"));
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        EXPECT_EQ(run(program.file, {"-h"}, env).out, help.out);

        const ProgramRun version = run(program.file, {"--version"}, env);
        EXPECT_EQ(version.code, 0);
        EXPECT_TRUE(version.out.startsWith(program.name + " 2.9p")) << version.out.toStdString();
        // A single line break means that the version is one line and nothing else.
        EXPECT_EQ(version.out.count('\n'), 1);

        const ProgramRun unknown = run(program.file, {"--no-such-option"}, env);
        EXPECT_TRUE(unknown.normalExit);
        // Code 2 stands for a refused command line throughout these tests. The message goes to the
        // error output and standard output stays empty, so a script reading the output gets no
        // usage text as data.
        EXPECT_EQ(unknown.code, 2);
        EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
        EXPECT_TRUE(unknown.err.section('\n', 0, 0).contains("unknown option --no-such-option"))
            << unknown.err.toStdString();
        EXPECT_TRUE(unknown.err.contains(help.out)) << "the usage follows the error line";
    }
    // A missing value, and a bad one.
    const ProgramRun missing = run("placeharvest", {"--batch"}, env);
    // Here --batch is the last word, so no value follows it.
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.section('\n', 0, 0).contains("--batch needs a value")) << missing.err.toStdString();
    // 99 lies outside 1 to 32. The test writes no kw.txt, so the bad number has to be reported
    // ahead of any complaint about the keywords file.
    const ProgramRun bad = run("placeharvest", {"--batch", home.path("kw.txt"), "--workers", "99"}, env);
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.section('\n', 0, 0).contains("--workers takes a number from 1 to 32")) << bad.err.toStdString();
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
