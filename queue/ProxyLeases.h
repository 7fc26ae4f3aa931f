#pragma once
// The proxies of a shared run in its job queue's database (SQLite or PostgreSQL): which
// worker holds each and which are blocked until when, so that workers on many machines never
// share a proxy and all of them learn of a block. A proxy is named by its masked display text
// ("http://user:***@host:port"); no password reaches the database.
//
// A hold, like a job's lease, lasts until a deadline on the database clock and is renewed by
// its holder; a dead worker's proxy becomes free when its hold runs out. The leases work on the
// job queue's own connection, with its transaction and its notice of a lost connection
// (JobQueue::connectionLost(), which QueueOutage rides out); the table is part of its schema.

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace phv::queue {

struct ProxyState
{
    QString proxy;
    QString holder;           // empty when free
    qint64 heldUntil = 0;     // ms since the epoch (database clock); 0 when free
    qint64 blockedUntil = 0;  // 0 when never blocked
    QString blockedReason;    // "blocked by the site", "unreachable", "password refused"
    int blocks = 0;           // times the site blocked it in this run
    qint64 lastTaken = 0;
};

struct ProxyTake
{
    QString proxy;           // the proxy now held by the caller; empty when none is free
    int heldByOthers = 0;    // of the caller's proxies, held by other workers
    int blocked = 0;         // of the caller's proxies, blocked (or unusable) now
    qint64 nextChangeMs = -1; // ms until a block or another hold runs out; -1 when unknown
};

class JobQueue;

// Browsers sharing one address ("browsers per proxy") hold one row each: the first row is named
// by the proxy's display text, the others by it and " #2", " #3" and so on. The proxy of a row
// name is the name without that suffix.
QString proxySlotName(const QString& proxy, int slot);
QString proxyOfSlot(const QString& name);

class ProxyLeases
{
public:
    // On the queue's connection: open the queue first; failures leave their text in the queue.
    explicit ProxyLeases(JobQueue& queue) : m_queue(queue) {}

    JobQueue& queue() const { return m_queue; }
    QString lastError() const;

    // Makes the run's rows for these proxies (kept when present).
    bool addProxies(qint64 runId, const QStringList& proxies);
    // Holds the first of `proxies` (in their order) that is neither held by another worker nor
    // blocked; the caller's own hold is taken again. Nothing held: result.proxy empty.
    std::optional<ProxyTake> take(qint64 runId, const QStringList& proxies, const QString& owner, qint64 holdMs);
    bool renew(qint64 runId, const QString& proxy, const QString& owner, qint64 holdMs);
    bool release(qint64 runId, const QString& proxy, const QString& owner);
    // Blocked for coolDownMs from now: no worker takes it until then. It is no longer held,
    // unless keepHold (its holder backs off through it). The other rows of its address are
    // blocked with it (the site sees one address), their holders keep them.
    bool markBlocked(qint64 runId, const QString& proxy, qint64 coolDownMs, const QString& reason,
                     bool keepHold = false);
    // How many of `proxies`, the caller's own excepted, could be taken now; -1 on failure.
    int freeCount(qint64 runId, const QStringList& proxies, const QString& owner);
    std::optional<QVector<ProxyState>> states(qint64 runId);
    // The database clock in ms since the epoch; 0 on failure.
    qint64 now();
    // After the database was away: every hold of the run runs holdMs from now, so no hold runs
    // out for the time nobody could renew it. Returns the holds moved, -1 on failure.
    int refreshHolds(qint64 runId, qint64 holdMs);

private:
    JobQueue& m_queue;
};

// The cool-down of a proxy the site blocked is the program environment's proxyCoolDownMs.
// The pause before an unreachable proxy, or one that refused its password, is tried again.
constexpr qint64 kUnusableProxyPauseMs = 10 * 60 * 1000;

} // namespace phv::queue
