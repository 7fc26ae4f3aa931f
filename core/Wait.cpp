#include "core/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace phv {

void responsiveWait(double milliseconds, double scale)
{
    responsiveWaitUnscaled(milliseconds * scale);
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
