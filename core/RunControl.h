#pragma once
// The run's control: the one owner of a run's stop request. Cancel, a stop signal, a lost
// lease or a queue gone, a restart request and a block all ask for the stop here; every loop
// and wait of a run asks here whether to go on. The settings member `Cancelado` is kept in
// step (1 while a stop is pending, 0 once a run starts), so the settings file is written as
// before; nothing else writes it.
//
// Main thread only, except the signal flag, which a signal handler may set at any time.

#include <csignal>
#include <functional>

struct STRconfig;

namespace phv {

enum class StopReason {
    None,
    UserCancel,     // the window's Cancel, or the program asked to quit during a run
    Signal,         // SIGTERM or SIGINT
    LeaseLost,      // a worker's job lease ran out or its queue is gone
    RestartRequest, // the site refused to turn pages too often: the run starts again
    Block,          // the block policy stopped the run
};

class RunControl
{
public:
    explicit RunControl(STRconfig& settings);
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // A run (or a worker's job, or a restarted run) begins: no stop pending. A stop signal
    // already received is not forgotten: it ends the process, not one run.
    void runStarting();
    // Asks the run to stop at its next wait or loop step; the first reason is kept.
    void requestStop(StopReason reason);
    bool stopRequested();
    StopReason reason();

    // The flag a signal handler sets (async-signal-safe: the handler only writes it); the
    // control sees it at its next question. Null stops watching, after taking in a signal
    // already received, so the settings saved afterwards record it.
    void watchSignalFlag(const volatile std::sig_atomic_t* flag);

    // For waits and loops that take a predicate.
    std::function<bool()> stopPredicate()
    {
        return [this] { return stopRequested(); };
    }

private:
    void takeInSignal();

    STRconfig& m_settings;
    StopReason m_reason = StopReason::None;
    const volatile std::sig_atomic_t* m_signal = nullptr;
};

} // namespace phv
