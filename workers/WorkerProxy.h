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

#include "proxy/ProxySettings.h"
#include "proxy/policy/ProxyBlockPolicy.h"
#include "queue/ProxyLeases.h"

#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

struct AppContext;

namespace phv::workers {

// True when this command line's run goes through proxies (--proxies FILE with a usable list,
// or the settings' usarProxy with a usable proxies.txt): it then takes the shared-run path.
bool proxiesWanted(int argc, char** argv);

class WorkerProxy final : public proxy::ProxyRotation
{
public:
    WorkerProxy(queue::ProxyLeases& leases, qint64 runId, QString owner, QVector<proxy::ProxyAddress> proxies,
                qint64 holdMs, std::function<void(const QString&)> say);
    ~WorkerProxy() override;

    enum class Taken { Proxy, NoWorkLeft, Stopped, Failed };
    // Waits until a proxy is free and passes its check against `site`. workLeft() is asked
    // while waiting: without work the worker ends.
    Taken take(const QUrl& site, const std::function<bool()>& stopRequested, const std::function<bool()>& workLeft);
    const proxy::ProxyAddress& proxy() const { return m_proxy; }
    void release();
    QString lastError() const { return m_error; }

    QString currentProxy() const override { return m_proxy.displayText(); }
    void markCurrentBlocked(bool keepHold) override;
    int otherFreeProxies() override;

private:
    void renew();

    queue::ProxyLeases& m_leases;
    qint64 m_runId;
    QString m_owner;
    QVector<proxy::ProxyAddress> m_proxies;
    QStringList m_names;
    qint64 m_holdMs;
    std::function<void(const QString&)> m_say;
    proxy::ProxyAddress m_proxy;
    bool m_holding = false;
    QTimer m_renewal;
    QString m_error;
};

} // namespace phv::workers
