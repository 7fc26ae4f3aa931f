#include "workers/WorkerProxy.h"

#include "browser/host/Environment.h"
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/BrowsersPerProxy.h"
#include "core/ConsoleRunView.h"
#include "core/Settings.h"
#include "core/Wait.h"
#include "proxy/ProxyCheck.h"
#include "queue/JobQueue.h"

#include <QScopeGuard>
#include "queue/QueueOutage.h"
#include "workers/Coordinator.h"
#include "workers/WorkerPool.h"

#include <QDateTime>
#include <QFileInfo>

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
// A gateway whose new sessions the site keeps refusing at their check is set aside like a
// blocked proxy after this many in a row, instead of making sessions without end.
constexpr int kBlockedNewSessions = 5;
// How long the gateway's own row is held while a worker makes a session: a worker that dies
// meanwhile holds up the others no longer than this.
constexpr qint64 kSessionLockMs = 10000;

// The session id of a row (its slot mark taken off) when it is a session of `gateway`.
std::optional<QString> sessionOf(const proxy::ProxyAddress& gateway, const QString& row)
{
    const QString name = queue::proxyOfSlot(row);
    const QString pattern = gateway.displayText();
    const qsizetype at = pattern.indexOf(proxy::sessionPlaceholder());
    const QString before = pattern.left(at);
    const QString after = pattern.mid(at + proxy::sessionPlaceholder().size());
    if (name.size() <= before.size() + after.size() || !name.startsWith(before) || !name.endsWith(after))
        return std::nullopt;
    const QString id = name.mid(before.size(), name.size() - before.size() - after.size());
    const bool wellFormed = std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    return wellFormed ? std::optional<QString>(id) : std::nullopt;
}

const queue::ProxyState* stateOf(const QVector<queue::ProxyState>& states, const QString& row)
{
    const auto found =
        std::find_if(states.begin(), states.end(), [&](const queue::ProxyState& state) { return state.proxy == row; });
    return found == states.end() ? nullptr : &*found;
}

} // namespace

bool proxiesWanted(const QString& option)
{
    STRconfig config;
    STRProyecto project;
    if (option.isEmpty())
        settings::read(settings::defaultPath(), config, project);
    return !proxy::proxiesForRun(config, option).proxies.isEmpty();
}

WorkerProxy::WorkerProxy(queue::ProxyLeases& leases, queue::QueueOutage& outage, qint64 runId, QString owner,
                         QVector<proxy::ProxyAddress> proxies, const QVector<block::BlockRecogniser>& recognisers,
                         qint64 holdMs, qint64 coolDownMs, std::function<void(const QString&)> say,
                         int browsersPerProxy)
    : m_leases(leases), m_outage(outage), m_runId(runId), m_owner(std::move(owner)), m_proxies(std::move(proxies)),
      m_browsersPerProxy(std::max(1, browsersPerProxy)), m_recognisers(recognisers), m_holdMs(holdMs),
      m_coolDownMs(coolDownMs), m_say(std::move(say))
{
    m_renewal.setInterval(int(std::max<qint64>(1000, m_holdMs / 3)));
    QObject::connect(&m_renewal, &QTimer::timeout, [this] { renew(); });
}

WorkerProxy::~WorkerProxy()
{
    release();
}

QVector<WorkerProxy::Candidate> WorkerProxy::candidates(const QVector<queue::ProxyState>& states) const
{
    QVector<Candidate> addresses;
    for (const proxy::ProxyAddress& address : m_proxies) {
        if (!address.isGateway()) {
            addresses.append({address.displayText(), address, false});
            continue;
        }
        QStringList known;
        for (const queue::ProxyState& state : states)
            if (const auto id = sessionOf(address, state.proxy); id && !known.contains(*id)) {
                known.append(*id);
                const proxy::ProxyAddress session = address.withSession(*id);
                addresses.append({session.displayText(), session, true});
            }
    }
    QVector<Candidate> result;
    for (int slot = 1; slot <= m_browsersPerProxy; ++slot)
        for (const Candidate& address : addresses)
            result.append({queue::proxySlotName(address.row, slot), address.address, address.gatewaySession});
    return result;
}

const proxy::ProxyAddress* WorkerProxy::usableGateway(const QVector<queue::ProxyState>& states, qint64 now) const
{
    for (const proxy::ProxyAddress& address : m_proxies) {
        if (!address.isGateway())
            continue;
        const queue::ProxyState* state = stateOf(states, address.displayText());
        if (!state || state->blockedUntil <= now)
            return &address;
    }
    return nullptr;
}

