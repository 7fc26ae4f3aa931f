// The site's block answers and pages no one recognises, in a whole batch run against the local
// map site: a blocked search is waited out and made again, nothing is counted for it; a page
// nobody recognises sets its search aside, the run goes on and a continued run makes it again.
#include "RunData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <csignal>
#include <unistd.h>

using namespace phv::runtest;
using nlohmann::json;

namespace {

const QString MadridSearch = QStringLiteral("tapas -> Madrid,Comunidad de Madrid");

STRconfig withoutReviews()
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    return config;
}

void expectEachOnce(const QString& projectFolder, size_t expected)
{
    const auto records = readProject(projectFolder);
    EXPECT_EQ(records.size(), expected);
    for (const auto& [name, count] : countByName(records))
        EXPECT_EQ(count, 1) << name.toStdString();
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList pageCopies(const QString& home)
{
    QStringList found;
    QDirIterator it(home + QStringLiteral("LOGS"), {QStringLiteral("*_unrecognised_*.html")}, QDir::Files);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

TEST(Blocks, EachBlockAnswerIsWaitedOutAndTheSameSearchMadeAgain)
{
    const struct
    {
        const char* answer;
        const char* shown;
    } cases[] = {
        {"429", "HTTP 429, too many requests"},
        {"redirect", "redirect to the robot check"},
        {"captcha", "robot check page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")},
                     {{"blockSearches", 2}, {"blockAnswer", c.answer}});
        ASSERT_TRUE(home.ok());
        const BatchResult result = home.run(false, 240000, 0.01);
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        const QString output = result.lines.join('\n');

        const QStringList blocked = result.linesStartingWith(QStringLiteral("blocked: "));
        ASSERT_EQ(blocked.size(), 2) << output.toStdString();
        for (const QString& line : blocked)
            EXPECT_TRUE(line.startsWith(QStringLiteral("blocked: the site is refusing this address (") +
                                        QLatin1String(c.shown) + QStringLiteral(") for '") + MadridSearch +
                                        QStringLiteral("'; next try at ")))
                << line.toStdString();
        // Two blocked tries and the one that got results, then the next locality.
        EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: ") + MadridSearch).size(), 3)
            << output.toStdString();
        EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: tapas -> Sevilla")).size(), 1);

        const json state = home.site().state();
        EXPECT_EQ(state["counts"].value("blockedSearch", 0), 2);
        if (QLatin1String(c.answer) == QLatin1String("redirect")) {
            EXPECT_EQ(state["counts"].value("robotCheckShown", 0), 2);
        }
        expectEachOnce(result.projectFolder(), 11);
        // The pictures are not downloaded, their addresses are still read.
        for (const PlaceRecord& record : readProject(result.projectFolder()))
            EXPECT_TRUE(record.mainImageUrl.contains(QStringLiteral("/images/"))) << record.name.toStdString();
        const QString trace = home.traceText();
        EXPECT_EQ(trace.count(QStringLiteral("the search is not counted")), 2);
        EXPECT_FALSE(trace.contains(QStringLiteral("PÁGINA NO RECONOCIDA")));
    }
}

