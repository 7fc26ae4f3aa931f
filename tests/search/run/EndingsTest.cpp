// How a batch run ends, as a person reads it: one end state per run in its last lines, its exit
// code and its trace, and "now you can export" only after a run that finished.

#include "RunData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>

using namespace phv::runtest;
using nlohmann::json;

namespace {

STRconfig quickOptions()
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    return config;
}

void writeEndpoints(RunHome& home, const std::string& text)
{
    QFile file(home.path() + QStringLiteral("endpoints.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(text));
}

// The program's map site (and consent host) on a port nothing listens on.
void closeSite(RunHome& home)
{
    QString text = QString::fromStdString(home.site().endpointsJson());
    text.replace(QStringLiteral(":%1").arg(home.site().port()), QStringLiteral(":%1").arg(closedLoopbackPort()));
    writeEndpoints(home, text.toStdString());
}

// SIGINT while the site holds the fifth place open, as Ctrl-C in a terminal does.
BatchResult interrupt(RunHome& home)
{
    home.site().setSwitch("holdPlace", "a5");
    auto process = home.start(false);
    EXPECT_TRUE(home.site().waitForHold("a5")) << "the run never opened a5";
    ::kill(pid_t(process->processId()), SIGINT);
    EXPECT_TRUE(signalTaken(process->processId(), SIGINT));
    home.site().releaseHolds();
    home.site().setSwitch("holdPlace", "");
    return RunHome::finish(*process, {});
}

} // namespace

TEST(RunEndings, EachEndStateHasItsLastLinesExitCodeAndTraceLine)
{
    const struct
    {
        const char* name;
        json switches;
        std::function<BatchResult(RunHome&)> run;
        int exitCode;
        const char* endLine; // "run: " + this, also in the trace
        const char* nextStep;
    } cases[] = {
        {"finished", json::object(), [](RunHome& home) { return home.run(false); }, 0, "finished",
         "run: now you can export the data: "},
        {"SIGINT", json::object(), interrupt, 3, "stopped by a signal", " --continue goes on where it stopped"},
        {"no site", json::object(),
         [](RunHome& home) {
             closeSite(home);
             return home.run(false);
         },
         6, "failed: the map site cannot be reached (", " --continue makes the search again"},
        {"set aside",
         {{"blankPages", 3}},
         [](RunHome& home) { return home.run(false); },
         4,
         "failed: 1 searches set aside, their result page was not recognised",
         " --continue makes them again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunHome home(twoByTwoData(), quickOptions(), {QStringLiteral("tapas")}, c.switches);
        ASSERT_TRUE(home.ok());
        const BatchResult result = c.run(home);
        const QString output = result.lines.join('\n') + QLatin1Char('\n') + result.errors;
        ASSERT_FALSE(result.crashed) << output.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << output.toStdString();
        ASSERT_TRUE(!result.lines.isEmpty() && result.lines.last().startsWith(QStringLiteral("project: ")))
            << output.toStdString();

        const QStringList end = result.linesStartingWith(QStringLiteral("run: "));
        ASSERT_EQ(end.size(), 2) << output.toStdString();
        EXPECT_TRUE(end.at(0).startsWith(QStringLiteral("run: ") + QLatin1String(c.endLine))) << output.toStdString();
        EXPECT_TRUE(end.at(1).contains(QLatin1String(c.nextStep))) << output.toStdString();
        // The two lines come last, before the project's folder.
        EXPECT_EQ(result.lines.mid(result.lines.size() - 3, 2), end) << output.toStdString();
        // Only a finished run offers the export, and with the command that makes it.
        const bool finished = result.exitCode == 0;
        EXPECT_EQ(output.contains(QStringLiteral("export")), finished) << output.toStdString();
        if (finished)
            EXPECT_TRUE(end.at(1).contains(QStringLiteral("phvexport_v2.dat ")) &&
                        end.at(1).contains(QStringLiteral("IDIOMA=")) &&
                        end.at(1).contains(QStringLiteral("FUNCION=X RUTAPROYECTO=") + result.projectFolder()) &&
                        end.at(1).contains(QStringLiteral("SALIDA=")))
                << end.at(1).toStdString();
        else
            EXPECT_TRUE(end.at(1).contains(QStringLiteral("placeharvest --batch ") + home.keywordsFile()))
                << end.at(1).toStdString();
        EXPECT_TRUE(home.traceText().contains(QStringLiteral("FIN DE LA EJECUCIÓN: ") + QLatin1String(c.endLine)));
        // The figures and Qt's own lines stay in the trace.
        EXPECT_TRUE(result.linesStartingWith(QStringLiteral("waits: ")).isEmpty()) << output.toStdString();
        EXPECT_TRUE(home.traceText().contains(QStringLiteral("waits: "))) << output.toStdString();
        EXPECT_FALSE(result.errors.contains(QStringLiteral("QT "))) << result.errors.toStdString();
    }
}

// A site that cannot be reached is not a page nobody recognises, and a continued run makes the
// search it failed at once the site answers.
TEST(RunEndings, AnUnreachableSiteEndsTheRunAtItsSearchWhichContinueMakes)
{
    RunHome home(twoByTwoData(), quickOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    closeSite(home);
    const BatchResult failed = home.run(false);
    ASSERT_EQ(failed.exitCode, 6) << failed.lines.join('\n').toStdString() << failed.errors.toStdString();
    EXPECT_TRUE(failed.linesStartingWith(QStringLiteral("unrecognised: ")).isEmpty());
    EXPECT_TRUE(failed.linesStartingWith(QStringLiteral("set aside: ")).isEmpty());
    // One search tried, none after it.
    EXPECT_EQ(failed.linesStartingWith(QStringLiteral("search: ")).size(), 1) << failed.lines.join('\n').toStdString();

    writeEndpoints(home, home.site().endpointsJson());
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.linesStartingWith(QStringLiteral("search: ")).size(), 2);
    EXPECT_EQ(continued.projectFolder(), failed.projectFolder());
    EXPECT_EQ(readProject(continued.projectFolder()).size(), 11u);
}

// What a person gets wrong first: the keyword file's name, an over-long keyword.
TEST(RunEndings, AMissingOrUnreadableKeywordFileIsNamedAsSuch)
{
    RunHome home(twoByTwoData(), quickOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    const struct
    {
        const char* name;
        std::function<QString()> file;
        const char* says;
    } cases[] = {
        {"missing", [&] { return home.path() + QStringLiteral("nothing.txt"); }, " does not exist"},
        {"a folder",
         [&] {
             QDir(home.path()).mkpath(QStringLiteral("words"));
             return home.path() + QStringLiteral("words");
         },
         " is a folder"},
        {"blank",
         [&] {
             const QString path = home.path() + QStringLiteral("blank.txt");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("\n  \n");
             return path;
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.file();
        auto process = home.startProgram({QStringLiteral("--batch"), file});
        const BatchResult result = RunHome::finish(*process, {}, 60000);
        EXPECT_EQ(result.exitCode, 2);
        const QString expected =
            *c.says ? QStringLiteral("placeharvest --batch: the keyword file ") + file + QLatin1String(c.says)
                    : QStringLiteral("placeharvest --batch: no keywords in ") + file;
        EXPECT_TRUE(result.errors.contains(expected)) << result.errors.toStdString();
    }
}

// A keyword too long for a search address is warned about, and the run still goes.
TEST(RunEndings, AKeywordOverAThousandCharactersIsWarnedAbout)
{
    const QString longKeyword(1001, QLatin1Char('k'));
    RunHome home(twoByTwoData(), quickOptions(),
                 {QStringLiteral("tapas"), longKeyword, QString(1000, QLatin1Char('k'))});
    ASSERT_TRUE(home.ok());
    closeSite(home); // the run ends at its first search: only the warning matters here
    const BatchResult result = home.run(false);
    EXPECT_EQ(result.exitCode, 6) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count(QStringLiteral("characters, over 1,000")), 1) << result.errors.toStdString();
    EXPECT_TRUE(
        result.errors.contains(QStringLiteral("placeharvest --batch: keyword 2 has 1001 characters, over 1,000")))
        << result.errors.toStdString();
}

// --verbose prints the run's figures, which the trace always keeps, before the end's lines.
TEST(RunEndings, VerbosePrintsTheFiguresBeforeTheEnd)
{
    RunHome home(twoByTwoData(), quickOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    closeSite(home); // a short run: only its end matters here
    auto process = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--verbose")});
    const BatchResult result = RunHome::finish(*process, {}, 60000);
    const std::string output = result.lines.join('\n').toStdString();
    ASSERT_EQ(result.exitCode, 6) << output << result.errors.toStdString();
    ASSERT_GE(result.lines.size(), 5) << output;
    const QStringList last = result.lines.mid(result.lines.size() - 5);
    EXPECT_TRUE(last.at(0).startsWith(QStringLiteral("waits: "))) << output;
    EXPECT_TRUE(last.at(1).startsWith(QStringLiteral("costs: "))) << output;
    EXPECT_TRUE(last.at(2).startsWith(QStringLiteral("run: failed: "))) << output;
}
