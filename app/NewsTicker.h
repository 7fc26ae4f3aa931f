#pragma once
// The news ticker: a worker thread that scrolls the news text through a window of 50
// characters, one step every `stepMilliseconds`. Display updates are posted to the main
// thread, never waited for, so stopping (which waits for the thread) cannot deadlock.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace phv::ui {

class NewsTicker
{
public:
    static constexpr int WindowWidth = 50;
    static constexpr int LeadingBlanks = 15;

    NewsTicker() = default;
    ~NewsTicker();
    NewsTicker(const NewsTicker&) = delete;
    NewsTicker& operator=(const NewsTicker&) = delete;

    // Starts the thread; `show` runs on the thread of `receiver` with each frame. Returns
    // once the thread reports that it is running.
    void start(QObject* receiver, std::function<void(const QString&)> show, const QString& text,
               int stepMilliseconds);
    // Asks the thread to stop and waits for its acknowledgement.
    void stop();
    // 0 = stopped, 1 = running, 2 = stop requested.
    int state() const { return m_state.load(); }

    // The frame shown at step b: the 50 characters of (15 blanks + text) from position b,
    // counted from 1 (step 0 shows from position 1 as well).
    static QString frame(const QString& text, int step);
    // The step after b: b + 1, or 0 when b + 1 equals the text length plus 15.
    static int nextStep(const QString& text, int step);

private:
    std::atomic<int> m_state{0};
    std::thread m_thread;
};

} // namespace phv::ui
