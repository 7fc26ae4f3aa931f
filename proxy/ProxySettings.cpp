#include "proxy/ProxySettings.h"

namespace phv::proxy {

ProxyChoice proxiesForRun(const STRconfig& config, const QString& proxiesOption)
{
    ProxyChoice choice;
    if (!proxiesOption.isEmpty())
        choice.listPath = proxiesOption;
    else if (config.usarProxy == 1)
        choice.listPath = defaultProxyListPath();
    else
        return choice;
    ProxyList list = readProxyList(choice.listPath);
    if (!list.fileFound && !proxiesOption.isEmpty())
        list.problems.append(QStringLiteral("%1 does not exist").arg(choice.listPath));
    choice.proxies = list.proxies;
    choice.problems = list.problems;
    if (choice.proxies.isEmpty())
        choice.listPath.clear();
    return choice;
}

void recordProxyInUse(STRconfig& config, const ProxyAddress& proxy, bool blocked)
{
    config.proxyUsado.IP = proxy.host;
    config.proxyUsado.Puerto = QString::number(proxy.port);
    config.proxyUsado.User = proxy.user;
    config.proxyUsado.Pass.clear();
    config.proxyUsado.tipoProxy = schemeText(proxy.scheme);
    config.proxyUsado.baneado = blocked ? 1 : 0;
}

void forgetProxyPassword(STRconfig& config)
{
    config.proxyUsado.Pass.clear();
}

QVector<ProxyAddress> preferredOrder(const STRconfig& config, const QVector<ProxyAddress>& proxies)
{
    QVector<ProxyAddress> ordered = proxies;
    const STRparamUnProxy2& used = config.proxyUsado;
    if (used.reutilizar != 1 || used.baneado == 1 || used.IP.isEmpty())
        return ordered;
    for (int i = 0; i < ordered.size(); ++i) {
        const ProxyAddress& proxy = ordered.at(i);
        if (proxy.host == used.IP && QString::number(proxy.port) == used.Puerto && proxy.user == used.User &&
            schemeText(proxy.scheme) == used.tipoProxy.toLower()) {
            ordered.move(i, 0);
            break;
        }
    }
    return ordered;
}

} // namespace phv::proxy
