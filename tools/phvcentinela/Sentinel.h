#pragma once
// The watchdog's loop. Every poll it looks at the program folder:
// - neither "$autoInicio" nor "currentprj.txt" exists: the program ended in order; quit;
// - both exist and the heartbeat has not been rewritten for staleSeconds (counted from the
//   watchdog's first look at it): the program died (or hangs) with a project current; end a
//   hung copy of the program folder's program and start "placeharvest autoinicio" from the
//   program folder, then give it staleSeconds to bring the heartbeat back before judging again;
// - anything else: keep watching.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class Sentinel : public QObject
{
    Q_OBJECT
public:
    // Seconds without a heartbeat after which the program counts as dead: `fromEnvironment`
    // (PLACEHARVEST_WATCHDOG_STALE_SECONDS) when set, else the number in "phvcentinela.cfg" of
    // the program folder, else 60.
    static double configuredStaleSeconds(const QString& programFolder, std::optional<double> fromEnvironment);

    // Milliseconds on a monotonic clock; tests pass one they move by hand.
    using Clock = std::function<qint64()>;

    Sentinel(const QString& programFolder, double staleSeconds, QObject* parent = nullptr, Clock clock = {});

    // Starts polling; emits finished() when the program has ended in order.
    void start();
    // One look at the files (public for tests).
    void check();

    int restarts() const { return m_restarts; }

signals:
    void finished();

private:
    void restartProgram();
    void log(const QString& text) const;

    QString m_folder;
    double m_staleSeconds;
    QTimer m_timer;
    QDateTime m_lastBeat;
    QElapsedTimer m_monotonic;
    Clock m_clock;
    qint64 m_silenceSince = -1; // on m_clock; -1 before the first look
    int m_restarts = 0;
};
