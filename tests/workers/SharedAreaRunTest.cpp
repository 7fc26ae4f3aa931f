// Runs over an area shared by several browsers, end to end against the dense town: each map view
// is a job, a saturated view's quarters follow it, and the project, the coverage file and the
// view lines are those of the one-browser run of the same area, in its order, on SQLite and on
// PostgreSQL, also when a worker is killed in the middle of a view.
#include "SharedRunData.h"
#include "queue/PostgresServer.h"
#include "search/ViewSearches.h"
#include "search/run/AreaRunHome.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace phv::runtest;
using namespace phv::runtest::town;

namespace {

struct AreaOutcome
{
    BatchResult result;
    QStringList names; // the project's places in row order
    QVector<phv::geo::CoverageEntry> views;
};

template <class Base> class SharedOver : public Base
{
protected:
    void SetUp() override
    {
        qputenv("PLACEHARVEST_LEASE_SECONDS", "6");
        Base::SetUp();
    }
    void TearDown() override { qunsetenv("PLACEHARVEST_LEASE_SECONDS"); }

    AreaOutcome outcome(const BatchResult& result, const QString& coverageFile) const
    {
        AreaOutcome out{result, {}, {}};
        for (const PlaceRecord& record : readProject(result.projectFolder()))
            out.names << record.name;
        QString area, error;
        EXPECT_TRUE(phv::geo::readCoverageFile(result.projectFolder() + coverageFile, &area, &out.views, &error))
            << error.toStdString();
        return out;
    }

    // The one-browser run of the same inputs, made once for the tests of a fixture: its places,
    // views and lines are all the tests compare with.
    AreaOutcome oneBrowser(const QStringList& extra, const QString& coverageFile)
    {
        if (!s_single) {
            const BatchResult result = this->runWith(extra);
            EXPECT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
            if (result.exitCode != 0)
                return outcome(result, coverageFile);
            s_single = outcome(result, coverageFile);
        }
        return *s_single;
    }
    static void TearDownTestSuite() { s_single.reset(); }
    static inline std::optional<AreaOutcome> s_single;

    QStringList sharedArguments(int workers, const QString& queue, const QStringList& extra) const
    {
        QStringList arguments{QStringLiteral("--batch"), this->home->keywordsFile(), QStringLiteral("--workers"),
                              QString::number(workers)};
        if (!queue.isEmpty())
            arguments << QStringLiteral("--queue") << queue;
        return arguments + extra;
    }

    // The shared run stored the one-browser run's places in its order and searched its views.
    static void expectSameAs(const AreaOutcome& shared, const AreaOutcome& single)
    {
        ASSERT_EQ(shared.result.exitCode, 0)
            << shared.result.lines.join('\n').toStdString() << shared.result.errors.toStdString();
        EXPECT_EQ(shared.names, single.names);
        ASSERT_EQ(shared.views.size(), single.views.size());
        for (int i = 0; i < single.views.size(); ++i) {
            SCOPED_TRACE(single.views[i].view.id().toStdString());
            EXPECT_EQ(shared.views[i].view, single.views[i].view);
            EXPECT_EQ(shared.views[i].listed, single.views[i].listed);
            EXPECT_EQ(shared.views[i].newPlaces, single.views[i].newPlaces);
            EXPECT_EQ(shared.views[i].saturated, single.views[i].saturated);
            EXPECT_EQ(shared.views[i].split, single.views[i].split);
        }
        for (const char* start : {"view: ", "area: ", "cut: "})
            EXPECT_EQ(shared.result.linesStartingWith(QString::fromLatin1(start)),
                      single.result.linesStartingWith(QString::fromLatin1(start)));
    }
};

using SharedAreaRun = SharedOver<AreaRun>;
using SharedLocalityAreaRun = SharedOver<LocalityAreaRun>;

TEST_F(SharedAreaRun, SeveralWorkersStoreWhatOneBrowserStoresInItsOrder)
{
    const QStringList area{QStringLiteral("--area"), Circle};
    const AreaOutcome single = oneBrowser(area, QStringLiteral("coverage.geojson"));
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(std::count_if(single.views.begin(), single.views.end(), [](const auto& v) { return v.split; }), 1);

    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString postgresql = server->newDatabase(&error);
    ASSERT_FALSE(postgresql.isEmpty()) << error.toStdString();
    const struct
    {
        int workers;
        QString queue;
    } cases[] = {{3, {}}, {2, postgresql}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue.isEmpty() ? "sqlite" : "postgresql");
        auto process = home->startProgram(sharedArguments(c.workers, c.queue, area));
        const AreaOutcome shared = outcome(RunHome::finish(*process, {}, 300000), QStringLiteral("coverage.geojson"));
        expectSameAs(shared, single);
        EXPECT_EQ(phv::search::readProjectArea(shared.result.projectFolder()), Circle);
    }
}

