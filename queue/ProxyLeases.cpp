#include "queue/ProxyLeases.h"

#include "queue/JobQueueShared.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace phv::queue {

namespace {

// How a statement on the proxy table the database refused is named.
const QString kRefused = QStringLiteral("Proxy table statement failed");

const char* const kStateColumns = "proxy, holder, held_until, blocked_until, blocked_reason, blocks, last_taken";

ProxyState stateFromQuery(const QSqlQuery& query)
{
    ProxyState state;
    state.proxy = query.value(0).toString();
    state.holder = query.value(1).toString();
    state.heldUntil = query.value(2).toLongLong();
    state.blockedUntil = query.value(3).toLongLong();
    state.blockedReason = query.value(4).toString();
    state.blocks = query.value(5).toInt();
    state.lastTaken = query.value(6).toLongLong();
    return state;
}

bool takeable(const ProxyState& state, qint64 now, const QString& owner)
{
    const bool held = !state.holder.isEmpty() && state.heldUntil > now && state.holder != owner;
    return !held && state.blockedUntil <= now;
}

const QString kSlotMark = QStringLiteral(" #");

} // namespace

QString proxySlotName(const QString& proxy, int slot)
{
    return slot <= 1 ? proxy : proxy + kSlotMark + QString::number(slot);
}

QString proxyOfSlot(const QString& name)
{
    const qsizetype mark = name.lastIndexOf(kSlotMark);
    if (mark < 0)
        return name;
    bool number = false;
    name.mid(mark + kSlotMark.size()).toInt(&number);
    return number ? name.left(mark) : name;
}

QString ProxyLeases::lastError() const
{
    return m_queue.lastError();
}

bool ProxyLeases::addProxies(qint64 runId, const QStringList& proxies)
{
    m_queue.m_error.clear();
    for (const QString& proxy : proxies)
        if (m_queue.write(QStringLiteral("INSERT INTO run_proxies (run_id, proxy) VALUES (?, ?) "
                                         "ON CONFLICT (run_id, proxy) DO NOTHING"),
                          {runId, proxy}, kRefused) < 0)
            return false;
    return true;
}

std::optional<ProxyTake> ProxyLeases::take(qint64 runId, const QStringList& proxies, const QString& owner,
                                           qint64 holdMs)
{
    m_queue.m_error.clear();
    if (!addProxies(runId, proxies))
        return std::nullopt;
    JobQueue::Transaction transaction(m_queue);
    if (!transaction.isOpen())
        return std::nullopt;
    bool ok = false;
    // Every row of the run locked at once: takers queue behind each other, so two never pick
    // the same proxy (SQLite holds its write lock from BEGIN IMMEDIATE on).
    QSqlQuery query = m_queue.run(QStringLiteral("SELECT %1, %2 FROM run_proxies WHERE run_id = ?%3")
                                      .arg(QLatin1String(kStateColumns), m_queue.nowMs(), m_queue.forUpdate(false)),
                                  {runId}, &ok, kRefused);
    if (!ok)
        return std::nullopt;
    QHash<QString, ProxyState> states;
    qint64 now = 0;
    while (query.next()) {
        const ProxyState state = stateFromQuery(query);
        now = query.value(7).toLongLong();
        states.insert(state.proxy, state);
    }
    query.finish();
    if (now == 0) {
        bool clockOk = false;
        QSqlQuery clock = m_queue.run(QStringLiteral("SELECT %1").arg(m_queue.nowMs()), {}, &clockOk, kRefused);
        if (clockOk && clock.next())
            now = clock.value(0).toLongLong();
    }
    ProxyTake result;
    for (const QString& proxy : proxies) {
        const ProxyState state = states.value(proxy);
        if (result.proxy.isEmpty() && takeable(state, now, owner)) {
            result.proxy = proxy;
            continue;
        }
        if (state.blockedUntil > now) {
            ++result.blocked;
            const qint64 left = state.blockedUntil - now;
            result.nextChangeMs = result.nextChangeMs < 0 ? left : std::min(result.nextChangeMs, left);
        } else if (!state.holder.isEmpty() && state.holder != owner && state.heldUntil > now) {
            ++result.heldByOthers;
            const qint64 left = state.heldUntil - now;
            result.nextChangeMs = result.nextChangeMs < 0 ? left : std::min(result.nextChangeMs, left);
        }
    }
    if (!result.proxy.isEmpty() &&
        m_queue.write(QStringLiteral("UPDATE run_proxies SET holder = ?, held_until = ?, last_taken = ? "
                                     "WHERE run_id = ? AND proxy = ?"),
                      {owner, now + holdMs, now, runId, result.proxy}, kRefused) < 0)
        return std::nullopt;
    if (!transaction.commit())
        return std::nullopt;
    return result;
}

