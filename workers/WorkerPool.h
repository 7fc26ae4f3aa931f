#pragma once
// The worker processes of one machine: "placeharvest --worker ..." started as child processes,
// their output passed on line by line, a worker that dies while work is left started again (three
// times per worker, one more every ten minutes), and all of them stopped in order (SIGTERM, then
// a kill after a grace time). A worker gets SIGTERM when the process that started it dies, so no
// worker goes on harvesting for a coordinator that is gone. Workers start a few at a time: the
// next once an earlier one has its browser at work (its first "job" line) or after a few seconds,
// so that a start of hundreds of browsers does not stall the machine.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace phv::workers {

// A worker's exit code when it gave its job back to take another proxy: the pool starts a new
// worker at once, not counted as a restart.
constexpr int kWorkerExitNewProxy = 4;
// A worker's exit code when every proxy of the run failed its check: it is not started again.
constexpr int kWorkerExitNoProxy = 5;

class WorkerPool : public QObject
{
    Q_OBJECT
public:
    // program: the executable; arguments: the worker command line; count: processes at once;
    // startsAtOnce: workers starting their browsers at the same time (0: by the machine's cores).
    WorkerPool(QString program, QStringList arguments, int count, int startsAtOnce = 0);
    ~WorkerPool() override;

    // Each line a worker prints, with its slot number (from 1).
    void setOutput(std::function<void(int slot, const QString& line)> output) { m_output = std::move(output); }
    // Asked when a worker ended with an error: true to start it again (work is left).
    void setRestartWanted(std::function<bool()> wanted) { m_restartWanted = std::move(wanted); }

    void start();
    // SIGTERM to every worker, then waits up to graceMs for all of them (handling events), then
    // kills the ones left. The pool starts nothing afterwards.
    void stop(int graceMs);
    // Workers running or waiting for their turn to start.
    int running() const;
    // Workers started in all (restarts included).
    int started() const { return m_started; }
    // Workers that ended because every proxy of the run failed its check.
    int endedWithoutProxy() const { return m_endedWithoutProxy; }

private:
    struct Slot;
    // Puts the slot in line; startWaiting() starts it when its turn comes.
    void launch(Slot& slot);
    void startWaiting();
    void startProcess(Slot& slot);
    void finished(Slot& slot, int exitCode, QProcess::ExitStatus status);

    QString m_program;
    QStringList m_arguments;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::function<void(int, const QString&)> m_output;
    std::function<bool()> m_restartWanted;
    std::deque<Slot*> m_waiting;
    QTimer m_startTimer;
    int m_startsAtOnce = 1;
    bool m_stopping = false;
    int m_started = 0;
    int m_endedWithoutProxy = 0;
};

} // namespace phv::workers
