/*
 * Mirrors the cookie store of the default profile in a plain list. The constructor hooks the
 * store's added and removed signals and then asks for the stored cookies, and matching and holds
 * read only the list, so their answers are as fresh as the last signal handled.
 */
#include "browser/host/CookieTracker.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace phv::browser {

QList<QNetworkCookie> CookieTracker::matching(const QString& host, const QString& name) const
{
    QList<QNetworkCookie> found;
    for (const QNetworkCookie& cookie : m_cookies) {
        if (QString::fromUtf8(cookie.name()) != name)
            continue;
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        if (host.compare(domain, Qt::CaseInsensitive) == 0 ||
            host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive))
            found.append(cookie);
    }
    return found;
}

bool CookieTracker::holds(const QNetworkCookie& cookie) const
{
    for (const QNetworkCookie& held : m_cookies)
        if (held.hasSameIdentifier(cookie))
            return true;
    return false;
}

CookieTracker::CookieTracker()
{
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
        for (QNetworkCookie& held : m_cookies)
            if (held.hasSameIdentifier(cookie)) {
                // A changed cookie comes in as added again; replacing the entry with the same
                // name, domain and path keeps one per identity.
                held = cookie;
                return;
            }
        m_cookies.append(cookie);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
        m_cookies.removeIf([&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
    });
    // Comes after both connections, since the stored cookies arrive through cookieAdded.
    store->loadAllCookies();
}

} // namespace phv::browser
