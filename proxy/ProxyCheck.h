#pragma once
// The check of one proxy with a plain HTTP client (no browser): is it reachable, does it take
// the password, how long until the map site's first byte, and does the site answer with a
// block (HTTP 429, a redirect to the robot check, a robot-check page).

#include "proxy/ProxyAddress.h"

#include <QString>
#include <QUrl>

namespace phv::proxy {

struct ProxyCheckResult
{
    enum class Verdict {
        Works,           // the site answered through the proxy
        Unreachable,     // no connection to the proxy (refused, timed out, name unknown)
        PasswordRefused, // the proxy wants a (different) user and password
        SiteUnreachable, // the proxy answered but could not reach the site
        Blocked,         // the site answered with a block
    };
    Verdict verdict = Verdict::Unreachable;
    qint64 firstByteMs = -1; // -1 when no byte came
    int httpStatus = 0;
    QString detail; // the network error text, without the proxy's password

    bool works() const { return verdict == Verdict::Works; }
    bool reachable() const { return verdict != Verdict::Unreachable; }
    bool passwordAccepted() const { return reachable() && verdict != Verdict::PasswordRefused; }
};

// Marks of a block answer besides HTTP 429.
struct BlockMarks
{
    QString robotCheckPath = QStringLiteral("/sorry/");
    QStringList pageTexts = {QStringLiteral("unusual traffic"), QStringLiteral("g-recaptcha"),
                             QStringLiteral("captcha-form")};
};

// Requests `site` through the proxy and waits up to timeoutMs (event loop, so a window stays
// alive). Redirects are not followed: a redirect to the robot check is itself the answer.
ProxyCheckResult checkProxy(const ProxyAddress& proxy, const QUrl& site, int timeoutMs = 15000,
                            const BlockMarks& marks = {});

// "http://user:***@host:port: reachable yes, password accepted yes, first byte 120 ms, blocked no"
QString checkLine(const ProxyAddress& proxy, const ProxyCheckResult& result);

} // namespace phv::proxy