bool ProxyLeases::renew(qint64 runId, const QString& proxy, const QString& owner, qint64 holdMs)
{
    m_queue.m_error.clear();
    const int changed = m_queue.write(QStringLiteral("UPDATE run_proxies SET held_until = %1 + ? WHERE run_id = ? AND "
                                                     "proxy = ? AND holder = ?")
                                          .arg(m_queue.nowMs()),
                                      {holdMs, runId, proxy, owner}, kRefused);
    if (changed == 0)
        m_queue.fail(QStringLiteral("The proxy %1 is no longer held by this worker").arg(proxy), {});
    return changed > 0;
}

bool ProxyLeases::release(qint64 runId, const QString& proxy, const QString& owner)
{
    m_queue.m_error.clear();
    return m_queue.write(QStringLiteral("UPDATE run_proxies SET holder = NULL, held_until = NULL "
                                        "WHERE run_id = ? AND proxy = ? AND holder = ?"),
                         {runId, proxy, owner}, kRefused) >= 0;
}

bool ProxyLeases::markBlocked(qint64 runId, const QString& proxy, qint64 coolDownMs, const QString& reason,
                              bool keepHold)
{
    m_queue.m_error.clear();
    const bool siteBlock = reason == QLatin1String("blocked by the site");
    // The row itself loses its hold and counts the block; every row of the address is blocked.
    const QString address = proxyOfSlot(proxy);
    const QString slotPrefix = address + kSlotMark;
    QVariantList values{coolDownMs, reason, proxy, siteBlock ? 1 : 0};
    if (!keepHold)
        values << proxy << proxy;
    values << runId << address << slotPrefix.size() << slotPrefix;
    return m_queue.write(QStringLiteral("UPDATE run_proxies SET blocked_until = %1 + ?, blocked_reason = ?, "
                                        "blocks = blocks + CASE WHEN proxy = ? THEN ? ELSE 0 END%2 "
                                        "WHERE run_id = ? AND (proxy = ? OR substr(proxy, 1, ?) = ?)")
                             .arg(m_queue.nowMs(),
                                  keepHold ? QString()
                                           : QStringLiteral(", holder = CASE WHEN proxy = ? THEN NULL ELSE holder END, "
                                                            "held_until = CASE WHEN proxy = ? THEN NULL ELSE "
                                                            "held_until END")),
                         values, kRefused) >= 0;
}

int ProxyLeases::freeCount(qint64 runId, const QStringList& proxies, const QString& owner)
{
    const auto all = states(runId);
    if (!all)
        return -1;
    const qint64 current = now();
    if (current == 0)
        return -1;
    int count = 0;
    for (const ProxyState& state : *all)
        if (proxies.contains(state.proxy) && state.holder != owner && takeable(state, current, owner))
            ++count;
    // Proxies of the caller's list that no worker registered yet are free too.
    for (const QString& proxy : proxies)
        if (std::none_of(all->begin(), all->end(), [&](const ProxyState& s) { return s.proxy == proxy; }))
            ++count;
    return count;
}

std::optional<QVector<ProxyState>> ProxyLeases::states(qint64 runId)
{
    m_queue.m_error.clear();
    bool ok = false;
    QSqlQuery query = m_queue.run(
        QStringLiteral("SELECT %1 FROM run_proxies WHERE run_id = ? ORDER BY proxy").arg(QLatin1String(kStateColumns)),
        {runId}, &ok, kRefused);
    if (!ok)
        return std::nullopt;
    QVector<ProxyState> result;
    while (query.next())
        result.append(stateFromQuery(query));
    return result;
}

qint64 ProxyLeases::now()
{
    bool ok = false;
    QSqlQuery query = m_queue.run(QStringLiteral("SELECT %1").arg(m_queue.nowMs()), {}, &ok, kRefused);
    return ok && query.next() ? query.value(0).toLongLong() : 0;
}

int ProxyLeases::refreshHolds(qint64 runId, qint64 holdMs)
{
    m_queue.m_error.clear();
    return m_queue.write(QStringLiteral("UPDATE run_proxies SET held_until = %1 + ? WHERE run_id = ? AND "
                                        "holder IS NOT NULL AND held_until < %1 + ?")
                             .arg(m_queue.nowMs()),
                         {holdMs, runId, holdMs}, kRefused);
}

} // namespace phv::queue
