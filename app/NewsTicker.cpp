/*
 * Scrolls a text by cutting successive fixed-width frames from it on a worker thread and posting
 * each one to the receiver's event loop. One atomic state carries the handshake: the worker raises
 * it to 1, stop() turns 1 into 2, and the worker leaves its loop once it no longer reads 1. Each
 * start() first stops the previous run.
 */
#include "app/NewsTicker.h"

#include <QMetaObject>

#include <chrono>

namespace phv::ui {

NewsTicker::~NewsTicker()
{
    // A std::thread destroyed while still joinable would terminate the program.
    stop();
}

QString NewsTicker::frame(const QString& text, int step)
{
    // Positions count from 1 and step 0 also shows from position 1, so step b starts at
    // index b - 1: the first two steps show the same frame.
    const QString padded = QString(LeadingBlanks, QLatin1Char(' ')) + text;
    return padded.mid(qMax(0, step - 1), WindowWidth);
}

int NewsTicker::nextStep(const QString& text, int step)
{
    const int next = step + 1;
    // With a 10-character text the steps run from 0 to 24; step 24 shows the last two characters,
    // and 25 wraps to 0.
    return next >= text.size() + LeadingBlanks ? 0 : next;
}

void NewsTicker::start(QObject* receiver, std::function<void(const QString&)> show, const QString& text,
                       int stepMilliseconds)
{
    stop();
    m_state.store(0);
    QPointer<QObject> target(receiver);
    m_thread = std::thread([this, target, show = std::move(show), text, stepMilliseconds]() {
        m_state.store(1);
        int step = 0;
        while (m_state.load() == 1) {
            const QString shown = frame(text, step);
            if (target) {
                QMetaObject::invokeMethod(
                    target.data(), [target, show, shown]() {
                        if (target)
                            show(shown);
                    },
                    Qt::QueuedConnection);
            }
            // Sleep in short slices so a stop request is honoured quickly.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stepMilliseconds);
            while (m_state.load() == 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            step = nextStep(text, step);
        }
        m_state.store(0);
    });
    // Waits for state 1 because stop() signals only a worker that has reached it; a worker stopped
    // earlier would set 1 itself and the join would never end.
    while (m_state.load() != 1 && m_thread.joinable()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_state.load() == 0 && !m_thread.joinable())
            break;
    }
}

void NewsTicker::stop()
{
    if (!m_thread.joinable())
        return;
    int expected = 1;
    m_state.compare_exchange_strong(expected, 2);
    m_thread.join();
    m_state.store(0);
}

} // namespace phv::ui
