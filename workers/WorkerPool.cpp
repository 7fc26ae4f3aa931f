#include "workers/WorkerPool.h"

#include "workers/RestartBudget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace phv::workers {

namespace {
// A worker that keeps dying (no browser, a search that kills it) must not be started without
// end; one that dies now and then over a long run is.
constexpr int kRestartsPerWorker = 3;
constexpr qint64 kRestartRefillMs = 10 * 60 * 1000;
constexpr int kRestartDelayMs = 1000;
// A worker counts as starting until its first job line, or this long at most (a worker that waits
// for a proxy or the queue does not hold the others back).
constexpr qint64 kStartGraceMs = 5000;
// A browser's start takes about a core for a second or two.
int startsAtOnceFor(int cores)
{
    return std::max(2, cores / 2);
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

struct WorkerPool::Slot
{
    int number = 0;
    std::unique_ptr<QProcess> process;
    QByteArray pending; // output not yet ended by a line break
    RestartBudget restarts{kRestartsPerWorker, kRestartRefillMs};
    qint64 startedAtMs = -1; // while it starts: when; -1 once its browser is at work
};

WorkerPool::WorkerPool(QString program, QStringList arguments, int count, int startsAtOnce)
    : m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_startsAtOnce(startsAtOnce > 0 ? startsAtOnce : startsAtOnceFor(QThread::idealThreadCount()))
{
    m_startTimer.setInterval(250);
    connect(&m_startTimer, &QTimer::timeout, this, &WorkerPool::startWaiting);
    for (int i = 0; i < count; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->number = i + 1;
        m_slots.push_back(std::move(slot));
    }
}

WorkerPool::~WorkerPool()
{
    stop(0);
}

void WorkerPool::start()
{
    for (auto& slot : m_slots)
        launch(*slot);
}

void WorkerPool::launch(Slot& slot)
{
    if (m_stopping || std::find(m_waiting.begin(), m_waiting.end(), &slot) != m_waiting.end())
        return;
    m_waiting.push_back(&slot);
    startWaiting();
}

void WorkerPool::startWaiting()
{
    const qint64 now = monotonicMs();
    int starting = 0;
    for (const auto& slot : m_slots)
        if (slot->startedAtMs >= 0 && now - slot->startedAtMs < kStartGraceMs && slot->process &&
            slot->process->state() != QProcess::NotRunning)
            ++starting;
    while (!m_stopping && !m_waiting.empty() && starting < m_startsAtOnce) {
        Slot* slot = m_waiting.front();
        m_waiting.pop_front();
        startProcess(*slot);
        ++starting;
    }
    if (m_waiting.empty() || m_stopping)
        m_startTimer.stop();
    else if (!m_startTimer.isActive())
        m_startTimer.start();
}

void WorkerPool::startProcess(Slot& slot)
{
    slot.process = std::make_unique<QProcess>();
    QProcess* process = slot.process.get();
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, [this, &slot, process] {
        slot.pending += process->readAll();
        int end;
        while ((end = slot.pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(slot.pending.left(end)).trimmed();
            slot.pending.remove(0, end + 1);
            if (m_output && !line.isEmpty())
                m_output(slot.number, line);
            if (slot.startedAtMs >= 0 && line.startsWith(QLatin1String("job "))) {
                slot.startedAtMs = -1; // its browser is at work: the next may start
                startWaiting();
            }
        }
    });
    connect(process, &QProcess::finished, this,
            [this, &slot](int exitCode, QProcess::ExitStatus status) { finished(slot, exitCode, status); });
    // The worker ends with the process that started it (SIGTERM: it gives its job back).
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::raise(SIGTERM);
    });
    ++m_started;
    slot.startedAtMs = monotonicMs();
    process->start(m_program, m_arguments);
    if (m_output)
        m_output(slot.number, QStringLiteral("started (pid %1)").arg(process->processId()));
}

void WorkerPool::finished(Slot& slot, int exitCode, QProcess::ExitStatus status)
{
    const bool crashed = status == QProcess::CrashExit;
    slot.startedAtMs = -1;
    QTimer::singleShot(0, this, &WorkerPool::startWaiting);
    if (m_output)
        m_output(slot.number,
                 crashed ? QStringLiteral("ended abnormally") : QStringLiteral("ended (%1)").arg(exitCode));
    if (m_stopping || (!crashed && exitCode == 0))
        return;
    if (!crashed && exitCode == kWorkerExitNoProxy) {
        ++m_endedWithoutProxy; // a new worker would find the same proxies
        return;
    }
    if (!crashed && exitCode == kWorkerExitNewProxy) {
        QTimer::singleShot(0, this, [this, &slot] {
            if (!m_stopping && (!slot.process || slot.process->state() == QProcess::NotRunning))
                launch(slot);
        });
        return;
    }
    if (!m_restartWanted || !m_restartWanted())
        return;
    if (!slot.restarts.take(monotonicMs())) {
        if (m_output)
            m_output(slot.number, QStringLiteral("not started again: its %1 restarts are used up (one more comes "
                                                 "back every %2 minutes)")
                                      .arg(kRestartsPerWorker)
                                      .arg(kRestartRefillMs / 60000));
        return;
    }
    // Started from the event loop: the finished process object is still in use here.
    QTimer::singleShot(kRestartDelayMs, this, [this, &slot] {
        if (!m_stopping && (!slot.process || slot.process->state() == QProcess::NotRunning) && m_restartWanted &&
            m_restartWanted())
            launch(slot);
    });
}

void WorkerPool::stop(int graceMs)
{
    m_stopping = true;
    m_waiting.clear();
    m_startTimer.stop();
    for (auto& slot : m_slots)
        if (slot->process && slot->process->state() != QProcess::NotRunning)
            slot->process->terminate();
    const QDeadlineTimer deadline(graceMs);
    while (running() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    for (auto& slot : m_slots) {
        if (slot->process && slot->process->state() != QProcess::NotRunning) {
            slot->process->kill();
            slot->process->waitForFinished(5000);
        }
    }
}

int WorkerPool::running() const
{
    int count = int(m_waiting.size());
    for (const auto& slot : m_slots)
        if (slot->process && slot->process->state() != QProcess::NotRunning)
            ++count;
    return count;
}

} // namespace phv::workers
