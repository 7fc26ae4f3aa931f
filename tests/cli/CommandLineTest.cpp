// The shared parser with the tables of our programs: every option, bad values, and the
// command lines other programs (the window's own restarts, the coordinator, the main
// program's export) already send, unchanged.
#include "common/CommandLine.h"
#include "common/ProgramCommandLines.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <iterator>

using namespace phv::cli;
using Mode = MainCommandLine::Mode;

namespace {

// A command line and what each field of the result must be. The empty and false entries are
// checked too, so an option that leaks into a field of another one fails the case.
struct MainCase
{
    QStringList arguments;
    Mode mode;
    QString keywords;
    bool continueRun;
    // Stays 1 when the line has no --workers.
    int workers;
    QString queue;
    QString project;
};

// Serves the failure messages only. The words are joined without quotes, so an argument with a
// blank in it looks like two.
std::string joined(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(MainCommandLineTest, ReadsEveryFormTheProgramsUse)
{
    const MainCase cases[] = {
        {{}, Mode::Window, {}, false, 1, {}, {}},
        {{"--batch", "kw.txt"}, Mode::Batch, "kw.txt", false, 1, {}, {}},
        {{"--batch", "kw.txt", "--continue"}, Mode::Batch, "kw.txt", true, 1, {}, {}},
        {{"--continue", "--batch=my keywords.txt"}, Mode::Batch, "my keywords.txt", true, 1, {}, {}},
        {{"--batch", "kw.txt", "--workers", "1"}, Mode::Batch, "kw.txt", false, 1, {}, {}},
        {{"--batch", "kw.txt", "--workers", "4"}, Mode::SharedBatch, "kw.txt", false, 4, {}, {}},
        {{"--batch", "kw.txt", "--workers=32", "--continue"}, Mode::SharedBatch, "kw.txt", true, 32, {}, {}},
        {{"--batch", "kw.txt", "--workers", "200"}, Mode::SharedBatch, "kw.txt", false, 200, {}, {}},
        // auto: chosen by the run (0 until then).
        {{"--batch", "kw.txt", "--workers", "auto"}, Mode::SharedBatch, "kw.txt", false, 0, {}, {}},
        {{"--batch", "kw.txt", "--queue", "sqlite"}, Mode::SharedBatch, "kw.txt", false, 1, "sqlite", {}},
        {{"--batch", "kw.txt", "--workers", "4", "--queue", "postgresql://u@127.0.0.1:5432/db"},
         Mode::SharedBatch,
         "kw.txt",
         false,
         4,
         "postgresql://u@127.0.0.1:5432/db",
         {}},
        // What the coordinator starts its workers with.
        {{"--worker", "--project", "/home/u/Projects/bars/"}, Mode::Worker, {}, false, 1, {}, "/home/u/Projects/bars/"},
        {{"--worker", "--project", "/p/", "--queue", "sqlite"}, Mode::Worker, {}, false, 1, "sqlite", "/p/"},
        {{"--worker", "--queue", "postgresql://u@h/db", "--workers", "4"},
         Mode::Worker,
         {},
         false,
         4,
         "postgresql://u@h/db",
         {}},
    };
    for (const MainCase& c : cases) {
        const MainCommandLine line = parseMainCommandLine(c.arguments);
        EXPECT_TRUE(line.parsed.error.isEmpty()) << joined(c.arguments) << ": " << line.parsed.error.toStdString();
        EXPECT_EQ(line.mode, c.mode) << joined(c.arguments);
        EXPECT_EQ(line.keywordsFile, c.keywords) << joined(c.arguments);
        EXPECT_EQ(line.continueRun, c.continueRun) << joined(c.arguments);
        EXPECT_EQ(line.workers, c.workers) << joined(c.arguments);
        EXPECT_EQ(line.workersAuto, c.arguments.contains(QStringLiteral("auto"))) << joined(c.arguments);
        EXPECT_EQ(line.queue, c.queue) << joined(c.arguments);
        EXPECT_EQ(line.project, c.project) << joined(c.arguments);
        EXPECT_FALSE(line.parsed.help || line.parsed.version) << joined(c.arguments);
    }
}

// The proxy options: a list for a run, and the check of a list (the program folder's by default).
TEST(MainCommandLineTest, ReadsTheProxyOptions)
{
    // --proxies and --check-proxies fill different fields, and each case also checks that the
    // other field stays empty. The file after --check-proxies is optional: as a separate word it
    // is taken as the list, not refused as a stray argument, and without it proxyList is empty.
    const struct
    {
        QStringList arguments;
        Mode mode;
        QString proxies;
        QString proxyList;
    } cases[] = {
        {{"--batch", "kw.txt", "--proxies", "p.txt"}, Mode::Batch, "p.txt", {}},
        {{"--batch", "kw.txt", "--workers", "2", "--proxies=my list.txt"}, Mode::SharedBatch, "my list.txt", {}},
        {{"--worker", "--project", "/p/", "--proxies", "p.txt"}, Mode::Worker, "p.txt", {}},
        {{"--check-proxies"}, Mode::CheckProxies, {}, {}},
        {{"--check-proxies", "other.txt"}, Mode::CheckProxies, {}, "other.txt"},
        {{"--check-proxies=other.txt"}, Mode::CheckProxies, {}, "other.txt"},
    };
    for (const auto& c : cases) {
        const MainCommandLine line = parseMainCommandLine(c.arguments);
        EXPECT_TRUE(line.parsed.error.isEmpty()) << joined(c.arguments) << ": " << line.parsed.error.toStdString();
        EXPECT_EQ(line.mode, c.mode) << joined(c.arguments);
        EXPECT_EQ(line.proxies, c.proxies) << joined(c.arguments);
        EXPECT_EQ(line.proxyList, c.proxyList) << joined(c.arguments);
    }
}

TEST(MainCommandLineTest, TheRestartWordsCountOnlyFirst)
{
    // The watchdog's restart and the restart after an update.
    for (const QString& word : {QStringLiteral("autoinicio"), QStringLiteral("AutoInicio")}) {
        // Both spellings must work, so the word is compared without regard to case.
        const MainCommandLine line = parseMainCommandLine({word});
        EXPECT_TRUE(line.parsed.error.isEmpty()) << line.parsed.error.toStdString();
        EXPECT_EQ(line.mode, Mode::Window);
        EXPECT_TRUE(line.autostart);
        EXPECT_FALSE(line.afterUpdate);
    }
    const MainCommandLine update = parseMainCommandLine({"-update"});
    EXPECT_TRUE(update.parsed.error.isEmpty());
    EXPECT_TRUE(update.afterUpdate);
    EXPECT_FALSE(update.autostart);
    // Here autoinicio is the second word and must not set the flag. Whether the line is also
    // refused is not checked.
    EXPECT_FALSE(parseMainCommandLine({"-update", "autoinicio"}).autostart);
}

// An area goes with a batch run, one browser or several; the area's own text is read later, by geo/.
TEST(MainCommandLineTest, AnAreaGoesWithABatchRun)
{
    const struct
    {
        QStringList arguments;
        Mode mode;
    } accepted[] = {
        {{"--batch", "kw", "--area", "40.4,-3.7,2", "--workers", "1"}, Mode::Batch},
        {{"--batch", "kw", "--area", "40.4,-3.7,2", "--workers", "2"}, Mode::SharedBatch},
        {{"--batch", "kw", "--area", "40.4,-3.7,2", "--queue", "sqlite"}, Mode::SharedBatch},
        {{"--batch", "kw", "--area", "40.4,-3.7,2", "--proxies", "p.txt"}, Mode::Batch},
    };
    for (const auto& c : accepted) {
        const MainCommandLine batch = parseMainCommandLine(c.arguments);
        EXPECT_TRUE(batch.parsed.error.isEmpty()) << batch.parsed.error.toStdString();
        EXPECT_EQ(batch.mode, c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(batch.area, "40.4,-3.7,2");
    }
    const struct
    {
        QStringList arguments;
        const char* named;
    } cases[] = {
        {{"--worker", "--project", "/p/", "--area", "1,2,3"}, "--area goes with --batch, not --worker"},
        {{"--area", "1,2,3"}, "--area needs --batch or --worker"},
        {{"--batch", "kw", "--area", " "}, "--area needs a value"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(parseMainCommandLine(c.arguments).parsed.error.contains(QLatin1String(c.named)))
            << joined(c.arguments) << ": \"" << parseMainCommandLine(c.arguments).parsed.error.toStdString() << "\"";
}

// A refresh is a batch run of a saved project's own searches, of one browser or shared.
TEST(MainCommandLineTest, ARefreshIsABatchRunOfAProject)
{
    const MainCommandLine one = parseMainCommandLine({"--refresh", "Bakeries", "--continue"});
    EXPECT_TRUE(one.parsed.error.isEmpty()) << one.parsed.error.toStdString();
    EXPECT_EQ(one.mode, Mode::Batch);
    EXPECT_EQ(one.refreshProject, "Bakeries");
    EXPECT_TRUE(one.continueRun);
    EXPECT_TRUE(one.keywordsFile.isEmpty());
    EXPECT_FALSE(one.skipUnchanged);
    EXPECT_TRUE(parseMainCommandLine({"--refresh", "P", "--skip-unchanged"}).skipUnchanged);
    const MainCommandLine shared = parseMainCommandLine({"--refresh", "/p/Bakeries/", "--workers", "2"});
    EXPECT_EQ(shared.mode, Mode::SharedBatch);
    EXPECT_EQ(shared.workers, 2);
    // Passing over unchanged places goes with a shared refresh too.
    for (const QStringList& sharedSkip : {QStringList{"--refresh", "P", "--skip-unchanged", "--workers", "2"},
                                          QStringList{"--refresh", "P", "--skip-unchanged", "--queue", "sqlite"},
                                          QStringList{"--refresh", "P", "--skip-unchanged", "--proxies", "p.txt"}}) {
        const MainCommandLine line = parseMainCommandLine(sharedSkip);
        EXPECT_TRUE(line.parsed.error.isEmpty()) << joined(sharedSkip) << ": " << line.parsed.error.toStdString();
        EXPECT_TRUE(line.skipUnchanged) << joined(sharedSkip);
    }
    const struct
    {
        QStringList arguments;
        const char* named;
    } cases[] = {
        {{"--refresh", "P", "--batch", "kw"}, "--refresh makes the project's own searches"},
        {{"--refresh", "P", "--area", "1,2,3"}, "it does not go with --area"},
        {{"--refresh", " "}, "--refresh needs a value"},
        {{"--refresh", "P", "--worker", "--project", "/p/"}, "do not go together"},
        {{"--refresh", "P", "--project", "/p/"}, "--project goes with --worker"},
        {{"--batch", "kw", "--skip-unchanged"}, "--skip-unchanged goes with --refresh"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(parseMainCommandLine(c.arguments).parsed.error.contains(QLatin1String(c.named)))
            << joined(c.arguments) << ": \"" << parseMainCommandLine(c.arguments).parsed.error.toStdString() << "\"";
}

TEST(MainCommandLineTest, RefusesBadLinesNamingTheFault)
{
    const struct
    {
        QStringList arguments;
        const char* named; // the error names this
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--batch"}, "--batch needs a value"},
        {{"--batch", "--continue"}, "--batch needs a value"},
        {{"--batch="}, "--batch needs a value"},
        {{"--batch", "kw", "--workers"}, "--workers needs a value"},
        {{"--batch", "kw", "--workers", "0"}, "--workers takes a number of 1 or more, or auto"},
        {{"--batch", "kw", "--workers", "-3"}, "--workers takes a number of 1 or more, or auto"},
        {{"--batch", "kw", "--workers", "automatic"}, "not \"automatic\""},
        {{"--batch", "kw", "--workers", "four"}, "not \"four\""},
        {{"--batch", "kw", "--queue"}, "--queue needs a value"},
        {{"--batch", "kw", "--continue=yes"}, "--continue takes no value"},
        {{"--batch", "kw", "--worker"}, "--batch and --worker"},
        {{"--batch", "kw", "--project", "/p/"}, "--project goes with --worker"},
        {{"--worker"}, "--worker needs --project FOLDER or --queue ADDRESS"},
        {{"--worker", "--project", "/p/", "--continue"}, "--continue goes with --batch"},
        {{"--continue"}, "--continue needs --batch or --worker"},
        {{"--workers", "4"}, "--workers needs --batch or --worker"},
        {{"--queue", "sqlite"}, "--queue needs --batch or --worker"},
        {{"autoinicio", "--batch", "kw"}, "do not go with --batch"},
        {{"--help-me"}, "unknown option --help-me"},
        {{"stray"}, "unexpected argument stray"},
        {{"--batch", "kw", "stray"}, "unexpected argument stray"},
        {{"--proxies", "p.txt"}, "--proxies needs --batch or --worker"},
        {{"--batch", "kw", "--proxies"}, "--proxies needs a value"},
        {{"--check-proxies", "--batch", "kw"}, "--check-proxies goes alone, not with --batch"},
        {{"--check-proxies", "a.txt", "b.txt"}, "unexpected argument b.txt"},
        {{"--verbose"}, "--verbose goes with --batch"},
        {{"--worker", "--project", "/p/", "--verbose"}, "--verbose goes with --batch"},
    };
    for (const auto& c : cases) {
        const MainCommandLine line = parseMainCommandLine(c.arguments);
        EXPECT_TRUE(line.parsed.error.contains(QLatin1String(c.named)))
            << joined(c.arguments) << ": \"" << line.parsed.error.toStdString() << "\"";
        EXPECT_FALSE(line.parsed.error.contains(QLatin1Char('\n'))) << "one line: " << joined(c.arguments);
    }
}

TEST(MainCommandLineTest, VerboseGoesWithABatchRunOfEitherKind)
{
    EXPECT_FALSE(parseMainCommandLine({"--batch", "kw"}).verbose);
    for (const QStringList& arguments :
         {QStringList{"--batch", "kw", "--verbose"}, QStringList{"--batch", "kw", "--workers", "2", "--verbose"}}) {
        const MainCommandLine line = parseMainCommandLine(arguments);
        EXPECT_TRUE(line.parsed.error.isEmpty()) << joined(arguments) << ": " << line.parsed.error.toStdString();
        EXPECT_TRUE(line.verbose) << joined(arguments);
    }
}

TEST(MainCommandLineTest, HelpAndVersionWinOverTheRest)
{
    // The last line is a complete batch command, and -h at its end must still set help.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--batch", "kw", "-h"}}) {
        const MainCommandLine line = parseMainCommandLine(arguments);
        EXPECT_TRUE(line.parsed.help) << joined(arguments);
        EXPECT_TRUE(line.parsed.error.isEmpty()) << joined(arguments);
    }
    EXPECT_TRUE(parseMainCommandLine({"--version"}).parsed.version);
    // Only the start is fixed, because the text may go on with the commit.
    EXPECT_TRUE(versionText("placeharvest").startsWith("placeharvest 2.9p"));
    // Without a commit there is nothing to look for, and a search for an empty text would succeed
    // without proving anything.
    if (!buildCommit().isEmpty()) {
        EXPECT_TRUE(versionText("placeharvest").contains(buildCommit()));
    }
}

// The main program's export button sends this line; scripts add SALIDA. Other keys are
// ignored, and a folder with blanks may arrive split in two.
TEST(ExportToolCommandLineTest, KeepsTheKeyValueLineAndRefusesUnknownOptions)
{
    // Among these are keys in lower case, a key the table does not have, a word without a key, and
    // a quoted folder cut in two at its blank. None of them may raise an error.
    const QStringList accepted[] = {
        {"IDIOMA=spanish", "FUNCION=C", "RUTAPROYECTO=\"/home/u/Projects/my bars/\"", "HORARIOEN1COL=0",
         "OPINIONESEN1FILA=1"},
        {"IDIOMA=english", "FUNCION=G", "RUTAPROYECTO=/p/", "HORARIOEN1COL=1", "OPINIONESEN1FILA=0", "SALIDA=/tmp/x"},
        {"idioma=english", "funcion=J", "OTRA=1"},
        {"english", "FUNCION=X"},
        {"IDIOMA=spanish", "RUTAPROYECTO=\"/home/u/my", "bars/\"", "FUNCION=c"},
    };
    for (const QStringList& arguments : accepted) {
        const ParsedLine line = parse(exportToolSpec(), arguments);
        EXPECT_TRUE(line.error.isEmpty()) << joined(arguments) << ": " << line.error.toStdString();
    }
    // The quotes around the folder stay part of the value; the parser does not strip them.
    const ParsedLine spec = parse(exportToolSpec(), accepted[0]);
    EXPECT_EQ(spec.value("FUNCION"), "C");
    EXPECT_EQ(spec.value("RUTAPROYECTO"), "\"/home/u/Projects/my bars/\"");
    // A word that starts with a dash is still refused, unlike an unknown key or a plain word.
    for (const QStringList& arguments : {QStringList{"--bogus"}, QStringList{"IDIOMA=english", "-x"}}) {
        const ParsedLine line = parse(exportToolSpec(), arguments);
        EXPECT_TRUE(line.error.startsWith("unknown option")) << joined(arguments);
    }
    EXPECT_TRUE(parse(exportToolSpec(), {"IDIOMA=x", "--help"}).help);
}

// The tool reads its parameters in order, each trimmed, up to the first empty one; --help and
// a bad option after it still answer.
TEST(ExportToolCommandLineTest, ReadsParametersInOrderUpToTheFirstEmptyOne)
{
    const ParsedLine line = parse(exportToolSpec(), {" funcion=X ", "OTRA= 1", "spanish", "=C", " ", "FUNCION=C"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.value("FUNCION"), "X");
    const struct
    {
        const char* key;
        const char* value;
        const char* text;
    } read[] = {{"FUNCION", "X", "funcion=X"}, {"OTRA", " 1", "OTRA= 1"}, {"spanish", "", "spanish"}, {"", "C", "=C"}};
    ASSERT_EQ(line.parameters.size(), int(std::size(read)));
    for (int i = 0; i < line.parameters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(line.parameters.at(i).key, read[i].key);
        EXPECT_EQ(line.parameters.at(i).value, read[i].value);
        EXPECT_EQ(line.parameters.at(i).text, read[i].text);
        EXPECT_EQ(line.parameters.at(i).position, i);
    }
    EXPECT_TRUE(parse(exportToolSpec(), {"IDIOMA=x", "", "--help"}).help);
    EXPECT_EQ(parse(exportToolSpec(), {"IDIOMA=x", "", "-x"}).error, "unknown option -x");
}

// A supervisor hands its own line to each worker without --workers, so a worker never
// supervises again; the rest stays as the user typed it, in order.
TEST(MainCommandLineTest, AWorkersLineLosesEveryFormOfWorkers)
{
    const struct
    {
        QStringList arguments;
        QStringList kept;
    } cases[] = {
        {{"--worker", "--queue", "postgresql://u@h/db", "--workers", "4", "--proxies", "p.txt"},
         {"--worker", "--queue", "postgresql://u@h/db", "--proxies", "p.txt"}},
        {{"--workers=4", "--project", "/p/", "--worker"}, {"--project", "/p/", "--worker"}},
        {{"--worker", "--workers", "2", "--project", "/p/", "--workers", "3"}, {"--worker", "--project", "/p/"}},
        {{"--worker", "--project", "/p/"}, {"--worker", "--project", "/p/"}},
    };
    for (const auto& c : cases) {
        const QStringList kept = withoutOption(mainProgramSpec(), c.arguments, "--workers");
        EXPECT_EQ(kept, c.kept) << joined(c.arguments);
        const MainCommandLine worker = parseMainCommandLine(kept);
        EXPECT_EQ(worker.mode, Mode::Worker) << joined(kept);
        EXPECT_FALSE(worker.workersGiven) << joined(kept);
    }
}

TEST(HelperCommandLineTest, TheCrawlerAndTheWatchdog)
{
    // This table is stricter than the export tool's: the unknown key COLOR is an error here, while
    // OTRA is ignored there. Keys match in either case, and value() finds urlbase under its name
    // in capitals.
    EXPECT_TRUE(parse(mailfetchSpec(), {"URLBASE=http://127.0.0.1/", "maxpaginas=3"}).error.isEmpty());
    EXPECT_EQ(parse(mailfetchSpec(), {"urlbase=http://x/"}).value("URLBASE"), "http://x/");
    EXPECT_TRUE(parse(mailfetchSpec(), {"COLOR=red"}).error.contains("unknown parameter COLOR"));
    EXPECT_TRUE(parse(mailfetchSpec(), {"--bogus"}).error.contains("unknown option --bogus"));
    EXPECT_TRUE(parse(mailfetchSpec(), {"--version"}).version);

    // The watchdog accepts an empty line but no plain words.
    EXPECT_TRUE(parse(watchdogSpec(), {}).error.isEmpty());
    EXPECT_TRUE(parse(watchdogSpec(), {"now"}).error.contains("unexpected argument now"));
    EXPECT_TRUE(parse(watchdogSpec(), {"-h"}).help);
}

// --help names every option of the table (and the two every program has).
TEST(UsageTextTest, NamesEveryOption)
{
    // Takes the address of each table, so the spec functions must return references to objects
    // that outlive the loop.
    for (const ProgramSpec* spec : {&mainProgramSpec(), &exportToolSpec(), &mailfetchSpec(), &watchdogSpec()}) {
        const QString usage = usageText(*spec);
        for (const OptionSpec& option : spec->options) {
            // Key and value parameters are listed with their equals sign, other options by the
            // bare name.
            const QString shown = option.kind == ArgumentKind::KeyValue ? option.name + QLatin1Char('=') : option.name;
            // The name must open a line of its own after two blanks, with at most one other
            // spelling and a comma before it, as in "  -h, --help". A mention inside some
            // description does not count. escape() keeps special characters in a name from acting
            // as part of the pattern.
            EXPECT_TRUE(usage.contains(
                QRegularExpression(QStringLiteral("\\n  (\\S+, )?") + QRegularExpression::escape(shown))))
                << spec->program.toStdString() << " " << shown.toStdString();
        }
        // Checked apart from the loop, so they are required even if a table does not list them.
        EXPECT_TRUE(usage.contains("  -h, --help")) << spec->program.toStdString();
        EXPECT_TRUE(usage.contains("  --version")) << spec->program.toStdString();
    }
}