// Killed (SIGKILL) while a deep view has a place open: the view's job comes back once its lease
// runs out and the run ends as one browser's.
TEST_F(SharedAreaRun, AWorkerKilledInTheMiddleOfAViewLosesAndDoublesNothing)
{
    const QStringList area{QStringLiteral("--area"), Circle};
    const AreaOutcome single = oneBrowser(area, QStringLiteral("coverage.geojson"));
    ASSERT_FALSE(HasFailure());

    const std::string held = leastProminent(namesInside(Circle));
    home->site().setSwitch("holdPlace", held);
    auto process = home->startProgram(sharedArguments(2, {}, area));
    ASSERT_TRUE(home->site().waitForHold(held)) << "no worker opened " << held;
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return workerPid(so, QStringLiteral("1")) > 0 && workerPid(so, QStringLiteral("2")) > 0;
    }));
    // Both workers: the one holding the place is among them.
    for (const char* worker : {"1", "2"})
        ASSERT_EQ(::kill(pid_t(workerPid(lines, QString::fromLatin1(worker))), SIGKILL), 0);
    home->site().releaseHolds();
    home->site().setSwitch("holdPlace", "");
    const AreaOutcome shared = outcome(RunHome::finish(*process, lines, 300000), QStringLiteral("coverage.geojson"));
    EXPECT_FALSE(shared.result.linesStartingWith(QStringLiteral("worker 1: ended abnormally")).isEmpty());
    expectSameAs(shared, single);
}

// Stopped (SIGTERM) after a few views and continued without --area: the project's area goes on
// with the views left, and the two starts together store, search and tell what one browser does.
TEST_F(SharedAreaRun, AStoppedCoordinatorContinuesWithTheViewsLeft)
{
    const QStringList area{QStringLiteral("--area"), Circle};
    const AreaOutcome single = oneBrowser(area, QStringLiteral("coverage.geojson"));
    ASSERT_FALSE(HasFailure());

    auto process = home->startProgram(sharedArguments(2, {}, area));
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression(QStringLiteral("^view: "))).size() >= 3;
    })) << lines.join('\n').toStdString();
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGTERM), 0);
    const BatchResult stopped = RunHome::finish(*process, lines, 120000);
    ASSERT_EQ(stopped.exitCode, 3) << stopped.lines.join('\n').toStdString() << stopped.errors.toStdString();

    // Splitting turned off meanwhile: the run goes on with the settings its views were split by.
    {
        QSettings ini(home->path() + QStringLiteral("placeharvest.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("area/split"), false);
    }
    auto again = home->startProgram(sharedArguments(2, {}, {QStringLiteral("--continue")}));
    AreaOutcome continued = outcome(RunHome::finish(*again, {}, 300000), QStringLiteral("coverage.geojson"));
    EXPECT_EQ(continued.result.projectFolder(), stopped.projectFolder());
    EXPECT_LT(continued.result.linesStartingWith(QStringLiteral("view: ")).size(), single.views.size());
    // What each start told, together.
    continued.result.lines = stopped.linesStartingWith(QStringLiteral("view: ")) + continued.result.lines;
    expectSameAs(continued, single);
}

// Madrid's list is cut at the cap and its line has coordinates: its views become jobs after it;
// Sevilla's has none and stays reported as cut.
TEST_F(SharedLocalityAreaRun, ASaturatedLocalityIsSplitOverItsArea)
{
    const AreaOutcome single = oneBrowser({}, QStringLiteral("coverage-1-1.geojson"));
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(single.views.isEmpty());
    auto process = home->startProgram(sharedArguments(3, {}, {}));
    const AreaOutcome shared = outcome(RunHome::finish(*process, {}, 300000), QStringLiteral("coverage-1-1.geojson"));
    expectSameAs(shared, single);
    EXPECT_EQ(shared.result.linesStartingWith(QStringLiteral("cut: ")).size(), 1);
}

} // namespace
