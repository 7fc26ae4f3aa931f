// Stopping and crashing in the middle of a run: continuing harvests the unfinished place
// again and the project ends with every place exactly once, whether the run is continued in
// batch mode or by the program's own restart ("placeharvest autoinicio", as the watchdog does).
#include "RunData.h"
#include "support/RenderProcesses.h"

#include <gtest/gtest.h>

#include "project/files/WorkbookParts.h"
#include "project/workbook/SheetRowReader.h"
#include "project/workbook/Workbook.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <unistd.h>

using namespace phv::runtest;

namespace {

int placesStored(const QStringList& lines)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.startsWith(QStringLiteral("place: ")) ? 1 : 0;
    return count;
}

// Lets a held page go once the signal has reached the program, so the program meets its
// stop request at the held place and not later.
void releaseAfter(RunHome& home, qint64 pid, int signal)
{
    EXPECT_TRUE(signalTaken(pid, signal));
    home.site().releaseHolds();
    home.site().setSwitch("holdPlace", "");
}

// Stops the run the way Cancel does, while the site holds a place open; it must end as a
// stopped run, not a crash.
BatchResult stopAndFinish(RunHome& home, QProcess& process, const QStringList& lines = {})
{
    ::kill(pid_t(process.processId()), SIGTERM);
    releaseAfter(home, process.processId(), SIGTERM);
    const BatchResult stopped = RunHome::finish(process, lines);
    EXPECT_FALSE(stopped.crashed) << stopped.errors.toStdString();
    EXPECT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString();
    return stopped;
}

// Starts the run of both keywords and returns once the site holds the fifth place open (the
// second page of the first search): four places stored, the fifth open and nothing of it
// read. The caller releases the hold.
std::unique_ptr<QProcess> runIntoTheFifthPlace(RunHome& home, bool ownProcessGroup = false)
{
    home.site().setSwitch("holdPlace", "a5");
    auto process = home.start(false, 0.02, ownProcessGroup);
    EXPECT_TRUE(home.site().waitForHold("a5")) << "the run never opened a5";
    return process;
}

void expectEveryPlaceOnce(const QString& projectFolder)
{
    const auto records = readProject(projectFolder);
    const auto counts = countByName(records);
    EXPECT_EQ(records.size(), 19u);
    EXPECT_EQ(counts.size(), 19u);
    for (const auto& [name, count] : counts)
        EXPECT_EQ(count, 1) << name.toStdString();
    for (size_t row = 0; row < records.size(); ++row)
        EXPECT_EQ(records[row].rowNumber, int(row));
}

