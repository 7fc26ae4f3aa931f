// The countdown wait and the news ticker.

#include "AppTestSupport.h"

#include "app/NewsTicker.h"
#include "common/ProgramEnvironment.h"
#include "core/CountdownWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <thread>

using namespace phv;
using namespace phv::ui;

namespace {
// The suite runs with the wait scale its CMake file sets.
const double kScale = ProgramEnvironment::fromProcess().waitScale;
} // namespace

TEST(CountdownWaitTest, ShowsTheRemainingSecondsEveryHalfSecond)
{
    QStringList shown;
    countdownWait(
        3000, kScale, [&shown](const QString& text) { shown << text; },
        QStringLiteral("Retry in %%tiempo%% s (%%tiempo%%)"), [] { return false; });
    ASSERT_GE(shown.size(), 5);
    ASSERT_LE(shown.size(), 7);
    EXPECT_EQ(shown.first(), QStringLiteral("Retry in 2 s (2)"));
    EXPECT_EQ(shown.last(), QStringLiteral("Retry in 0 s (0)"));
}

TEST(CountdownWaitTest, EndsEarlyOnTheStopRequestAndPlainFormIgnoresIt)
{
    QStringList shown;
    bool stop = false;
    const auto stopRequested = [&stop] { return stop; };
    countdownWait(
        60000, kScale,
        [&](const QString& text) {
            shown << text;
            if (shown.size() == 2)
                stop = true;
        },
        QStringLiteral("%%tiempo%%"), stopRequested);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.first(), QStringLiteral("59"));

    // Without a text it is the plain wait: no display, and the stop request is not looked at.
    QElapsedTimer timer;
    timer.start();
    countdownWait(
        2000, kScale, [&](const QString&) { ADD_FAILURE(); }, QString(), stopRequested);
    EXPECT_GE(timer.elapsed(), 1990);
}

TEST(CountdownWaitTest, RoundsHalvesToTheEvenNeighbour)
{
    // 2.5 and 1.5 both become 2, and 0.5 becomes 0. A time already past also gives 0.
    EXPECT_EQ(countdownSeconds(2500), 2);
    EXPECT_EQ(countdownSeconds(1500), 2);
    EXPECT_EQ(countdownSeconds(500), 0);
    EXPECT_EQ(countdownSeconds(2499), 2);
    EXPECT_EQ(countdownSeconds(-3), 0);
}

TEST(NewsTickerTest, FramesScrollThroughTheTextAndWrap)
{
    // Step b shows from position b counted from 1; step 0 from position 1 too.
    const QString text = QStringLiteral("News!");
    const QString blanks(15, QLatin1Char(' '));
    // The text is led in by 15 blanks. Step 16 has passed all of them, and step 18 starts at
    // position 18, which also cuts "Ne".
    const std::pair<int, QString> frames[] = {
        {0, blanks + text}, {1, blanks + text}, {2, blanks.mid(1) + text}, {16, text}, {18, QStringLiteral("ws!")},
    };
    for (const auto& [step, shown] : frames)
        EXPECT_EQ(NewsTicker::frame(text, step), shown) << step;
    EXPECT_EQ(NewsTicker::nextStep(text, 18), 19);
    EXPECT_EQ(NewsTicker::nextStep(text, 19), 0); // b + 1 == 5 + 15
    const QString longText(80, QLatin1Char('x'));
    // From position 20, 76 of the 95 characters remain, so the frame is cut at 50.
    EXPECT_EQ(NewsTicker::frame(longText, 20).size(), 50);
}

TEST(NewsTickerTest, StartAndStopHandshake)
{
    QObject receiver;
    QStringList frames;
    NewsTicker ticker;
    ticker.start(&receiver, [&frames](const QString& f) { frames << f; }, QStringLiteral("abc"), 10);
    EXPECT_EQ(ticker.state(), 1);
    QElapsedTimer timer;
    timer.start();
    // Events are pumped until three frames are in, with a limit of five seconds so that a silent
    // ticker fails the test instead of hanging it.
    while (frames.size() < 3 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ticker.stop();
    EXPECT_EQ(ticker.state(), 0);
    ASSERT_GE(frames.size(), 3);
    EXPECT_EQ(frames[0], QString(15, QLatin1Char(' ')) + QStringLiteral("abc"));
    // Steps 0 and 1 show the same frame, so the text first moves in the third.
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], QString(14, QLatin1Char(' ')) + QStringLiteral("abc"));
    // Stopping twice and stopping a never started ticker are harmless.
    ticker.stop();
    NewsTicker idle;
    idle.stop();
}
