// The engine in process with the main window as its run view: what the results list shows
// across a run that is stopped and continued twice, as the user does with Cancel and Continue;
// a reopened project given a new keyword; the progress bar and the total of the current project.
#include "workers/WindowOverRun.h"

#include "common/MessageIds.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "project/ProjectSteps.h"
#include "search/SearchEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

using namespace phv::runtest;
using phv::search::RunOutcome;

using RunInTheWindow = WindowOverRunTest;

namespace {

// The engine with the window as its run view and its inputs.
struct EngineOverWindow
{
    EngineOverWindow(AppContext& context, phv::ui::MainWindow& window)
        : engine(context), inputs{window.recordLines(), window.locationChoices(), window.filterLists(),
                                  [&window] { return window.keywordText(); }}
    {}

    phv::search::SearchEngine engine;
    phv::search::RunInputs inputs;
};

// What Start and Continue hand the engine from the window.
phv::search::RunInputs inputsOf(phv::ui::MainWindow& window)
{
    return {window.recordLines(), window.locationChoices(), window.filterLists(),
            [&window] { return window.keywordText(); }};
}

} // namespace

// A window whose project holds a finished run of "tapas".
class AfterATapasRun : public WindowOverRunTest
{
protected:
    void SetUp() override
    {
        WindowOverRunTest::SetUp();
        if (HasFatalFailure())
            return;
        run = std::make_unique<EngineOverWindow>(over->context, *over->window);
        ASSERT_TRUE(run->engine.startHeadlessBrowser());
        over->window->setKeywordText(QStringLiteral("tapas"));
        ASSERT_EQ(run->engine.run(false, run->inputs, *over->window), RunOutcome::Finished);
        folder = over->context.proyecto.rutaPROYECTO;
    }
    void TearDown() override
    {
        if (run)
            run->engine.unloadBrowser();
        run.reset();
    }
    // Start with the project holding data: `keep` answers whether to keep it.
    RunOutcome runAgain(phv::dialogs::Answer keep)
    {
        over->context.dialogs->setNextAnswer(keep);
        return run->engine.run(false, run->inputs, *over->window);
    }

    std::unique_ptr<EngineOverWindow> run;
    QString folder; // the tapas run's project
};

namespace {

// Opens the project of `folder` as the projects window does.
bool openInWindow(AppContext& context, phv::ui::MainWindow& window, const QString& folder)
{
    phv::project::ProgramProjectSteps steps;
    return steps.openProject(context, window, folder + QStringLiteral("$phv_scrap.tmp"));
}

} // namespace

TEST_F(RunInTheWindow, TheResultsListShowsEveryPlaceOfARunStoppedAndContinuedTwice)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    phv::search::SearchEngine engine(context);
    ASSERT_TRUE(engine.startHeadlessBrowser());
    const phv::search::RunInputs inputs = inputsOf(window);

    // Cancel as soon as the project holds `stopAt` places (often while the next one is read).
    int stopAt = 0;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (stopAt > 0 && context.proyecto.fichasGrabadas >= stopAt)
            context.run.requestStop(phv::StopReason::UserCancel);
    });
    cancel.start(5);

    stopAt = 6;
    EXPECT_EQ(engine.run(false, inputs, window), RunOutcome::Stopped);
    const int firstStop = shownNames(window).size();
    EXPECT_GE(firstStop, 6);
    stopAt = 13;
    EXPECT_EQ(engine.run(true, inputs, window), RunOutcome::Stopped);
    EXPECT_GE(shownNames(window).size(), 13);
    stopAt = 0;
    EXPECT_EQ(engine.run(true, inputs, window), RunOutcome::Finished);
    cancel.stop();

    // Every place once, in the run's order, each row showing its place.
    EXPECT_EQ(shownNames(window).join('\n').toStdString(), twoByThreeNames().join('\n').toStdString());
    EXPECT_EQ(window.resultRowCount(), 20);
    EXPECT_EQ(context.proyecto.fichasGrabadas, 20);
    const std::vector<PlaceRecord> records = readProject(context.proyecto.rutaPROYECTO);
    ASSERT_EQ(records.size(), 20u);
    engine.unloadBrowser();
}

// A finished project reopened with a keyword added and kept at Start: only the new keyword's
// searches are made, its places are added to the project's.
TEST_F(AfterATapasRun, ANewKeywordOnAReopenedFinishedProjectIsSearchedAloneAndItsPlacesAdded)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    const size_t tapasPlaces = readProject(folder).size();

    ASSERT_TRUE(openInWindow(context, window, folder));
    EXPECT_EQ(window.keywordText(), QStringLiteral("tapas"));
    window.setKeywordText(QStringLiteral("tapas\nvinos"));
    home->site().resetState();
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("Gadget_Principal_ProgressRun"));
    ASSERT_NE(bar, nullptr);
    QStringList barTexts; // the bar's text as it changes during the run
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = QString::number(bar->value()) + QLatin1Char('/') + QString::number(bar->maximum()) +
                             QStringLiteral(": ") + bar->text();
        if (barTexts.isEmpty() || barTexts.last() != text)
            barTexts << text;
    });
    watch.start(5);
    EXPECT_EQ(runAgain(phv::dialogs::Answer::Yes), RunOutcome::Finished); // keep the project's data
    watch.stop();
    // Only the new keyword's three searches count; the time left once the first is made.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->text(), QStringLiteral("search 3 of 3")) << barTexts.join('\n').toStdString();
    ASSERT_FALSE(barTexts.isEmpty());
    EXPECT_TRUE(barTexts.contains(QStringLiteral("0/3: search 0 of 3"))) << barTexts.join('\n').toStdString();
    EXPECT_EQ(barTexts.filter(QStringLiteral("1/3: search 1 of 3, about ")).size(), 1)
        << barTexts.join('\n').toStdString();

    const auto state = home->site().state();
    QStringList searched;
    for (const auto& search : state["searches"])
        searched << QString::fromStdString(search.value("q", std::string()));
    searched.removeDuplicates(); // one entry per result page
    EXPECT_EQ(searched.join('\n').toStdString(), "vinos en Madrid,Comunidad de Madrid\nvinos en Sevilla,Andalucía\n"
                                                 "vinos en Valencia,Comunidad Valenciana");
    EXPECT_EQ(context.proyecto.rutaPROYECTO, folder);
    const std::vector<PlaceRecord> records = readProject(folder);
    EXPECT_GT(records.size(), tapasPlaces);
    EXPECT_EQ(countByName(records).size(), records.size()) << "a place stored twice";
    EXPECT_EQ(records.size(), size_t(twoByThreeNames().size()));
    EXPECT_EQ(shownNames(window).join('\n').toStdString(), twoByThreeNames().join('\n').toStdString());
}

