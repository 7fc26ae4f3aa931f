#pragma once
// One proxy of the user's list: "http://[user:password@]host:port" or "socks5://host:port".
// The password is only ever handed to the network code; everything shown, logged or stored
// elsewhere uses displayText() ("http://user:***@host:port").

#include <QString>

#include <optional>

class QNetworkProxy;

namespace phv::proxy {

struct ProxyAddress
{
    enum class Scheme { Http, Socks5 };
    Scheme scheme = Scheme::Http;
    QString host; // a name or an address; IPv6 without brackets
    int port = 0;
    QString user;
    QString password;

    // "http://user:***@host:port"; the form used in messages, the trace and the queue.
    QString displayText() const;
    // "http://host:port", what the browser engine is told (credentials go separately).
    QString serverText() const;
    // The line as the list file holds it (with the password, percent-encoded where needed).
    QString lineText() const;
    QNetworkProxy networkProxy() const;

    bool operator==(const ProxyAddress& other) const;
};

// Parses one line. On failure sets *error to a text that never repeats the line (it may hold a
// password) and returns nothing.
std::optional<ProxyAddress> parseProxyAddress(const QString& line, QString* error);

QString schemeText(ProxyAddress::Scheme scheme);

} // namespace phv::proxy
