#pragma once
// Waiting for the engine's answer while window events keep flowing, and turning a script's
// value into text.

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace phv::browser {

// Pumps events until done() holds or limitMs has passed, looking again every few ms. While a
// step runs, *current (when given) points at its loop, so that a callback can end the step at
// once instead of at the next look. Returns done().
bool pumpUntil(const std::function<bool()>& done, int limitMs, QPointer<QEventLoop>* current = nullptr);

// The answer of an engine call the caller waits for. Delivering it ends the wait at once:
// a page script costs its own run time, not a pump step on top.
template <typename T> struct PendingAnswer
{
    bool done = false;
    T value;
    QPointer<QEventLoop> loop;
    void deliver(const T& answer)
    {
        value = answer;
        done = true;
        if (loop)
            loop->quit();
    }
};

// A script's completion value as text: strings unchanged, numbers and booleans written out as
// the page would, null and undefined empty.
QString scriptValueText(const QVariant& value);

} // namespace phv::browser
