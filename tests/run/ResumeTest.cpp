// Stopping and crashing in the middle of a run: continuing harvests the unfinished place
// again and the project ends with every place exactly once.
#include "RunData.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>

using namespace phv::runtest;

namespace {

// Counts the places a run has reported as stored. It serves both as the condition to wait for
// while the run goes on and for adding up the two halves of a run.
int placesStored(const QStringList& lines)
{
    int count = 0;
    for (const QString& line : lines)
        count += line.startsWith(QStringLiteral("place: ")) ? 1 : 0;
    return count;
}

// Openings the site has seen since its last resetState(), duplicates included, so this can be
// higher than placesStored().
size_t opened(RunHome& home)
{
    return home.site().state()["placesOpened"].size();
}

// 19 rows with 19 different names and no count above 1 rule out both lost and repeated places. The
// row numbers must also run on from 0 without a gap or a repeat where the continued run took over.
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

// Finds the project after a crash, when the output cannot be relied on to name it. An unreadable
// file gives an empty text, which the caller asserts against.
QString currentProjectFolder(const RunHome& home)
{
    QFile file(home.path() + QStringLiteral("currentprj.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

TEST(Resume, StopInTheMiddleOfAPlaceThenContinueHarvestsThatPlaceAgain)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = home.start(false);
    QStringList lines;
    // Four places stored (the second page of the first search), then the fifth is opened.
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& l) { return placesStored(l) >= 4; }));
    // The output tells what is stored and the site tells what is opened. With four stored and a
    // fifth opened, the signal arrives while a place is still unfinished.
    ASSERT_TRUE(waitFor([&] { return opened(home) >= 5; }, 60000));
    const std::string inProgress = home.site().state()["placesOpened"].back().get<std::string>();
    ::kill(pid_t(process->processId()), SIGTERM);
    // The lines read so far are handed over, so that the result covers the whole output and the
    // counts below include the first four places.
    const BatchResult stopped = RunHome::finish(*process, lines);
    ASSERT_FALSE(stopped.crashed) << stopped.errors.toStdString();
    // A stopped run ends in order but with its own exit code, 3, where a completed run gives 0.
    EXPECT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString();
    const QString folder = stopped.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    const int storedBefore = placesStored(stopped.lines);
    // The workbook must hold just the places that were reported, so the unfinished one has left no
    // row behind.
    EXPECT_EQ(readProject(folder).size(), size_t(storedBefore));

    // Clears the list of openings, so that what is found in it later can only come from the
    // continued run.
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
    // Looks through all openings, because the unfinished place need not be the first one the
    // continued run opens.
    for (const auto& id : state["placesOpened"])
        seen = seen || id.get<std::string>() == inProgress;
    EXPECT_TRUE(seen) << inProgress << "\nstopped run:\n"
                      << stopped.lines.join('\n').toStdString() << "\ncontinued run:\n"
                      << continued.lines.join('\n').toStdString() << "\nopened: " << state["placesOpened"].dump();
    // The two runs share the work without overlap: 4 places stored before the stop would leave 15
    // for the continued run.
    EXPECT_EQ(storedBefore + placesStored(continued.lines), 19);
    expectEveryPlaceOnce(folder);
}

TEST(Resume, CrashContinuesAtTheSameKeywordLocalityPageAndPlace)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    auto process = home.start(false);
    QStringList lines;
    // Killed while the second search is on its second page.
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& l) { return placesStored(l) >= 9; }));
    ASSERT_TRUE(waitFor([&] { return opened(home) >= 11; }, 60000));
    // On Unix kill() sends SIGKILL, which the program cannot catch, so nothing is tidied up or
    // written at the end. Waiting for the process makes sure its files no longer change when they
    // are read.
    process->kill();
    process->waitForFinished(10000);
    const QString folder = currentProjectFolder(home);
    ASSERT_FALSE(folder.isEmpty()) << "the crash leaves the current project named";
    const size_t storedBefore = readProject(folder).size();
    // At least 9, not exactly: the run may store another place between the last line read and the
    // kill.
    EXPECT_GE(storedBefore, 9u);

    home.site().resetState();
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    const QStringList searches = continued.linesStartingWith(QStringLiteral("search: "));
    ASSERT_FALSE(searches.isEmpty());
    // The keyword's first search was finished before the crash, so the continued run must begin
    // with the second.
    EXPECT_TRUE(searches.first().startsWith(QStringLiteral("search: tapas -> Sevilla")))
        << searches.first().toStdString();
    // It resumes on page 2 of that search: page 1 is turned, not read again.
    const auto state = home.site().state();
    ASSERT_FALSE(state["placesOpened"].empty());
    const std::string firstOpened = state["placesOpened"].front().get<std::string>();
    EXPECT_EQ(firstOpened, "b4"); // the last stored place of the page, opened again as a duplicate
    expectEveryPlaceOnce(folder);
}