QString currentProjectFolder(const RunHome& home)
{
    QFile file(home.path() + QStringLiteral("currentprj.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Kills the batch run while the second search ("tapas" in Sevilla) is on its second page,
// held at its third place (b4 stored, a1 a duplicate, b5 open), and returns the project
// folder the crash left named in currentprj.txt.
QString crashOnTheSecondSearchSecondPage(RunHome& home)
{
    home.site().setSwitch("holdPlace", "b5");
    auto process = home.start(false);
    EXPECT_TRUE(home.site().waitForHold("b5")) << "the run never opened b5";
    process->kill();
    process->waitForFinished(10000);
    home.site().releaseHolds();
    home.site().setSwitch("holdPlace", "");
    return currentProjectFolder(home);
}

// The continued run starts with the search that was cut short and, being on its second page,
// turns the first page without reading it: the first place opened is the last one stored.
void expectContinuedAtTheCutShortSearch(RunHome& home)
{
    const auto state = home.site().state();
    ASSERT_FALSE(state["placesOpened"].empty());
    EXPECT_EQ(state["placesOpened"].front().get<std::string>(), "b4") << "opened: " << state["placesOpened"].dump();
    ASSERT_FALSE(state["searches"].empty());
    const auto& first = state["searches"].front();
    EXPECT_EQ(first.value("q", std::string()), "tapas en Sevilla,Andalucía") << state["searches"].dump();
}

// The part as the version before place ids wrote it: the 24 columns of every row alone.
bool writeAsBefore(const QString& part)
{
    std::vector<QStringList> rows;
    if (!phv::project::readPartRows(part, 0,
                                    [&](int, const QStringList& cells) { return rows.push_back(cells), true; }))
        return false;
    auto book = phv::workbook::Workbook::createForFile(part);
    phv::workbook::Sheet* sheet = book ? book->addSheet(QStringLiteral("sheet1")) : nullptr;
    if (!sheet)
        return false;
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < rows[row].size() && column < phv::place::ColumnCount; ++column)
            if (!rows[row][column].isEmpty())
                sheet->writeStr(row, column, rows[row][column]);
    return book->save(part);
}

QByteArray exportedCsv(const RunHome& home, const QString& projectFolder, const QString& name)
{
    QProcess tool;
    tool.setProgram(QStringLiteral(PHV_DIST_DIR "/phvexport_v2.dat"));
    tool.setArguments({QStringLiteral("IDIOMA=spanish"), QStringLiteral("FUNCION=C"),
                       QStringLiteral("RUTAPROYECTO=") + projectFolder, QStringLiteral("HORARIOEN1COL=1"),
                       QStringLiteral("OPINIONESEN1FILA=1"), QStringLiteral("SALIDA=") + home.path() + name});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLACEHARVEST_HOME"), home.path());
    tool.setProcessEnvironment(environment);
    tool.start();
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 1) << tool.readAllStandardOutput().toStdString();
    QFile file(home.path() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A run stopped by the version before place ids (its part has the 24 columns alone) continues
// in this one: the places stored before keep no id, the new ones get theirs in the same part,
// and the export without the id columns shows the earlier rows byte for byte as before.
TEST(Resume, AProjectStoredBeforePlaceIdsContinuesAndExportsAsBefore)
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(lifecycleData(), config, {QStringLiteral("panaderias")});
    ASSERT_TRUE(home.ok());
    home.site().setSwitch("holdPlace", "l05");
    auto process = home.start(false);
    ASSERT_TRUE(home.site().waitForHold("l05")) << "the run never opened l05";
    const BatchResult stopped = stopAndFinish(home, *process);
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString part = phv::project::partPath(folder, 1);
    ASSERT_TRUE(writeAsBefore(part));
    const std::vector<PlaceRecord> before = readProject(folder);
    ASSERT_EQ(before.size(), 4u);
    const QByteArray exportedBefore = exportedCsv(home, folder, QStringLiteral("before.csv"));
    ASSERT_FALSE(exportedBefore.isEmpty());

    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    const std::vector<PlaceRecord> records = readProject(folder);
    ASSERT_EQ(records.size(), home.site().data().places().size());
    std::vector<PlaceRecord> harvestedNow;
    for (size_t row = 0; row < records.size(); ++row) {
        if (row < before.size()) {
            EXPECT_EQ(records[row].name, before[row].name);
            EXPECT_TRUE(records[row].placeId.isEmpty()) << records[row].placeId.toStdString();
            EXPECT_TRUE(records[row].businessStatus.isEmpty()) << records[row].businessStatus.toStdString();
        } else {
            harvestedNow.push_back(records[row]);
        }
    }
    EXPECT_EQ(identityMismatches(harvestedNow, home.site().data()), QStringList());
    EXPECT_TRUE(exportedCsv(home, folder, QStringLiteral("after.csv")).startsWith(exportedBefore));
}

TEST(Resume, StopInTheMiddleOfAPlaceThenContinueHarvestsThatPlaceAgain)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = runIntoTheFifthPlace(home);
    ASSERT_FALSE(HasFailure());
    const std::string inProgress = "a5";
    const BatchResult stopped = stopAndFinish(home, *process);
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    const int storedBefore = placesStored(stopped.lines);
    EXPECT_EQ(storedBefore, 4) << stopped.lines.join('\n').toStdString();
    EXPECT_EQ(readProject(folder).size(), size_t(storedBefore));

    home.site().resetState();
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    // The continued run starts at the same search and opens the unfinished place again.
    const QStringList searches = continued.linesStartingWith(QStringLiteral("search: "));
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_EQ(searches.first(), stopped.linesStartingWith(QStringLiteral("search: ")).last());
    bool seen = false;
    const auto state = home.site().state();
    for (const auto& id : state["placesOpened"])
        seen = seen || id.get<std::string>() == inProgress;
    EXPECT_TRUE(seen) << inProgress << "\nstopped run:\n"
                      << stopped.lines.join('\n').toStdString() << "\ncontinued run:\n"
                      << continued.lines.join('\n').toStdString() << "\nopened: " << state["placesOpened"].dump();
    EXPECT_EQ(storedBefore + placesStored(continued.lines), 19);
    expectEveryPlaceOnce(folder);
}

// Stopped while the second keyword's first search is at its first place (held open by the
// site in that search only): the saved position must name that search at page 1, place 1, so
// that continuing reads all of it.
TEST(Resume, StopWhileTheNextSearchBeginsThenContinueSkipsNothingOfIt)
{
    nlohmann::json data = twoByTwoData();
    ASSERT_EQ(data["searches"][2]["keyword"], "vinos");
    ASSERT_EQ(data["searches"][2]["near"], "madrid");
    data["searches"][2]["switches"] = {{"holdPlace", "a2"}};
    RunHome home(data, fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = home.start(false);
    ASSERT_TRUE(home.site().waitForHold("a2")) << "the run never opened a2 in its search for vinos";
    const BatchResult stopped = stopAndFinish(home, *process);
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(placesStored(stopped.lines), 11) << stopped.lines.join('\n').toStdString();

    home.site().resetState();
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    const QStringList searches = continued.linesStartingWith(QStringLiteral("search: "));
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_EQ(searches.first(), QStringLiteral("search: vinos -> Madrid,Comunidad de Madrid"));
    // The first place of the search's first page is read (a duplicate, so not stored again).
    const auto state = home.site().state();
    ASSERT_FALSE(state["placesOpened"].empty());
    EXPECT_EQ(state["placesOpened"].front().get<std::string>(), "a2") << state["placesOpened"].dump();
    expectEveryPlaceOnce(folder);
}

// A run killed while the second search is on its second page; the site's record is then
// cleared, so that it shows only what the continued run does.
class ResumeAfterCrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.ok());
        folder = crashOnTheSecondSearchSecondPage(home);
        ASSERT_FALSE(folder.isEmpty()) << "the crash leaves the current project named";
        EXPECT_GE(readProject(folder).size(), 9u);
        home.site().resetState();
    }

    RunHome home{twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")}};
    QString folder;
};

