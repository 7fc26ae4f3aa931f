#include "queue/ProxyLeases.h"
#include "queue/SqlStatements.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace phv::queue {

namespace {

QString newConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("phv_proxies_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(++counter);
}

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

} // namespace

qint64 proxyCoolDownMs()
{
    bool ok = false;
    const qint64 seconds = qEnvironmentVariable("PLACEHARVEST_PROXY_COOLDOWN_SECONDS").toLongLong(&ok);
    return ok && seconds >= 1 && seconds <= 86400 ? seconds * 1000 : 30 * 60 * 1000;
}

ProxyLeases::ProxyLeases() = default;

ProxyLeases::~ProxyLeases()
{
    close();
}

bool ProxyLeases::fail(const QString& what, const QString& detail)
{
    m_error = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

QString ProxyLeases::nowMs() const
{
    return databaseNowMs(isPostgresql());
}

QSqlQuery ProxyLeases::run(const QString& sql, const QVariantList& values, bool* ok)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    const bool done = execStatement(query, sql, values);
    if (!done)
        fail(QStringLiteral("Proxy table statement failed"), query.lastError().text());
    *ok = done;
    return query;
}

int ProxyLeases::write(const QString& sql, const QVariantList& values)
{
    bool ok = false;
    QSqlQuery query = run(sql, values, &ok);
    return ok ? std::max(0, query.numRowsAffected()) : -1;
}

bool ProxyLeases::begin()
{
    return write(isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) >= 0;
}

bool ProxyLeases::commit()
{
    if (write(QStringLiteral("COMMIT")) >= 0)
        return true;
    rollback();
    return false;
}

void ProxyLeases::rollback()
{
    const QString error = m_error;
    write(QStringLiteral("ROLLBACK"));
    m_error = error;
}

bool ProxyLeases::open(const QString& address, const QString& projectFolder)
{
    close();
    m_error.clear();
    if (!parseQueueAddress(address, projectFolder, &m_address, &m_error))
        return false;
    const QString driver = isPostgresql() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("The Qt SQL driver %1 is missing").arg(driver), {});
    m_connectionName = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
        if (isPostgresql()) {
            db.setHostName(m_address.host);
            db.setPort(m_address.port);
            db.setUserName(m_address.user);
            db.setDatabaseName(m_address.database);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        } else {
            if (!QFileInfo(QFileInfo(m_address.sqliteFile).absolutePath()).isDir())
                return fail(QStringLiteral("The project folder of the job queue does not exist"),
                            QFileInfo(m_address.sqliteFile).absolutePath());
            db.setDatabaseName(m_address.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
        }
        if (!db.open()) {
            const QString detail = db.lastError().text();
            close();
            return fail(QStringLiteral("Cannot open the job queue %1").arg(m_address.displayText()), detail);
        }
    }
    if (!begin())
        return false;
    // Workers that start together would otherwise race to create the table.
    // The server's notice that the table exists would reach standard error.
    if ((isPostgresql() && (write(QStringLiteral("SELECT pg_advisory_xact_lock(7301419)")) < 0 ||
                            write(QStringLiteral("SET LOCAL client_min_messages TO warning")) < 0)) ||
        write(QStringLiteral("CREATE TABLE IF NOT EXISTS run_proxies (run_id BIGINT NOT NULL, proxy TEXT NOT NULL, "
                             "holder TEXT, held_until BIGINT, blocked_until BIGINT NOT NULL DEFAULT 0, "
                             "blocked_reason TEXT NOT NULL DEFAULT '', blocks INTEGER NOT NULL DEFAULT 0, "
                             "last_taken BIGINT NOT NULL DEFAULT 0, PRIMARY KEY (run_id, proxy))")) < 0) {
        rollback();
        const QString error = m_error;
        close();
        m_error = error;
        return false;
    }
    return commit();
}

void ProxyLeases::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool ProxyLeases::addProxies(qint64 runId, const QStringList& proxies)
{
    m_error.clear();
    for (const QString& proxy : proxies)
        if (write(QStringLiteral("INSERT INTO run_proxies (run_id, proxy) VALUES (?, ?) "
                                 "ON CONFLICT (run_id, proxy) DO NOTHING"),
                  {runId, proxy}) < 0)
            return false;
    return true;
}

std::optional<ProxyTake> ProxyLeases::take(qint64 runId, const QStringList& proxies, const QString& owner,
                                           qint64 holdMs)
{
    m_error.clear();
    if (!addProxies(runId, proxies) || !begin())
        return std::nullopt;
    bool ok = false;
    // Every row of the run locked at once: takers queue behind each other, so two never pick
    // the same proxy (SQLite holds its write lock from BEGIN IMMEDIATE on).
    QSqlQuery query = run(QStringLiteral("SELECT %1, %2 FROM run_proxies WHERE run_id = ?%3")
                              .arg(QLatin1String(kStateColumns), nowMs(),
                                   isPostgresql() ? QStringLiteral(" FOR UPDATE") : QString()),
                          {runId}, &ok);
    if (!ok) {
        rollback();
        return std::nullopt;
    }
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
        QSqlQuery clock = run(QStringLiteral("SELECT %1").arg(nowMs()), {}, &clockOk);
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
        write(QStringLiteral("UPDATE run_proxies SET holder = ?, held_until = ?, last_taken = ? "
                             "WHERE run_id = ? AND proxy = ?"),
              {owner, now + holdMs, now, runId, result.proxy}) < 0) {
        rollback();
        return std::nullopt;
    }
    if (!commit())
        return std::nullopt;
    return result;
}

bool ProxyLeases::renew(qint64 runId, const QString& proxy, const QString& owner, qint64 holdMs)
{
    m_error.clear();
    const int changed = write(QStringLiteral("UPDATE run_proxies SET held_until = %1 + ? WHERE run_id = ? AND "
                                             "proxy = ? AND holder = ?")
                                  .arg(nowMs()),
                              {holdMs, runId, proxy, owner});
    if (changed == 0)
        fail(QStringLiteral("The proxy %1 is no longer held by this worker").arg(proxy), {});
    return changed > 0;
}

bool ProxyLeases::release(qint64 runId, const QString& proxy, const QString& owner)
{
    m_error.clear();
    return write(QStringLiteral("UPDATE run_proxies SET holder = NULL, held_until = NULL "
                                "WHERE run_id = ? AND proxy = ? AND holder = ?"),
                 {runId, proxy, owner}) >= 0;
}

bool ProxyLeases::markBlocked(qint64 runId, const QString& proxy, qint64 coolDownMs, const QString& reason,
                              bool keepHold)
{
    m_error.clear();
    const bool siteBlock = reason == QLatin1String("blocked by the site");
    return write(QStringLiteral("UPDATE run_proxies SET %2blocked_until = %1 + ?, "
                                "blocked_reason = ?, blocks = blocks + ? WHERE run_id = ? AND proxy = ?")
                     .arg(nowMs(), keepHold ? QString() : QStringLiteral("holder = NULL, held_until = NULL, ")),
                 {coolDownMs, reason, siteBlock ? 1 : 0, runId, proxy}) >= 0;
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
    m_error.clear();
    bool ok = false;
    QSqlQuery query = run(QStringLiteral("SELECT %1 FROM run_proxies WHERE run_id = ? ORDER BY proxy")
                              .arg(QLatin1String(kStateColumns)),
                          {runId}, &ok);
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
    QSqlQuery query = run(QStringLiteral("SELECT %1").arg(nowMs()), {}, &ok);
    return ok && query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace phv::queue
