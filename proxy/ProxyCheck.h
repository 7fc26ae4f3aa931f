#pragma once
// The check of one proxy with a plain HTTP client (no browser): is it reachable, does it take
// the password, how long until the map site's first byte, and does the site answer with a
// block (HTTP 429, a redirect to the robot check, a robot-check page).

#include "common/BlockRecognisers.h"
#include "proxy/ProxyAddress.h"

#include <QString>
#include <QUrl>
#include <QVector>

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

// Requests `site` through the proxy and waits up to timeoutMs (event loop, so a window stays
// alive). Redirects are followed as the browser follows them, and every address on the way and
// the answer at its end are tested with the recognisers the search uses for its pages
// (block::blockRecognisers of the program's endpoints), so a redirect to the robot check is
// seen as the block it is. A gateway line is checked once, through one new session.
ProxyCheckResult checkProxy(const ProxyAddress& proxy, const QUrl& site,
                            const QVector<block::BlockRecogniser>& recognisers, int timeoutMs = 15000);

// "http://user:***@host:port: reachable yes, password accepted yes, first byte 120 ms, blocked no"
QString checkLine(const ProxyAddress& proxy, const ProxyCheckResult& result);

} // namespace phv::proxy