std::optional<QString> WorkerProxy::takeNewSession(const proxy::ProxyAddress& gateway, QVector<Candidate>* choices,
                                                   bool* madeNew)
{
    *madeNew = false;
    const QString own = gateway.displayText();
    const auto lock = m_leases.take(m_runId, {own}, m_owner, kSessionLockMs);
    if (!lock)
        return std::nullopt;
    if (lock->proxy.isEmpty())
        return QString();
    std::optional<QString> result;
    // Sessions another worker made meanwhile come first, so that browsers starting together
    // share a session as far as "browsers per proxy" allows.
    const auto states = m_leases.states(m_runId);
    const qint64 now = states ? m_leases.now() : 0;
    if (states && now > 0 && !usableGateway(*states, now)) {
        result = QString(); // set aside meanwhile by another worker: look again
    } else if (states && now > 0) {
        *choices = candidates(*states);
        const auto known = m_leases.take(m_runId, rows(*choices), m_owner, m_holdMs);
        if (known && !known->proxy.isEmpty()) {
            result = known->proxy;
        } else if (known) {
            const proxy::ProxyAddress session = gateway.withSession(proxy::newSessionId());
            *choices = {Candidate{session.displayText(), session, true}};
            if (const auto fresh = m_leases.take(m_runId, rows(*choices), m_owner, m_holdMs))
                result = fresh->proxy;
            *madeNew = result && !result->isEmpty();
        }
    }
    if (*madeNew)
        return result; // the row stays held until the new session's check is told
    if (!m_leases.release(m_runId, own, m_owner))
        return std::nullopt;
    return result;
}

void WorkerProxy::releaseGatewayRow(const proxy::ProxyAddress& gateway)
{
    // A failure leaves the row to its hold's end (kSessionLockMs), as a dead worker's would.
    m_leases.release(m_runId, gateway.displayText(), m_owner);
}

QStringList WorkerProxy::rows(const QVector<Candidate>& candidates)
{
    QStringList names;
    for (const Candidate& candidate : candidates)
        names.append(candidate.row);
    return names;
}

