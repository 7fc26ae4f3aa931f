#pragma once
// One proxy of the user's list: "http://[user:password@]host:port" or "socks5://host:port".
// The password is only ever handed to the network code; everything shown, logged or stored
// elsewhere uses displayText() ("http://user:***@host:port").
//
// A rotating gateway is one line that stands for many proxies: "{session}" in its user name
// ("http://user-session-{session}:pw@gate:7000") is replaced by a session id, and the gateway
// gives each session its own outgoing address.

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

    // True for a gateway line: its user name holds the session placeholder.
    bool isGateway() const;
    // The proxy of one session of a gateway line (the line itself when it is none).
    ProxyAddress withSession(const QString& session) const;

    bool operator==(const ProxyAddress& other) const;
};

// Parses one line. On failure sets *error to a text that never repeats the line (it may hold a
// password) and returns nothing.
std::optional<ProxyAddress> parseProxyAddress(const QString& line, QString* error);

QString schemeText(ProxyAddress::Scheme scheme);

// "{session}"
QString sessionPlaceholder();
// A new session id for a gateway: 10 random lower-case letters and digits.
QString newSessionId();

} // namespace phv::proxy