// The site starts refusing in the middle of a search: on the turn to the second page, or when a
// place opens. The search is waited out and goes on from the refused page or place: every place
// is stored once and the counters read as in a run the site never refused.
TEST(Blocks, ABlockInTheMiddleOfASearchIsWaitedOutAndTheSearchGoesOnWhereItWasRefused)
{
    const struct
    {
        const char* name;
        json switches;
        const char* shown;
        int blockAnswers; // the refused page and the refused searches after it
        int perLocality;  // the locality limit, 0 for none
    } cases[] = {
        {"page turn, 429", {{"blockOnPage", 2}, {"blockAnswer", "429"}}, "HTTP 429, too many requests", 1, 0},
        {"page turn, robot check",
         {{"blockOnPage", 2}, {"blockAnswer", "captcha"}, {"midSearchBlocks", 2}},
         "robot check page",
         2,
         0},
        {"fifth place, 429",
         {{"blockAfterPlaces", 4}, {"blockAnswer", "429"}, {"midSearchBlocks", 2}},
         "HTTP 429, too many requests",
         2,
         0},
        // The places stored before the block still count against the limit.
        {"third place, robot check, limit 4",
         {{"blockAfterPlaces", 2}, {"blockAnswer", "captcha"}},
         "robot check page",
         1,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STRconfig config = withoutReviews();
        config.LimiteFichasXLocalidad = c.perLocality;
        RunHome home(twoByTwoData(), config, {QStringLiteral("tapas")}, c.switches);
        ASSERT_TRUE(home.ok());
        const BatchResult result = home.run(false, 240000, 0.01);
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        const QString output = result.lines.join('\n');

        const json counts = home.site().state()["counts"];
        EXPECT_EQ(counts.value("midSearchBlock", 0), 1) << counts.dump();
        EXPECT_EQ(counts.value("blockedSearch", 0), c.blockAnswers - 1) << counts.dump();
        const QStringList blocked = result.linesStartingWith(QStringLiteral("blocked: "));
        ASSERT_EQ(blocked.size(), c.blockAnswers) << output.toStdString();
        for (const QString& line : blocked)
            EXPECT_TRUE(line.startsWith(QStringLiteral("blocked: the site is refusing this address (") +
                                        QLatin1String(c.shown) + QStringLiteral(") for '") + MadridSearch +
                                        QStringLiteral("'; next try at ")))
                << line.toStdString();
        EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: ") + MadridSearch).size(), c.blockAnswers + 1)
            << output.toStdString();
        EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: tapas -> Sevilla")).size(), 1);
        EXPECT_TRUE(result.linesStartingWith(QStringLiteral("restart: ")).isEmpty()) << output.toStdString();

        // Read and stored as without the block: the refused place is neither, the places
        // before it are not read again, the duplicate in Sevilla is read and not stored.
        QStringList expected;
        const int perSearch = c.perLocality > 0 ? c.perLocality : 6;
        for (int n = 1; n <= perSearch; ++n)
            expected << QStringLiteral("place: read %1, stored %1: Taberna Madrid %1").arg(n);
        for (int n = 1; n <= std::min(perSearch, 4); ++n)
            expected << QStringLiteral("place: read %1, stored %1: Bodega Sevilla %2").arg(perSearch + n).arg(n);
        if (perSearch > 4)
            expected << QStringLiteral("place: read %1, stored %2: Bodega Sevilla 5").arg(perSearch + 6).arg(perSearch + 5);
        EXPECT_EQ(result.linesStartingWith(QStringLiteral("place: ")).join('\n').toStdString(),
                  expected.join('\n').toStdString());
        expectEachOnce(result.projectFolder(), size_t(expected.size()));

        const QString trace = home.traceText();
        EXPECT_EQ(trace.count(QStringLiteral("the search is not counted")), c.blockAnswers);
        EXPECT_FALSE(trace.contains(QStringLiteral("PÁGINA NO RECONOCIDA")));
    }
}

// A worker's job meets the block on its fifth place: the worker waits it out and its search goes
// on from that place, so the queue holds each place once and the job is counted done once.
TEST(Blocks, ASharedRunJobGoesOnAfterABlockInTheMiddleOfItsSearch)
{
    RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")},
                 {{"blockAfterPlaces", 4}, {"blockAnswer", "redirect"}, {"midSearchBlocks", 2}});
    ASSERT_TRUE(home.ok());
    auto process = home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                      QStringLiteral("1"), QStringLiteral("--queue"), QStringLiteral("sqlite")},
                                     0.01);
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const QString output = result.lines.join('\n');
    const QStringList blocked = result.linesStartingWith(QStringLiteral("worker 1: blocked: "));
    ASSERT_EQ(blocked.size(), 2) << output.toStdString();
    for (const QString& line : blocked)
        EXPECT_TRUE(line.startsWith(QStringLiteral("worker 1: blocked: the site is refusing this address (redirect to "
                                                   "the robot check) for '") +
                                    MadridSearch + QStringLiteral("'; next try at ")))
            << line.toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("worker 1: job 0 done: 6 places")).size(), 1) << output.toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("worker 1: job 1 done: 5 places")).size(), 1) << output.toStdString();
    EXPECT_TRUE(result.linesStartingWith(QStringLiteral("run: given up: ")).isEmpty()) << output.toStdString();
    const json counts = home.site().state()["counts"];
    EXPECT_EQ(counts.value("midSearchBlock", 0), 1) << counts.dump();
    EXPECT_EQ(counts.value("blockedSearch", 0), 1) << counts.dump();
    expectEachOnce(result.projectFolder(), 11);
}

