#include "proxy/ProxyAddress.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QUrl>

namespace phv::proxy {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString hostForUrl(const QString& host)
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString encoded(const QString& part)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(part));
}

// The placeholder as the URL parser accepts it in a user name.
const QString kEncodedPlaceholder = QStringLiteral("%7Bsession%7D");

} // namespace

QString schemeText(ProxyAddress::Scheme scheme)
{
    return scheme == ProxyAddress::Scheme::Socks5 ? QStringLiteral("socks5") : QStringLiteral("http");
}

QString sessionPlaceholder()
{
    return QStringLiteral("{session}");
}

QString newSessionId()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 10; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]);
    return id;
}

bool ProxyAddress::isGateway() const
{
    return user.contains(sessionPlaceholder());
}

ProxyAddress ProxyAddress::withSession(const QString& session) const
{
    ProxyAddress address = *this;
    address.user.replace(sessionPlaceholder(), session);
    return address;
}

QString ProxyAddress::displayText() const
{
    QString text = schemeText(scheme) + QStringLiteral("://");
    if (!user.isEmpty())
        text += user + (password.isEmpty() ? QString() : QStringLiteral(":***")) + QLatin1Char('@');
    else if (!password.isEmpty())
        text += QStringLiteral(":***@");
    return text + hostForUrl(host) + QLatin1Char(':') + QString::number(port);
}

QString ProxyAddress::serverText() const
{
    return schemeText(scheme) + QStringLiteral("://") + hostForUrl(host) + QLatin1Char(':') + QString::number(port);
}

QString ProxyAddress::lineText() const
{
    QString text = schemeText(scheme) + QStringLiteral("://");
    if (!user.isEmpty() || !password.isEmpty())
        text += encoded(user).replace(kEncodedPlaceholder, sessionPlaceholder()) +
                (password.isEmpty() ? QString() : QLatin1Char(':') + encoded(password)) + QLatin1Char('@');
    return text + hostForUrl(host) + QLatin1Char(':') + QString::number(port);
}

QNetworkProxy ProxyAddress::networkProxy() const
{
    return QNetworkProxy(scheme == Scheme::Socks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, host,
                         quint16(port), user, password);
}

bool ProxyAddress::operator==(const ProxyAddress& other) const
{
    return scheme == other.scheme && host.compare(other.host, Qt::CaseInsensitive) == 0 && port == other.port &&
           user == other.user && password == other.password;
}

std::optional<ProxyAddress> parseProxyAddress(const QString& line, QString* error)
{
    const QString text = line.trimmed();
    ProxyAddress address;
    const int schemeEnd = int(text.indexOf(QStringLiteral("://")));
    if (schemeEnd <= 0) {
        fail(error, QStringLiteral("it does not start with http:// or socks5://"));
        return std::nullopt;
    }
    const QString scheme = text.left(schemeEnd).toLower();
    if (scheme == QLatin1String("http"))
        address.scheme = ProxyAddress::Scheme::Http;
    else if (scheme == QLatin1String("socks5"))
        address.scheme = ProxyAddress::Scheme::Socks5;
    else {
        fail(error, QStringLiteral("the kind \"%1\" is not known; use http:// or socks5://").arg(scheme.left(12)));
        return std::nullopt;
    }
    if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\t'))) {
        fail(error, QStringLiteral("it contains a blank"));
        return std::nullopt;
    }
    // A gateway's placeholder is kept as typed; the strict parser wants its braces encoded.
    const QUrl url(QString(text).replace(sessionPlaceholder(), kEncodedPlaceholder), QUrl::StrictMode);
    // A port out of range makes the whole address invalid; name the port, not the address.
    const QString hostPort = text.mid(schemeEnd + 3).section(QLatin1Char('/'), 0, 0).section(QLatin1Char('@'), -1);
    const QString portText = hostPort.section(QLatin1Char(':'), -1);
    bool numeric = false;
    const qlonglong portNumber = portText.toLongLong(&numeric);
    if (!hostPort.endsWith(QLatin1Char(']')) && numeric && (portNumber < 1 || portNumber > 65535)) {
        fail(error, QStringLiteral("the port is missing or not between 1 and 65535"));
        return std::nullopt;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        fail(error, QStringLiteral("it is not an address of the form %1://[user:password@]host:port").arg(scheme));
        return std::nullopt;
    }
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) {
        fail(error, QStringLiteral("a proxy address has nothing after the port"));
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment()) {
        fail(error, QStringLiteral("a proxy address has nothing after the port"));
        return std::nullopt;
    }
    if (url.port() < 1 || url.port() > 65535) {
        fail(error, QStringLiteral("the port is missing or not between 1 and 65535"));
        return std::nullopt;
    }
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port();
    address.user = url.userName(QUrl::FullyDecoded);
    address.password = url.password(QUrl::FullyDecoded);
    if (!address.password.isEmpty() && address.user.isEmpty()) {
        fail(error, QStringLiteral("a password needs a user name"));
        return std::nullopt;
    }
    // The browser engine cannot log in to a SOCKS5 proxy.
    if (address.scheme == ProxyAddress::Scheme::Socks5 && !address.user.isEmpty()) {
        fail(error, QStringLiteral("a socks5 proxy with a user and password is not supported; use http://"));
        return std::nullopt;
    }
    return address;
}

} // namespace phv::proxy
