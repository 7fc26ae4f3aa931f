#include "workers/WorkerPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

namespace phv::workers {

namespace {
// A worker that keeps dying (no browser, a broken queue) must not be started without end.
constexpr int kRestartsPerWorker = 3;
constexpr int kRestartDelayMs = 1000;
} // namespace

struct WorkerPool::Slot
{
    int number = 0;
    std::unique_ptr<QProcess> process;
    QByteArray pending; // output not yet ended by a line break
};

WorkerPool::WorkerPool(QString program, QStringList arguments, int count)
    : m_program(std::move(program)), m_arguments(std::move(arguments))
{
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
    if (m_stopping)
        return;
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
        }
    });
    connect(process, &QProcess::finished, this,
            [this, &slot](int exitCode, QProcess::ExitStatus status) { finished(slot, exitCode, status); });
    ++m_started;
    process->start(m_program, m_arguments);
    if (m_output)
        m_output(slot.number, QStringLiteral("started (pid %1)").arg(process->processId()));
}

void WorkerPool::finished(Slot& slot, int exitCode, QProcess::ExitStatus status)
{
    const bool crashed = status == QProcess::CrashExit;
    if (m_output)
        m_output(slot.number,
                 crashed ? QStringLiteral("ended abnormally") : QStringLiteral("ended (%1)").arg(exitCode));
    if (m_stopping || (!crashed && exitCode == 0))
        return;
    if (!crashed && exitCode == kWorkerExitNewProxy) {
        QTimer::singleShot(0, this, [this, &slot] {
            if (!m_stopping && (!slot.process || slot.process->state() == QProcess::NotRunning))
                launch(slot);
        });
        return;
    }
    if (m_restarts >= kRestartsPerWorker * int(m_slots.size()) || !m_restartWanted || !m_restartWanted())
        return;
    ++m_restarts;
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
    int count = 0;
    for (const auto& slot : m_slots)
        if (slot->process && slot->process->state() != QProcess::NotRunning)
            ++count;
    return count;
}

QList<qint64> WorkerPool::processIds() const
{
    QList<qint64> ids;
    for (const auto& slot : m_slots)
        if (slot->process && slot->process->state() != QProcess::NotRunning)
            ids.append(slot->process->processId());
    return ids;
}

} // namespace phv::workers
