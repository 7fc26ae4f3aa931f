#include "tools/phvcentinela/Sentinel.h"

#include "core/Watchdog.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

double Sentinel::configuredStaleSeconds(const QString& programFolder, std::optional<double> fromEnvironment)
{
    if (fromEnvironment)
        return *fromEnvironment;
    QFile file(programFolder + QStringLiteral("phvcentinela.cfg"));
    if (file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double seconds = QString::fromUtf8(file.readLine()).trimmed().toDouble(&ok);
        if (ok && seconds > 0)
            return seconds;
    }
    return 60.0;
}

Sentinel::Sentinel(const QString& programFolder, double staleSeconds, QObject* parent, Clock clock)
    : QObject(parent), m_folder(programFolder), m_staleSeconds(staleSeconds), m_clock(std::move(clock))
{
    m_monotonic.start();
    if (!m_clock)
        m_clock = [this] { return m_monotonic.elapsed(); };
    // Poll a few times per stale period, at most once a second.
    const int interval = qBound(50, int(staleSeconds * 1000 / 4), 1000);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &Sentinel::check);
}

void Sentinel::start()
{
    m_timer.start();
    QTimer::singleShot(0, this, &Sentinel::check);
}

void Sentinel::check()
{
    const QFileInfo heartbeat(m_folder + phv::watchdog::heartbeatFileName());
    const QFileInfo project(m_folder + phv::watchdog::currentProjectFileName());
    if (!heartbeat.exists() && !project.exists()) {
        m_timer.stop();
        emit finished();
        return;
    }
    if (!heartbeat.exists()) {
        m_lastBeat = QDateTime();
        return;
    }
    // Silence is measured on the monotonic clock from the last change of the file's time, so
    // a jump of the wall clock never makes a living program look dead.
    const QDateTime beat = heartbeat.lastModified();
    const qint64 now = m_clock();
    if (m_silenceSince < 0 || beat != m_lastBeat) {
        m_lastBeat = beat;
        m_silenceSince = now;
        return;
    }
    if (!project.exists() || project.size() == 0)
        return;
    if ((now - m_silenceSince) / 1000.0 <= m_staleSeconds)
        return;
    // The new copy gets a whole period to bring the heartbeat back before it is judged.
    m_silenceSince = now;
    restartProgram();
}

void Sentinel::restartProgram()
{
    const QString program = phv::helperProgramPath(QStringLiteral("placeharvest"));
    // A copy that still runs but no longer beats hangs: two copies on one project would both
    // write it, so the hung one goes first.
    const int ended = phv::watchdog::endProcessesRunning(program, 2000);
    if (ended > 0)
        log(QStringLiteral("ended %1 hung copy(ies) of %2").arg(ended).arg(program));
    if (QProcess::startDetached(program, {QStringLiteral("autoinicio")}, m_folder)) {
        ++m_restarts;
        log(QStringLiteral("heartbeat silent for more than %1 s: started %2 autoinicio")
                .arg(m_staleSeconds)
                .arg(program));
    } else {
        log(QStringLiteral("heartbeat silent for more than %1 s: could not start %2").arg(m_staleSeconds).arg(program));
    }
}

void Sentinel::log(const QString& text) const
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy-hh:mm:ss")) + QStringLiteral(" => ") + text;
    std::fprintf(stderr, "phvcentinela: %s\n", qPrintable(text));
    const QString logs = m_folder + QStringLiteral("LOGS");
    QDir().mkpath(logs);
    QFile file(logs + QStringLiteral("/phvcentinela.log"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + QLatin1Char('\n')).toUtf8());
}
