#include "proxy/ProxyCheck.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace phv::proxy {

namespace {

// Enough of a page to find the robot-check marks.
constexpr qint64 kBodyLimit = 256 * 1024;
// More than any site needs to reach its page; a loop ends here.
constexpr int kMostRedirects = 10;

// The page's text as a reader sees it, near enough for the recognisers' texts: no markup.
QString shownText(const QByteArray& html)
{
    const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1>"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString::fromUtf8(html).remove(hidden).replace(tag, QStringLiteral(" ")).simplified();
}

// The first recogniser that an address on the way or the answer at its end meets, if any.
std::optional<block::BlockKind> recogniseAnswer(const QVector<block::BlockRecogniser>& recognisers,
                                                const QStringList& redirects, const QUrl& last, int status,
                                                const QByteArray& body)
{
    for (const QString& address : redirects) {
        block::PageAnswer hop;
        hop.address = address;
        if (const auto kind = block::recogniseBlock(recognisers, hop))
            return kind;
    }
    block::PageAnswer answer;
    answer.httpStatus = status;
    answer.address = last.toString();
    answer.shownText = [&body] { return shownText(body); };
    return block::recogniseBlock(recognisers, answer);
}

bool isProxyConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

ProxyCheckResult checkProxy(const ProxyAddress& proxy, const QUrl& site,
                            const QVector<block::BlockRecogniser>& recognisers, int timeoutMs)
{
    ProxyCheckResult result;
    QNetworkAccessManager manager;
    manager.setProxy((proxy.isGateway() ? proxy.withSession(newSessionId()) : proxy).networkProxy());
    // A refused password must end the check, not be asked again: answer nothing.
    QObject::connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
                     [](const QNetworkProxy&, QAuthenticator*) {});
    QNetworkRequest request(site);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutMs);

    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    QStringList redirects;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        redirects.append(to.toString());
        body.clear(); // only the page at the end is read
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (result.firstByteMs < 0)
            result.firstByteMs = clock.elapsed();
        if (body.size() < kBodyLimit)
            body += reply->read(kBodyLimit - body.size());
        else
            reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (result.firstByteMs < 0)
            result.firstByteMs = clock.elapsed();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs + 1000);
    if (!reply->isFinished())
        loop.exec();
    body += reply->readAll().left(qMax<qint64>(0, kBodyLimit - body.size()));

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Error texts name the proxy's host only; the password is never in them.
    result.detail = error == QNetworkReply::NoError ? QString() : reply->errorString();
    const QUrl last = reply->url();
    reply->deleteLater();

    // Some proxies (tinyproxy) answer a wrong password with 401 instead of 407; the map site
    // itself never asks for a login on its search page.
    if (error == QNetworkReply::ProxyAuthenticationRequiredError || result.httpStatus == 407 ||
        (result.httpStatus == 401 && !proxy.user.isEmpty())) {
        result.verdict = ProxyCheckResult::Verdict::PasswordRefused;
        return result;
    }
    // No HTTP answer at all: through an HTTP proxy the connection that failed is the proxy's
    // (a site it cannot reach is answered by the proxy with 502 or 504). Through SOCKS5 a site
    // out of reach is told as such (connection refused, host not found), while the proxy's own
    // failure (refused, closed, no SOCKS answer) reaches us only as an unknown network error.
    if (isProxyConnectionError(error) ||
        (result.httpStatus == 0 && result.firstByteMs < 0 &&
         (proxy.scheme == ProxyAddress::Scheme::Http || error == QNetworkReply::OperationCanceledError ||
          error == QNetworkReply::UnknownNetworkError))) {
        result.verdict = ProxyCheckResult::Verdict::Unreachable;
        return result;
    }
    if (recogniseAnswer(recognisers, redirects, last, result.httpStatus, body)) {
        result.verdict = ProxyCheckResult::Verdict::Blocked;
        return result;
    }
    // A proxy that cannot reach the site answers with its own error page (502, 503, 504).
    if (result.httpStatus == 0 || result.httpStatus == 502 || result.httpStatus == 503 || result.httpStatus == 504) {
        result.verdict = ProxyCheckResult::Verdict::SiteUnreachable;
        if (result.detail.isEmpty())
            result.detail = QStringLiteral("HTTP %1 from the proxy").arg(result.httpStatus);
        return result;
    }
    result.verdict = ProxyCheckResult::Verdict::Works;
    return result;
}

QString checkLine(const ProxyAddress& proxy, const ProxyCheckResult& result)
{
    QString line = proxy.displayText() + QStringLiteral(": reachable ") + yesNo(result.reachable());
    if (result.reachable())
        line += QStringLiteral(", password accepted ") + yesNo(result.passwordAccepted());
    if (result.passwordAccepted()) {
        line += result.firstByteMs >= 0 ? QStringLiteral(", first byte %1 ms").arg(result.firstByteMs)
                                        : QStringLiteral(", no answer from the site");
        line += QStringLiteral(", blocked ") + yesNo(result.verdict == ProxyCheckResult::Verdict::Blocked);
    }
    line += result.works() ? QStringLiteral(": works") : QStringLiteral(": does not work");
    if (!result.detail.isEmpty() && !result.works())
        line += QStringLiteral(" (") + result.detail + QLatin1Char(')');
    return line;
}

} // namespace phv::proxy