TEST_F(ResumeAfterCrash, BatchContinuesAtTheSameKeywordLocalityPageAndPlace)
{
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    const QStringList searches = continued.linesStartingWith(QStringLiteral("search: "));
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_TRUE(searches.first().startsWith(QStringLiteral("search: tapas -> Sevilla")))
        << searches.first().toStdString();
    expectContinuedAtTheCutShortSearch(home);
    expectEveryPlaceOnce(folder);
}

// After a crash the watchdog starts "placeharvest autoinicio": the program comes up with its
// windows, reopens the current project without asking and continues the run by itself.
TEST_F(ResumeAfterCrash, AutostartContinuesTheRunThroughTheProgramStartUp)
{
    auto program = home.startProgram({QStringLiteral("autoinicio")});
    QString errors;
    QElapsedTimer timer;
    timer.start();
    // The end of the run is its final message box ("End of Process"), answered without a window.
    while (!errors.contains(QStringLiteral("End of Process")) && timer.elapsed() < 240000 &&
           program->state() == QProcess::Running) {
        program->waitForReadyRead(200);
        errors += QString::fromUtf8(program->readAllStandardError());
    }
    ASSERT_TRUE(errors.contains(QStringLiteral("End of Process")))
        << "state " << int(program->state()) << ", standard error:\n"
        << errors.toStdString() << "\ntrace:\n"
        << home.traceText().toStdString();
    // The restarted copy never asks whether to continue: that question is for manual starts.
    EXPECT_EQ(errors.count(QStringLiteral("[message]")), 1) << errors.toStdString();
    expectContinuedAtTheCutShortSearch(home);
    expectEveryPlaceOnce(folder);

    // It stays up after the run, like after any run, and ends in order on SIGTERM.
    ::kill(pid_t(program->processId()), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(60000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    expectEveryPlaceOnce(folder);
}

// A dying browser: the page's render process ends in the middle of a place.

// Killed by itself (a crash): the run opens a new browser, harvests the place again and
// finishes, every place once, instead of waiting out every page script.
TEST(BrowserDeath, ARenderProcessKilledInThePlaceRestartsTheBrowserAndTheRunGoesOn)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = runIntoTheFifthPlace(home);
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(phv::testing::signalRenderProcesses(process->processId(), SIGKILL), 0);
    home.site().releaseHolds(); // answered to a page that is gone; a5 holds only once
    const BatchResult result = RunHome::finish(*process, {}, 180000);
    ASSERT_FALSE(result.crashed) << result.lines.join('\n').toStdString() << result.errors.toStdString()
                                 << home.traceText().right(6000).toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString();
    EXPECT_TRUE(home.traceText().contains(QStringLiteral("navegador nuevo")));
    expectEveryPlaceOnce(result.projectFolder());
}

// Ctrl-C in a terminal and most service managers signal the whole process group, the
// browser's helper processes included: the run still ends in order within 30 s (exit 3),
// and continuing it completes the project.
TEST(BrowserDeath, ASigtermToTheProcessGroupEndsTheRunInOrderAndItContinues)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = runIntoTheFifthPlace(home, true);
    ASSERT_FALSE(HasFailure());
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(::kill(-pid_t(process->processId()), SIGTERM), 0);
    releaseAfter(home, process->processId(), SIGTERM);
    const BatchResult stopped = RunHome::finish(*process, {}, 60000);
    EXPECT_LT(timer.elapsed(), 30000);
    ASSERT_FALSE(stopped.crashed) << stopped.errors.toStdString();
    EXPECT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString();
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(readProject(folder).size(), size_t(placesStored(stopped.lines)));

    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    EXPECT_EQ(placesStored(stopped.lines) + placesStored(continued.lines), 19);
    expectEveryPlaceOnce(folder);
}

