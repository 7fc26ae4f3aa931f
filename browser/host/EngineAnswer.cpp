/*
 * Lets a caller wait in a straight line for something the engine delivers through a callback, and
 * turns the script value that comes back into text. The wait runs short nested event loops, so
 * signals, timers and engine callbacks are still handled while the caller's stack frame stays in
 * place. A callback can end the current step early through the shared loop pointer, otherwise the
 * condition is looked at again when a short timer fires. The text conversion keeps no state and
 * follows JavaScript's own string forms for the common value types.
 */
#include "browser/host/EngineAnswer.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>
#include <QTimer>

#include <cmath>

namespace phv::browser {

// Since done() is tested before the clock, a condition that already holds returns true without
// pumping any event, even with a limit of 0. Other handlers can run inside this call, so the
// caller must be ready for its own state to change and for nested calls.
bool pumpUntil(const std::function<bool()>& done, int limitMs, QPointer<QEventLoop>* current)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // What is left is worked out from the total elapsed time, so slow handlers use up the
        // limit instead of stretching it by their own run time.
        const qint64 left = limitMs - timer.elapsed();
        // One last look, in case the condition came true between the test above and the reading of
        // the clock.
        if (left <= 0)
            return done();
        // Each step has its own loop and timer. When the step ends the loop is destroyed and the
        // caller's QPointer becomes null by itself, so a late callback finds null and not a dead
        // loop.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A step lasts about 5 ms, or less when the limit is nearer: with a limit of 12 the steps
        // are roughly 5, 5 and 2. This bounds the delay for conditions that nobody signals through
        // the loop pointer.
        tick.start(static_cast<int>(qMin<qint64>(left, 5)));
        // Set before exec(), because a callback that ends the wait runs inside exec() and needs
        // the pointer by then.
        if (current)
            *current = &loop;
        loop.exec();
    }
    return true;
}

// Works recursively for lists, so nested ones come out flat, as in a page: [1, [2, 3]] gives
// "1,2,3". Null and undefined give empty text, also inside a list, so [1, null, 2] gives "1,,2".
QString scriptValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN and the infinities are handled before the whole-number test, because infinity equals
        // its own floor and the names must be spelled as JavaScript spells them.
        if (std::isnan(number))
            return QStringLiteral("NaN");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // Whole numbers are written without a fraction or an exponent, so 3.0 gives "3" and 1e20
        // gives all its 21 digits. JavaScript itself changes to exponent form at 1e21, hence the
        // bound.
        if (number == std::floor(number) && std::fabs(number) < 1e21)
            return QString::number(number, 'f', 0);
        // The shortest form that reads back as the same double, so 0.1 stays "0.1" and gets no
        // trailing rounding digits.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts.append(scriptValueText(item));
        return parts.join(QLatin1Char(','));
    }
    case QMetaType::QVariantMap:
        // The text JavaScript gives for a plain object. A script that wants the contents has to
        // return them as a string, for example through JSON.stringify.
        return QStringLiteral("[object Object]");
    default:
        return value.toString();
    }
}

} // namespace phv::browser
