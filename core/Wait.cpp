/*
 * Blocks the caller for a given time in sleeps of at most 5 ms, handling Qt events between them
 * when called on the application's thread.
 */
#include "core/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <cstdlib>

namespace phv {

// Read once per process. Text that is no number, or a negative one, gives 1; with 0 a scaled wait
// still handles events once, because the loop tests its limit afterwards.
double waitScale()
{
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("PLACEHARVEST_WAIT_SCALE").toDouble(&ok);
        return ok && value >= 0.0 ? value : 1.0;
    }();
    return scale;
}

void responsiveWait(double milliseconds)
{
    responsiveWaitUnscaled(milliseconds * waitScale());
}

void responsiveWaitUnscaled(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    const bool canPump = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    do {
        if (canPump)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 left = static_cast<qint64>(milliseconds) - timer.elapsed();
        if (left <= 0)
            break;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 5)));
    } while (timer.elapsed() < milliseconds);
}

} // namespace phv
