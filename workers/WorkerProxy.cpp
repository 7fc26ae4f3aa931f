#include "workers/WorkerProxy.h"

#include "common/ProgramFolder.h"
#include "core/Settings.h"
#include "core/Wait.h"
#include "proxy/ProxyCheck.h"

#include <QDateTime>

#include <algorithm>

namespace phv::workers {

namespace {
// The longest wait for a proxy before the worker looks again.
constexpr qint64 kMostWaitMs = 30000;
constexpr qint64 kLeastWaitMs = 1000;
const QString kSiteBlock = QStringLiteral("blocked by the site");

QString clockText(qint64 fromNowMs)
{
    return QDateTime::currentDateTime().addMSecs(fromNowMs).toString(QStringLiteral("HH:mm:ss"));
}
} // namespace

bool proxiesWanted(int argc, char** argv)
{
    const QString option = proxy::proxiesOption(argc, argv);
    STRconfig config;
    STRProyecto project;
    if (option.isEmpty())
        settings::read(settings::defaultPath(), config, project);
    return !proxy::proxiesForRun(config, option).proxies.isEmpty();
}

WorkerProxy::WorkerProxy(queue::ProxyLeases& leases, qint64 runId, QString owner,
                         QVector<proxy::ProxyAddress> proxies, qint64 holdMs, std::function<void(const QString&)> say)
    : m_leases(leases), m_runId(runId), m_owner(std::move(owner)), m_proxies(std::move(proxies)), m_holdMs(holdMs),
      m_say(std::move(say))
{
    for (const proxy::ProxyAddress& address : m_proxies)
        m_names.append(address.displayText());
    m_renewal.setInterval(int(std::max<qint64>(1000, m_holdMs / 3)));
    QObject::connect(&m_renewal, &QTimer::timeout, [this] { renew(); });
}

WorkerProxy::~WorkerProxy()
{
    release();
}

WorkerProxy::Taken WorkerProxy::take(const QUrl& site, const std::function<bool()>& stopRequested,
                                     const std::function<bool()>& workLeft)
{
    QString lastWaitLine;
    while (!stopRequested()) {
        const auto taken = m_leases.take(m_runId, m_names, m_owner, m_holdMs);
        if (!taken) {
            m_error = m_leases.lastError();
            return Taken::Failed;
        }
        if (!taken->proxy.isEmpty()) {
            const proxy::ProxyAddress& candidate = m_proxies.at(int(m_names.indexOf(taken->proxy)));
            const proxy::ProxyCheckResult check = proxy::checkProxy(candidate, site);
            if (check.works()) {
                m_proxy = candidate;
                m_holding = true;
                m_renewal.start();
                m_say(QStringLiteral("proxy %1 (first byte %2 ms)").arg(candidate.displayText()).arg(check.firstByteMs));
                return Taken::Proxy;
            }
            const bool siteBlock = check.verdict == proxy::ProxyCheckResult::Verdict::Blocked;
            const qint64 pause = siteBlock ? queue::proxyCoolDownMs() : queue::kUnusableProxyPauseMs;
            const QString reason = siteBlock ? kSiteBlock
                                   : check.verdict == proxy::ProxyCheckResult::Verdict::PasswordRefused
                                       ? QStringLiteral("password refused")
                                   : check.verdict == proxy::ProxyCheckResult::Verdict::SiteUnreachable
                                       ? QStringLiteral("cannot reach the site")
                                       : QStringLiteral("unreachable");
            m_say(QStringLiteral("proxy %1: %2; skipped until %3")
                      .arg(candidate.displayText(), reason + (check.detail.isEmpty() || siteBlock
                                                                  ? QString()
                                                                  : QStringLiteral(" (") + check.detail + ')'),
                           clockText(pause)));
            if (!m_leases.markBlocked(m_runId, taken->proxy, pause, reason)) {
                m_error = m_leases.lastError();
                return Taken::Failed;
            }
            continue;
        }
        if (!workLeft())
            return Taken::NoWorkLeft;
        const qint64 wait = std::clamp(taken->nextChangeMs < 0 ? kMostWaitMs : taken->nextChangeMs + 200,
                                       kLeastWaitMs, kMostWaitMs);
        const QString line = taken->blocked > 0 && taken->heldByOthers == 0
                                 ? QStringLiteral("every proxy is blocked or cannot be used; next try at %1")
                                       .arg(clockText(taken->nextChangeMs))
                                 : QStringLiteral("no free proxy (%1 held by other workers, %2 blocked); waiting")
                                       .arg(taken->heldByOthers)
                                       .arg(taken->blocked);
        if (line != lastWaitLine)
            m_say(line);
        lastWaitLine = line;
        for (qint64 waited = 0; waited < wait && !stopRequested(); waited += 200)
            responsiveWaitUnscaled(200);
    }
    return Taken::Stopped;
}

void WorkerProxy::renew()
{
    if (m_holding && !m_leases.renew(m_runId, m_proxy.displayText(), m_owner, m_holdMs))
        m_say(QStringLiteral("proxy %1: the hold could not be renewed: %2")
                  .arg(m_proxy.displayText(), m_leases.lastError()));
}

void WorkerProxy::release()
{
    m_renewal.stop();
    if (m_holding)
        m_leases.release(m_runId, m_proxy.displayText(), m_owner);
    m_holding = false;
}

void WorkerProxy::markCurrentBlocked(bool keepHold)
{
    const qint64 coolDown = queue::proxyCoolDownMs();
    m_leases.markBlocked(m_runId, m_proxy.displayText(), coolDown, kSiteBlock, keepHold);
    if (!keepHold) {
        m_holding = false;
        m_renewal.stop();
    }
    m_say(QStringLiteral("proxy %1 blocked by the site until %2%3")
              .arg(m_proxy.displayText(), clockText(coolDown),
                   keepHold ? QStringLiteral("; no other proxy is free, backing off")
                            : QStringLiteral("; a new worker takes the next free proxy")));
}

int WorkerProxy::otherFreeProxies()
{
    return m_leases.freeCount(m_runId, m_names, m_owner);
}

} // namespace phv::workers
