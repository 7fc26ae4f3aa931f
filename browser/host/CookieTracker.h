#pragma once
// Keeps the list of cookies the engine holds, so that a deletion can wait until the engine
// has really dropped the cookie. Owned by the browser host, on the default profile.

#include <QList>
#include <QNetworkCookie>
#include <QObject>

namespace phv::browser {

class CookieTracker : public QObject
{
public:
    CookieTracker();

    // The held cookies called name that a request to host would carry.
    QList<QNetworkCookie> matching(const QString& host, const QString& name) const;
    bool holds(const QNetworkCookie& cookie) const;

private:
    QList<QNetworkCookie> m_cookies;
};

} // namespace phv::browser
