#pragma once
// Keeps the list of cookies the engine holds, so that a deletion can wait until the engine
// has really dropped the cookie. One per process, on the default profile.

#include <QList>
#include <QNetworkCookie>
#include <QObject>

namespace phv::browser {

class CookieTracker : public QObject
{
public:
    static CookieTracker& instance();

    // The held cookies called name that a request to host would carry.
    QList<QNetworkCookie> matching(const QString& host, const QString& name) const;
    bool holds(const QNetworkCookie& cookie) const;

private:
    explicit CookieTracker(QObject* parent);

    QList<QNetworkCookie> m_cookies;
};

} // namespace phv::browser
