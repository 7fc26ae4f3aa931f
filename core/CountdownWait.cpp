/*
 * Waits in steps of about half a second, showing the seconds left after each step and then asking
 * for a stop. The steps and the end are measured in unscaled milliseconds, which the elapsed
 * lambda derives from the real clock.
 */
#include "core/CountdownWait.h"

#include "core/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <QElapsedTimer>

#include <cfenv>
#include <cmath>

namespace phv {

long long countdownSeconds(double millisecondsLeft)
{
    // nearbyint follows the current rounding mode, so it is set for this one call and then put
    // back: 2500 ms gives 2, 3500 ms gives 4.
    const int previousMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double seconds = std::nearbyint(millisecondsLeft / 1000.0);
    std::fesetround(previousMode);
    return seconds == 0.0 ? 0 : static_cast<long long>(seconds);
}

namespace {
// Handles pending events once, then sleeps about 1 ms of the (scaled) wait.
void handleOneRound(double scale)
{
    // Events are handled only on the application's own thread; elsewhere the round just sleeps.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(static_cast<unsigned long>(qMax(20.0, 1000.0 * qMin(scale, 1.0))));
}
} // namespace

void countdownWait(double milliseconds, double scale, const CountdownDisplay& display, const QString& text,
                   const std::function<bool()>& stopRequested)
{
    if (text.isEmpty() || !display) {
        responsiveWait(milliseconds, scale);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Elapsed time in the unscaled time base, so the seconds shown do not depend on the scale.
    auto elapsed = [&]() -> double {
        if (scale <= 0.0)
            return milliseconds + 1.0;
        // With scale 0.5, 250 real milliseconds count as 500.
        return static_cast<double>(timer.nsecsElapsed()) / 1.0e6 / scale;
    };
    do {
        const double stepStart = elapsed();
        while (elapsed() - stepStart < 500.0)
            handleOneRound(scale);
        QString shown = text;
        shown.replace(QStringLiteral("%%tiempo%%"), QString::number(countdownSeconds(qMax(0.0, milliseconds - elapsed()))));
        display(shown);
        handleOneRound(scale);
        if (stopRequested && stopRequested())
            return;
    } while (elapsed() <= milliseconds);
}

} // namespace phv