WorkerProxy::Taken WorkerProxy::take(const QUrl& site, const std::function<bool()>& stopRequested,
                                     const std::function<bool()>& workLeft)
{
    QString lastWaitLine;
    int blockedNewSessions = 0;
    while (!stopRequested()) {
        const auto states = m_leases.states(m_runId);
        const qint64 now = states ? m_leases.now() : 0;
        if (!states || now == 0) {
            if (rideOut(stopRequested))
                continue;
            return stopRequested() ? Taken::Stopped : Taken::Failed;
        }
        QVector<Candidate> choices = candidates(*states);
        auto taken = m_leases.take(m_runId, rows(choices), m_owner, m_holdMs);
        const proxy::ProxyAddress* gateway = taken && taken->proxy.isEmpty() ? usableGateway(*states, now) : nullptr;
        bool holdingGatewayRow = false;
        // Let go at the end of this look, once a new session's check has been told to the queue.
        const auto letGo = qScopeGuard([&] {
            if (holdingGatewayRow)
                releaseGatewayRow(*gateway);
        });
        if (gateway) {
            const auto made = takeNewSession(*gateway, &choices, &holdingGatewayRow);
            if (!made) {
                taken.reset();
            } else if (made->isEmpty()) {
                responsiveWaitUnscaled(200); // another worker is making one: look again
                continue;
            } else {
                taken->proxy = *made;
            }
        }
        if (!taken) {
            if (rideOut(stopRequested))
                continue;
            return stopRequested() ? Taken::Stopped : Taken::Failed;
        }
        if (!taken->proxy.isEmpty()) {
            const auto chosen =
                std::find_if(choices.begin(), choices.end(), [&](const Candidate& c) { return c.row == taken->proxy; });
            if (chosen == choices.end())
                continue; // not a row this worker asked for: look again
            const Candidate candidate = *chosen;
            const proxy::ProxyCheckResult check = proxy::checkProxy(candidate.address, site, m_recognisers);
            if (check.works()) {
                m_proxy = candidate.address;
                m_row = candidate.row;
                m_gatewaySession = candidate.gatewaySession;
                m_holding = true;
                m_renewal.start();
                m_say(QStringLiteral("proxy %1 (first byte %2 ms)").arg(candidate.row).arg(check.firstByteMs));
                return Taken::Proxy;
            }
            const bool siteBlock = check.verdict == proxy::ProxyCheckResult::Verdict::Blocked;
            const qint64 pause = siteBlock ? m_coolDownMs : queue::kUnusableProxyPauseMs;
            const QString reason = siteBlock ? kSiteBlock
                                   : check.verdict == proxy::ProxyCheckResult::Verdict::PasswordRefused
                                       ? QStringLiteral("password refused")
                                   : check.verdict == proxy::ProxyCheckResult::Verdict::SiteUnreachable
                                       ? QStringLiteral("cannot reach the site")
                                       : QStringLiteral("unreachable");
            m_say(QStringLiteral("proxy %1: %2; skipped until %3")
                      .arg(candidate.row,
                           reason + (check.detail.isEmpty() || siteBlock ? QString()
                                                                         : QStringLiteral(" (") + check.detail + ')'),
                           clockText(pause)));
            // A gateway's own fault (unreachable, a refused password) is every session's, and a
            // site that refuses session after session refuses the gateway: its line is set aside.
            const bool gatewayFault = gateway && candidate.gatewaySession && sessionOf(*gateway, candidate.row) &&
                                      (!siteBlock || ++blockedNewSessions >= kBlockedNewSessions);
            // Marked once the queue is back; until then the proxy stays held by this worker.
            while (!m_leases.markBlocked(m_runId, taken->proxy, pause, reason) ||
                   (gatewayFault && (!m_leases.addProxies(m_runId, {gateway->displayText()}) ||
                                     !m_leases.markBlocked(m_runId, gateway->displayText(), pause, reason))))
                if (!rideOut(stopRequested))
                    return stopRequested() ? Taken::Stopped : Taken::Failed;
            if (gatewayFault)
                m_say(QStringLiteral("proxy %1: %2; no new session until %3")
                          .arg(gateway->displayText(), reason, clockText(pause)));
            continue;
        }
        if (!workLeft())
            return Taken::NoWorkLeft;
        if (taken->heldByOthers == 0) {
            m_error = everyProxyUnusable();
            if (!m_error.isEmpty())
                return Taken::NoneUsable;
        }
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

bool WorkerProxy::rideOut(const std::function<bool()>& stopRequested)
{
    if (!m_outage.noteFailure()) {
        m_error = m_leases.lastError();
        return false;
    }
    if (m_outage.waitUntilBack(stopRequested))
        return true;
    if (!stopRequested())
        m_error = QStringLiteral("the job queue %1 stayed unreachable for %2 s")
                      .arg(m_leases.queue().address().displayText())
                      .arg(m_outage.elapsedMs() / 1000);
    return false;
}

QString WorkerProxy::everyProxyUnusable()
{
    const auto states = m_leases.states(m_runId);
    const qint64 now = m_leases.now();
    if (!states || now == 0)
        return {};
    // Each line of the list by its first row: a proxy's (a fault marks every row of its address),
    // a gateway's own.
    QStringList faults;
    for (const proxy::ProxyAddress& address : m_proxies) {
        const queue::ProxyState* state = stateOf(*states, address.displayText());
        if (!state || state->blockedUntil <= now || state->blockedReason == kSiteBlock ||
            state->blockedReason.isEmpty())
            return {};
        faults.append(state->proxy + QStringLiteral(": ") + state->blockedReason);
    }
    if (faults.isEmpty())
        return {};
    return QStringLiteral("every proxy of the run cannot be used (%1)").arg(faults.join(QStringLiteral(", ")));
}

void WorkerProxy::renew()
{
    // While the queue is away whoever waits for it reconnects; the holds of the time away are
    // given back before anything else (QueueOutage), so nothing is lost by not renewing now.
    if (!m_holding || m_outage.active())
        return;
    if (!m_leases.renew(m_runId, m_row, m_owner, m_holdMs) && !m_outage.noteFailure())
        m_say(QStringLiteral("proxy %1: the hold could not be renewed: %2").arg(m_row, m_leases.lastError()));
}

void WorkerProxy::release()
{
    m_renewal.stop();
    if (m_holding)
        m_leases.release(m_runId, m_row, m_owner);
    m_holding = false;
}

void WorkerProxy::markCurrentBlocked(bool keepHold)
{
    const qint64 coolDown = m_coolDownMs;
    m_leases.markBlocked(m_runId, m_row, coolDown, kSiteBlock, keepHold);
    if (!keepHold) {
        m_holding = false;
        m_renewal.stop();
    }
    m_say(QStringLiteral("proxy %1 blocked by the site until %2%3")
              .arg(m_row, clockText(coolDown),
                   !keepHold  ? QStringLiteral("; a new worker takes the next free proxy")
                   : m_rotate ? QStringLiteral("; no other proxy is free, backing off")
                              : QStringLiteral("; switching to another proxy is off, backing off")));
}

int WorkerProxy::otherFreeProxies()
{
    const auto states = m_leases.states(m_runId);
    const qint64 now = states ? m_leases.now() : 0;
    if (!states || now == 0)
        return -1;
    // The other rows of this worker's address share its block.
    QStringList others;
    for (const Candidate& candidate : candidates(*states))
        if (queue::proxyOfSlot(candidate.row) != queue::proxyOfSlot(m_row))
            others.append(candidate.row);
    const int free = others.isEmpty() ? 0 : m_leases.freeCount(m_runId, others, m_owner);
    if (free < 0)
        return -1;
    return free + (usableGateway(*states, now) ? 1 : 0);
}

WorkerProxyBinding::WorkerProxyBinding() = default;
WorkerProxyBinding::~WorkerProxyBinding() = default;

std::optional<int> WorkerProxyBinding::bind(AppContext& context, const QString& proxiesOption, qint64 runId,
                                            const QString& owner, queue::JobQueue& queue, queue::QueueOutage& outage,
                                            const std::function<bool()>& stopRequested,
                                            const std::function<void(const QString&)>& fail)
{
    const proxy::ProxyChoice proxies = proxy::proxiesForRun(context.config, proxiesOption);
    if (proxies.proxies.isEmpty())
        return std::nullopt;
    m_leases = std::make_unique<queue::ProxyLeases>(queue);
    m_proxy = std::make_unique<WorkerProxy>(*m_leases, outage, runId, owner,
                                            proxy::preferredOrder(context.config, proxies.proxies),
                                            block::blockRecognisers(context.endpoints), context.environment.leaseMs,
                                            context.environment.proxyCoolDownMs, printLine, browsersPerProxy());
    const auto workLeft = [&queue, runId] {
        const auto counts = queue.counts(runId);
        return !counts || counts->waiting + counts->leased > 0;
    };
    switch (m_proxy->take(QUrl(context.endpoints.mapSite + QStringLiteral("/maps?hl=en")), stopRequested, workLeft)) {
    case WorkerProxy::Taken::Proxy:
        break;
    case WorkerProxy::Taken::NoWorkLeft:
        printLine(QStringLiteral("no jobs left; 0 done here"));
        return 0;
    case WorkerProxy::Taken::Stopped:
        return 3;
    case WorkerProxy::Taken::Failed:
        fail(m_proxy->lastError());
        return 2;
    case WorkerProxy::Taken::NoneUsable:
        printLine(m_proxy->lastError());
        return kWorkerExitNoProxy;
    }
    const proxy::ProxyAddress& address = m_proxy->proxy();
    browser::useProxyForProcess(address.serverText(), address.user, address.password);
    proxy::recordProxyInUse(context.config, address, false);
    const bool rotate = context.config.proxyAutoRotar == 1 || m_proxy->onGatewaySession();
    m_proxy->setRotation(rotate);
    m_policy = std::make_unique<ProxyBlockPolicy>(*m_proxy, rotate);
    return std::nullopt;
}

QString prepareRunProxies(AppContext& context, const QString& proxiesOption,
                          const std::function<void(const QString&)>& say)
{
    const proxy::ProxyChoice proxies = proxy::proxiesForRun(context.config, proxiesOption);
    for (const QString& problem : proxies.problems)
        say(problem);
    proxy::forgetProxyPassword(context.config);
    if (proxies.proxies.isEmpty() || proxiesOption.isEmpty())
        return {};
    return QFileInfo(proxies.listPath).absoluteFilePath();
}

void showRunProxies(AppContext& context, const QString& proxiesOption, const QString& queueAddress)
{
    const proxy::ProxyChoice proxies = proxy::proxiesForRun(context.config, proxiesOption);
    if (proxies.proxies.isEmpty())
        return;
    queue::JobQueue queue;
    if (!queue.open(queueAddress, context.proyecto.rutaPROYECTO))
        return;
    queue::ProxyLeases leases(queue);
    const qint64 runId = queue.openRun(context.proyecto.rutaPROYECTO);
    const auto states = leases.states(runId);
    const qint64 now = leases.now();
    if (!states || runId == 0)
        return;
    const queue::ProxyState* last = nullptr;
    for (const queue::ProxyState& state : *states) {
        QString line = QStringLiteral("proxy %1: ").arg(state.proxy);
        if (state.blockedUntil > now)
            line += QStringLiteral("%1 until %2").arg(state.blockedReason,
                                                       QDateTime::fromMSecsSinceEpoch(state.blockedUntil)
                                                           .toString(QStringLiteral("HH:mm:ss")));
        else
            line += state.lastTaken > 0 ? QStringLiteral("used") : QStringLiteral("not used");
        if (state.blocks > 0)
            line += QStringLiteral(", blocked by the site %1 times").arg(state.blocks);
        printLine(QStringLiteral("run: ") + line);
        if (state.lastTaken > 0 && (!last || state.lastTaken > last->lastTaken))
            last = &state;
    }
    for (const proxy::ProxyAddress& address : proxies.proxies)
        if (last && address.displayText() == last->proxy)
            proxy::recordProxyInUse(context.config, address, last->blockedUntil > now);
}

} // namespace phv::workers