// Stop during the pause ends the run as stopped; the continued run starts with the search the
// site refused, from the place it refused when that was in the middle of the search.
TEST(Blocks, StopDuringTheBackOffThenContinueMakesTheSameSearch)
{
    const struct
    {
        const char* name;
        json switches;
        const char* lift; // the switch whose 0 lets the site answer again
        double waitScale; // pauses of several seconds: the run is in its pause when the signal comes
        int storedBefore;
    } cases[] = {
        {"first page", {{"blockSearches", -1}, {"blockAnswer", "captcha"}}, "blockSearches", 0.5, 0},
        {"fifth place",
         {{"blockAfterPlaces", 4}, {"blockAnswer", "captcha"}, {"midSearchBlocks", -1}},
         "midSearchBlocks",
         0.1,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas"), QStringLiteral("vinos")},
                     c.switches);
        ASSERT_TRUE(home.ok());
        auto process = home.start(false, c.waitScale);
        QStringList lines;
        ASSERT_TRUE(RunHome::readUntil(
            *process, lines, [](const QStringList& l) { return !l.filter(QStringLiteral("blocked: ")).isEmpty(); }));
        ::kill(pid_t(process->processId()), SIGTERM);
        const BatchResult stopped = RunHome::finish(*process, lines, 60000);
        ASSERT_FALSE(stopped.crashed) << stopped.errors.toStdString();
        EXPECT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString();
        EXPECT_EQ(stopped.linesStartingWith(QStringLiteral("blocked: ")).size(), 1);
        EXPECT_EQ(stopped.linesStartingWith(QStringLiteral("place: ")).size(), c.storedBefore);
        const QString folder = stopped.projectFolder();
        ASSERT_FALSE(folder.isEmpty());

        home.site().setSwitch(c.lift, 0);
        const BatchResult continued = home.run(true);
        ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
        const QStringList searches = continued.linesStartingWith(QStringLiteral("search: "));
        ASSERT_FALSE(searches.isEmpty());
        EXPECT_EQ(searches.first(), QStringLiteral("search: ") + MadridSearch);
        const QStringList places = continued.linesStartingWith(QStringLiteral("place: "));
        ASSERT_FALSE(places.isEmpty());
        EXPECT_TRUE(places.first().endsWith(QStringLiteral(": Taberna Madrid %1").arg(c.storedBefore + 1)))
            << places.first().toStdString();
        EXPECT_EQ(continued.projectFolder(), folder);
        expectEachOnce(folder, 19);
    }
}

