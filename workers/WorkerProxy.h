#pragma once
// A worker's proxy: a harvest with proxies runs in worker processes, each bound to one proxy,
// since the browser engine takes its proxy once per process. The worker takes a proxy no
// other worker of the run holds (the job queue keeps who holds which and which are blocked),
// checks it with a plain HTTP client, points its browser engine at it, and keeps the hold
// while it works. A proxy that cannot be reached or refuses its password is named (masked),
// set aside for a while and skipped; when every proxy is held or blocked the worker waits.
// When the site blocks the proxy, the proxy block policy ends the job's search and the worker
// process exits with kWorkerExitNewProxy: the pool starts a new worker, which takes the next
// free proxy.
//
// A gateway line of the list stands for as many proxies as there are browsers: a worker that
// finds no free proxy or known session takes a new session of it (a new outgoing address), and
// its sessions are held like proxies. With "browsers per proxy" above 1 each address has that
// many rows (ProxyLeases.h), so that many browsers share it.

#include "common/BlockRecognisers.h"
#include "proxy/ProxySettings.h"
#include "queue/ProxyLeases.h"
#include "workers/ProxyBlockPolicy.h"

#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

struct AppContext;

namespace phv::queue {
class JobQueue;
class QueueOutage;
} // namespace phv::queue

namespace phv::workers {

// True when a run with this --proxies FILE (empty: not given) goes through proxies (a usable
// list in FILE, or the settings' usarProxy with a usable proxies.txt): it then takes the
// shared-run path.
bool proxiesWanted(const QString& proxiesOption);

class WorkerProxy final : public ProxyRotation
{
public:
    // The holds go through the job queue's connection; while its database is away they are
    // ridden out with the worker's `outage`, as its jobs are.
    WorkerProxy(queue::ProxyLeases& leases, queue::QueueOutage& outage, qint64 runId, QString owner,
                QVector<proxy::ProxyAddress> proxies, const QVector<block::BlockRecogniser>& recognisers, qint64 holdMs,
                qint64 coolDownMs, std::function<void(const QString&)> say, int browsersPerProxy = 1);
    ~WorkerProxy() override;

    enum class Taken { Proxy, NoWorkLeft, Stopped, Failed, NoneUsable };
    // Waits until a proxy is free and passes its check against `site`. workLeft() is asked
    // while waiting: without work the worker ends. NoneUsable: no other worker holds one and
    // every proxy of the run failed its check (unreachable, password refused, no way to the
    // site), so waiting would never end; lastError() names them.
    Taken take(const QUrl& site, const std::function<bool()>& stopRequested, const std::function<bool()>& workLeft);
    // The proxy in use; a gateway's with its session id in the user name.
    const proxy::ProxyAddress& proxy() const { return m_proxy; }
    // True when the proxy in use is a session of a gateway line: a new session costs nothing, so
    // a block always moves the browser to one.
    bool onGatewaySession() const { return m_gatewaySession; }
    void release();
    QString lastError() const { return m_error; }

    // The settings' proxyAutoRotar, as the block policy follows it: what a back-off says why.
    void setRotation(bool on) { m_rotate = on; }

    QString currentProxy() const override { return m_row; }
    void markCurrentBlocked(bool keepHold) override;
    int otherFreeProxies() override;

private:
    struct Candidate
    {
        QString row; // its row in the run's proxy table
        proxy::ProxyAddress address;
        bool gatewaySession = false;
    };
    // Every row this worker may take, in the order taken: each address once before any is
    // shared, a gateway's sessions known to the run after the list's proxies.
    QVector<Candidate> candidates(const QVector<queue::ProxyState>& states) const;
    // The first gateway line not set aside for a fault of its own; null when none.
    const proxy::ProxyAddress* usableGateway(const QVector<queue::ProxyState>& states, qint64 now) const;
    // One worker of the run at a time makes a gateway's new session, holding the gateway's own
    // row meanwhile. The row taken: a session another worker just made, or a new one; empty
    // while another worker holds the gateway's row; nothing on a failure of the queue.
    // *madeNew: a new session was made, and the gateway's row is still held for its check
    // (released with releaseGatewayRow once the check has been told to the queue), so a
    // gateway that refuses its password costs one session's check, not one per worker.
    std::optional<QString> takeNewSession(const proxy::ProxyAddress& gateway, QVector<Candidate>* choices,
                                          bool* madeNew);
    void releaseGatewayRow(const proxy::ProxyAddress& gateway);
    static QStringList rows(const QVector<Candidate>& candidates);
    void renew();
    // After a failed call on the proxy table: waits while its database is away. True once it is
    // back; false for any other failure, past the outage limit or on a stop (lastError() set
    // unless stopped).
    bool rideOut(const std::function<bool()>& stopRequested);
    // Every proxy set aside for a fault of its own, none for the site's block: the text naming
    // them; empty otherwise.
    QString everyProxyUnusable();

    queue::ProxyLeases& m_leases;
    queue::QueueOutage& m_outage;
    qint64 m_runId;
    QString m_owner;
    QVector<proxy::ProxyAddress> m_proxies;
    int m_browsersPerProxy = 1;
    QVector<block::BlockRecogniser> m_recognisers;
    qint64 m_holdMs;
    qint64 m_coolDownMs; // how long a proxy the site blocked is left out
    std::function<void(const QString&)> m_say;
    proxy::ProxyAddress m_proxy;
    QString m_row;
    bool m_gatewaySession = false;
    bool m_holding = false;
    bool m_rotate = false;
    QTimer m_renewal;
    QString m_error;
};

// A worker process's proxy when its run uses proxies: the connection to the run's proxy table,
// the hold and the block policy, made before the browser starts.
class WorkerProxyBinding
{
public:
    WorkerProxyBinding();
    ~WorkerProxyBinding();
    // Takes a free proxy (proxiesForRun with --proxies FILE or the settings) and points the
    // browser engine at it; without proxies does nothing. Returns nothing when the worker goes
    // on, or its exit code: 0 (no work left), 3 (stopped), 2 (failed, said through fail).
    // The proxy's hold is kept in `queue`, on its connection, and rides out its outages with
    // `outage` (the one of the worker's job loop).
    std::optional<int> bind(AppContext& context, const QString& proxiesOption, qint64 runId, const QString& owner,
                            queue::JobQueue& queue, queue::QueueOutage& outage,
                            const std::function<bool()>& stopRequested,
                            const std::function<void(const QString&)>& fail);
    // The engine's block policy; null without proxies (the default back-off).
    search::BlockPolicy* blockPolicy() const { return m_policy.get(); }
    // True when the block policy ended the job to take another proxy.
    bool switchWanted() const { return m_policy && m_policy->switchWanted(); }

private:
    std::unique_ptr<queue::ProxyLeases> m_leases;
    std::unique_ptr<WorkerProxy> m_proxy;
    std::unique_ptr<ProxyBlockPolicy> m_policy;
};

// The coordinator's side, before the run: the list's problems said through `say`, the password
// of proxyUsado forgotten (the run's settings go into the queue), and the list file its workers
// are told (absolute; empty when the option was not given or the list holds no proxy).
QString prepareRunProxies(AppContext& context, const QString& proxiesOption,
                          const std::function<void(const QString&)>& say);
// After the run: every proxy of the run and its state ("run: proxy …: used"), and the proxy
// last taken into the settings' proxyUsado.
void showRunProxies(AppContext& context, const QString& proxiesOption, const QString& queueAddress);

} // namespace phv::workers
