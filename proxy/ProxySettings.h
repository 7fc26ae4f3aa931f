#pragma once
// Which proxies a harvest uses, from the settings' proxy members and the --proxies option:
//   --proxies FILE given: the proxies of FILE;
//   otherwise usarProxy 1: the program folder's proxies.txt;
//   otherwise none.
// An empty list means no proxy, as before proxies existed; usarProxy stays 0 then.
// proxyUsado names the proxy in use without its password: Pass is never written (the settings
// file and the queue's copy of it are not places for passwords).

#include "common/Records.h"
#include "proxy/ProxyList.h"

namespace phv::proxy {

struct ProxyChoice
{
    QVector<ProxyAddress> proxies;
    QStringList problems; // malformed lines, unreadable file: shown, and the rest is used
    QString listPath;     // the file read; empty when proxies are off
};

ProxyChoice proxiesForRun(const STRconfig& config, const QString& proxiesOption);

// proxyUsado = proxy (IP, Puerto, User, tipoProxy; Pass empty), baneado = blocked.
void recordProxyInUse(STRconfig& config, const ProxyAddress& proxy, bool blocked);
// Pass of proxyUsado cleared: a password from an older settings file is not kept.
void forgetProxyPassword(STRconfig& config);

// The list ordered for taking: with reutilizar 1 the proxy last in use comes first, unless it
// was blocked (baneado).
QVector<ProxyAddress> preferredOrder(const STRconfig& config, const QVector<ProxyAddress>& proxies);

} // namespace phv::proxy