TEST(Blocks, AnUnrecognisedPageSetsItsSearchAsideUntilAContinuedRunFindsItNormal)
{
    RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")}, {{"blankPages", 3}});
    ASSERT_TRUE(home.ok());
    const BatchResult first = home.run(false);
    ASSERT_FALSE(first.crashed) << first.errors.toStdString();
    EXPECT_EQ(first.exitCode, 4) << first.lines.join('\n').toStdString() << first.errors.toStdString();
    const QString output = first.lines.join('\n');
    EXPECT_EQ(home.site().state()["counts"].value("blankPage", 0), 3);

    const QStringList unrecognised = first.linesStartingWith(QStringLiteral("unrecognised: "));
    ASSERT_EQ(unrecognised.size(), 1) << output.toStdString();
    EXPECT_TRUE(unrecognised.first().contains(QStringLiteral("'") + MadridSearch + QStringLiteral("'")));
    EXPECT_TRUE(unrecognised.first().contains(QString::fromStdString(home.site().origin()) + QStringLiteral("/maps?")));
    EXPECT_TRUE(unrecognised.first().contains(QStringLiteral("title \"Fixture Maps\"")));
    EXPECT_EQ(first.linesStartingWith(QStringLiteral("set aside: ")),
              QStringList{QStringLiteral("set aside: ") + MadridSearch});
    // The run went on with the next search.
    EXPECT_EQ(first.linesStartingWith(QStringLiteral("search: tapas -> Sevilla")).size(), 1);
    const QString folder = first.projectFolder();
    expectEachOnce(folder, 6);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("setaside.json")));

    const QStringList copies = pageCopies(home.path());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(readAll(copies.first()).contains(QStringLiteral("aspecto nuevo")));
    const QString trace = home.traceText();
    EXPECT_TRUE(trace.contains(QStringLiteral("is not recognised"))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(copies.first()));

    // The page is normal again: the continued run makes the search and lists nothing.
    home.site().setSwitch("blankPages", 0);
    const BatchResult continued = home.run(true);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_EQ(continued.linesStartingWith(QStringLiteral("search: ") + MadridSearch).size(), 1);
    EXPECT_TRUE(continued.linesStartingWith(QStringLiteral("set aside: ")).isEmpty());
    EXPECT_EQ(continued.projectFolder(), folder);
    expectEachOnce(folder, 11);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("setaside.json")));
}

// In a run shared over the queue the worker gives the job back as set aside, not given up: the
// coordinator lists it, and a continued run takes it up again.
TEST(Blocks, ASharedRunSetsTheJobAsideAndAContinuedRunMakesItAgain)
{
    RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")}, {{"blankPages", 3}});
    ASSERT_TRUE(home.ok());
    const QStringList shared{QStringLiteral("--batch"), home.keywordsFile(),       QStringLiteral("--workers"),
                             QStringLiteral("1"),       QStringLiteral("--queue"), QStringLiteral("sqlite")};
    auto process = home.startProgram(shared);
    const BatchResult first = RunHome::finish(*process, {}, 300000);
    ASSERT_FALSE(first.crashed) << first.errors.toStdString();
    EXPECT_EQ(first.exitCode, 4) << first.lines.join('\n').toStdString() << first.errors.toStdString();
    EXPECT_EQ(first.linesStartingWith(QStringLiteral("run: set aside: ")),
              QStringList{QStringLiteral("run: set aside: tapas -> Madrid")})
        << first.lines.join('\n').toStdString();
    const QString output = first.lines.join('\n');
    EXPECT_FALSE(output.contains(QStringLiteral("given up 1"))) << output.toStdString();
    const QString folder = first.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The later search's places wait in the queue for the set-aside one: the project keeps the
    // single-browser order.
    EXPECT_EQ(readProject(folder).size(), 0u);
    EXPECT_TRUE(output.contains(QStringLiteral("job 0 set aside: its result page is not recognised")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("job 1 done: 6 places"))) << output.toStdString();

    home.site().setSwitch("blankPages", 0);
    process = home.startProgram(QStringList(shared) << QStringLiteral("--continue"));
    const BatchResult continued = RunHome::finish(*process, {}, 300000);
    ASSERT_EQ(continued.exitCode, 0) << continued.lines.join('\n').toStdString() << continued.errors.toStdString();
    EXPECT_TRUE(continued.linesStartingWith(QStringLiteral("run: set aside: ")).isEmpty());
    EXPECT_EQ(continued.projectFolder(), folder);
    expectEachOnce(folder, 11);
    const auto records = readProject(folder);
    ASSERT_EQ(records.size(), 11u);
    EXPECT_EQ(records.front().name, QStringLiteral("Taberna Madrid 1")) << "the set-aside search keeps its place";
}