// "Total cards extracted" is the current project's: the project's count once it is opened, and
// 0 from the moment a new project starts, not the last project's until a place is stored.
TEST_F(AfterATapasRun, TheTotalFollowsTheCurrentProjectAtOpenAndAtANewProject)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    auto* total = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextTotalFichasExtraidas"));
    ASSERT_NE(total, nullptr);
    const QString stored = QString::number(context.proyecto.fichasGrabadas);
    ASSERT_NE(stored, QStringLiteral("0"));
    EXPECT_EQ(total->text(), stored);

    total->setText(QStringLiteral("99"));
    context.proyecto.fichasGrabadas = 99; // another project's count
    ASSERT_TRUE(openInWindow(context, window, folder));
    EXPECT_EQ(total->text(), stored);

    QStringList totals; // as they change during the new project's run
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (totals.isEmpty() || totals.last() != total->text())
            totals << total->text();
    });
    watch.start(2);
    EXPECT_EQ(runAgain(phv::dialogs::Answer::No), RunOutcome::Finished); // a new project
    watch.stop();
    EXPECT_NE(context.proyecto.rutaPROYECTO, folder);
    // The opened project's count, then 0 before the new project's first place, up to its own.
    const std::string seen = totals.join(' ').toStdString();
    if (!totals.isEmpty() && totals.first() == stored)
        totals.removeFirst();
    ASSERT_FALSE(totals.isEmpty()) << seen;
    EXPECT_EQ(totals.first(), QStringLiteral("0")) << seen;
    EXPECT_EQ(totals.last(), stored) << seen;
    EXPECT_EQ(totals.count(stored), 1) << seen;
}

// The end boxes of the last run: each run opens a trace of its own, which keeps every box a
// window without dialogs would show.
namespace {

QStringList endBoxesOfLastRun()
{
    QFile file(phv::trace::currentFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString trace = QString::fromUtf8(file.readAll());
    const QString mark = QStringLiteral("[message] Info: ");
    const QRegularExpression nextLine(QStringLiteral("\r\n\\d\\d/\\d\\d/\\d{4}-\\d\\d:\\d\\d:\\d\\d => "));
    QStringList boxes;
    for (qsizetype at = trace.indexOf(mark); at >= 0; at = trace.indexOf(mark, at + 1)) {
        const QString rest = trace.mid(at + mark.size());
        const QRegularExpressionMatch end = nextLine.match(rest);
        boxes << (end.hasMatch() ? rest.left(end.capturedStart()) : rest.trimmed());
    }
    return boxes;
}

} // namespace

// The end box says how the run ended: Cancel a stop with how to go on, a site no browser reaches
// a failure with its reason, and only the finished run that the data can be exported now.
TEST_F(RunInTheWindow, TheEndBoxTellsAStopAFailureAndOnlyThenAFinishedRun)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    phv::search::SearchEngine engine(context);
    ASSERT_TRUE(engine.startHeadlessBrowser());
    const phv::search::RunInputs inputs = inputsOf(window);
    QStringList boxes;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (context.proyecto.fichasGrabadas >= 2)
            context.run.requestStop(phv::StopReason::UserCancel);
    });
    const LanguageTable& language = context.language;
    const QString paragraph = QStringLiteral("\r\n\r\n");

    cancel.start(5);
    EXPECT_EQ(engine.run(false, inputs, window), RunOutcome::Stopped);
    cancel.stop();
    boxes = endBoxesOfLastRun();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes.takeFirst(),
              language.message(phv::msg::RunStopped) + paragraph + language.message(phv::msg::RunStoppedAdvice));

    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort());
    const QString site = std::exchange(context.endpoints.mapSite, unreachable);
    EXPECT_EQ(engine.run(true, inputs, window), RunOutcome::SiteUnreachable);
    context.endpoints.mapSite = site;
    boxes = endBoxesOfLastRun();
    ASSERT_EQ(boxes.size(), 1);
    const QString failed = boxes.takeFirst();
    EXPECT_TRUE(failed.startsWith(language.message(phv::msg::RunFailed) + paragraph +
                                  language.message(phv::msg::SiteUnreachable) + QLatin1Char(' ')))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(unreachable)) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(language.message(phv::msg::SiteUnreachableAdvice))) << failed.toStdString();

    EXPECT_EQ(engine.run(true, inputs, window), RunOutcome::Finished);
    boxes = endBoxesOfLastRun();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.takeFirst(),
              language.message(phv::msg::ProcessEnd) + paragraph + language.message(phv::msg::ExportNow));
    EXPECT_EQ(context.proyecto.fichasGrabadas, 20);
    engine.unloadBrowser();
}