// A finished run continued with a keyword file that gained a keyword: the searches made
// before are not made again, the new keyword's are, and its places join the same project.
TEST(Resume, ContinuingAFinishedRunWithANewKeywordSearchesOnlyTheNewKeyword)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    const BatchResult first = home.run(false);
    ASSERT_EQ(first.exitCode, 0) << first.lines.join('\n').toStdString() << first.errors.toStdString();
    const QString folder = first.projectFolder();
    ASSERT_FALSE(folder.isEmpty());

    home.writeKeywords({QStringLiteral("tapas"), QStringLiteral("vinos")});
    home.site().resetState();
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.projectFolder(), folder);
    EXPECT_EQ(continued.linesStartingWith(QStringLiteral("search: ")).join('\n').toStdString(),
              "search: vinos -> Madrid,Comunidad de Madrid\nsearch: vinos -> Sevilla,Andalucía");
    // A progress line after each search: the run's total is the new keyword's two searches.
    const QStringList progress = continued.linesStartingWith(QStringLiteral("progress: "));
    ASSERT_EQ(progress.size(), 2) << continued.lines.join('\n').toStdString();
    EXPECT_TRUE(progress.at(0).startsWith(QStringLiteral("progress: search 1 of 2, about ")))
        << progress.at(0).toStdString();
    EXPECT_TRUE(progress.at(0).endsWith(QStringLiteral(" min left"))) << progress.at(0).toStdString();
    EXPECT_EQ(progress.at(1), QStringLiteral("progress: search 2 of 2"));
    const auto state = home.site().state();
    QStringList asked;
    for (const auto& search : state["searches"])
        asked << QString::fromStdString(search.value("q", std::string()));
    EXPECT_EQ(asked.filter(QStringLiteral("tapas")), QStringList()) << asked.join('\n').toStdString();
    expectEveryPlaceOnce(folder);
}
