// The engine in process with the main window as its run view: what the results list shows
// across a run that is stopped and continued twice, as the user does with Cancel and Continue.
#include "workers/WindowOverRun.h"

#include "common/MessageIds.h"
#include "core/Trace.h"
#include "search/SearchEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

using namespace phv::runtest;
using phv::search::RunOutcome;

using RunInTheWindow = WindowOverRunTest;

namespace {

// What Start and Continue hand the engine from the window.
phv::search::RunInputs inputsOf(phv::ui::MainWindow& window)
{
    return {window.recordLines(), window.locationChoices(), window.filterLists(),
            [&window] { return window.keywordText(); }};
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
