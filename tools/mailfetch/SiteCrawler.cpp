#include "SiteCrawler.h"

#include "PageScanner.h"

#include "EmailScanner.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSet>

#include <curl/curl.h>

#include <algorithm>
#include <deque>

namespace mailfetch {

namespace {

struct Transfer
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool truncated = false;
    bool notHtml = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed().toLower();
    if (line.startsWith("http/"))
        transfer->notHtml = false; // a new response after a redirect
    if (line.startsWith("content-type:")) {
        const QByteArray type = line.mid(13).trimmed();
        transfer->notHtml = !(type.startsWith("text/html") || type.startsWith("application/xhtml") ||
                              type.startsWith("text/plain"));
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->notHtml)
        return 0; // abort: nothing to read in images, archives or documents
    const qint64 room = transfer->maxBytes - transfer->body.size();
    if (static_cast<qint64>(bytes) > room) {
        transfer->body.append(data, static_cast<qsizetype>(std::max<qint64>(room, 0)));
        transfer->truncated = true;
        return 0; // abort; what was read so far is still scanned
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

struct Fetched
{
    QByteArray body;
    QUrl finalUrl;
    bool ok = false;
};

Fetched fetch(const QUrl& url, qint64 timeoutMs, qint64 maxBytes)
{
    Fetched result;
    CURL* curl = curl_easy_init();
    if (!curl)
        return result;
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT,
                     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // every encoding libcurl can decode
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<qint64>(timeoutMs, 1)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::clamp<qint64>(timeoutMs, 1, 10000)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    result.finalUrl = effective ? QUrl::fromEncoded(effective) : url;
    const bool received = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.truncated) ||
                          (code == CURLE_OPERATION_TIMEDOUT && !transfer.body.isEmpty());
    result.ok = received && !transfer.notHtml && status < 400;
    if (result.ok)
        result.body = std::move(transfer.body);
    curl_easy_cleanup(curl);
    return result;
}

bool looksLikeFile(const QUrl& url)
{
    static const QRegularExpression binary(
        QStringLiteral("\\.(jpe?g|png|gif|svg|webp|bmp|ico|pdf|zip|rar|7z|gz|tgz|mp3|mp4|avi|mov|webm|woff2?|ttf|"
                       "css|js|json|xml|docx?|xlsx?|pptx?|exe|dmg|apk)$"),
        QRegularExpression::CaseInsensitiveOption);
    return binary.match(url.path()).hasMatch();
}

struct Candidate
{
    QUrl url;
    int score = 0;
    int order = 0; // 0 for the start page and its fallback, the site's root
};

} // namespace

QUrl startUrlFrom(const QString& text)
{
    QString trimmed = text.trimmed();
    if (!trimmed.contains(QLatin1String("://")))
        trimmed.prepend(QLatin1String("http://"));
    QUrl url(trimmed);
    url.setFragment(QString());
    return url;
}

QString SiteCrawler::siteOf(const QString& host)
{
    QString site = host.toLower();
    if (site.startsWith(QLatin1String("www.")))
        site.remove(0, 4);
    return site;
}

int SiteCrawler::contactScore(const QUrl& url, const QString& linkText)
{
    static const QRegularExpression contact(
        QStringLiteral("contact|contacto|kontakt|contatti|contato|kontakt|impressum|imprint|"
                       "about|acerca|nosotros|quienes|quem-somos|chi-siamo|a-propos|uber-uns|ueber-uns|"
                       "legal|aviso|privacy|privacidad|team|equipo|empresa|company|info"),
        QRegularExpression::CaseInsensitiveOption);
    int score = 0;
    if (contact.match(url.path()).hasMatch())
        score += 2;
    if (contact.match(linkText).hasMatch())
        score += 1;
    return score;
}

CrawlResult SiteCrawler::crawl(const QUrl& start)
{
    CrawlResult result;
    const QDeadlineTimer deadline(m_limits.budgetMs);
    QString site = siteOf(start.host());
    if (site.isEmpty())
        return result;

    std::deque<Candidate> queue{{start, 100, 0}};
    QSet<QString> seen{start.adjusted(QUrl::StripTrailingSlash).toString()};
    AddressList found;
    int order = 1;

    while (!queue.empty() && result.pagesFetched < m_limits.maxPages) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            result.budgetExhausted = true;
            break;
        }
        // Once the start page and every contact page have been read and gave addresses,
        // stop: the rest of a site rarely adds any and costs the user time.
        const bool contactPagesLeft = std::any_of(queue.begin(), queue.end(), [](const Candidate& c) {
            return c.score >= 2;
        });
        if (result.pagesFetched > 0 && !contactPagesLeft && !found.list().isEmpty())
            break;
        // Most promising page first; equal scores in discovery order.
        auto best = std::max_element(queue.begin(), queue.end(), [](const Candidate& a, const Candidate& b) {
            return a.score != b.score ? a.score < b.score : a.order > b.order;
        });
        const Candidate next = *best;
        queue.erase(best);

        const Fetched page = fetch(next.url, std::min(left, m_limits.requestTimeoutMs), m_limits.maxBytesPerPage);
        ++result.pagesFetched;
        if (!page.ok) {
            // A start page that is gone often belongs to a site that is still there.
            const QUrl root = next.url.resolved(QUrl(QStringLiteral("/")));
            if (next.order == 0 && seen.size() == 1 && root != next.url) {
                seen.insert(root.adjusted(QUrl::StripTrailingSlash).toString());
                queue.push_front({root, 100, 0});
                --result.pagesFetched; // the root stands in for the start page
            }
            continue;
        }
        // The first page may redirect to the site's real address (another host).
        if (next.order == 0 && !page.finalUrl.host().isEmpty())
            site = siteOf(page.finalUrl.host());
        else if (siteOf(page.finalUrl.host()) != site)
            continue;

        const PageScan scan = scanPage(page.body, page.finalUrl, deadline);
        for (const QString& address : scan.addresses)
            if (found.add(address) && m_addressFound)
                m_addressFound(address);
        for (const PageLink& link : scan.links) {
            if (siteOf(link.url.host()) != site || looksLikeFile(link.url))
                continue;
            const QString key = link.url.adjusted(QUrl::StripTrailingSlash).toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            queue.push_back({link.url, contactScore(link.url, link.text), order++});
        }
    }
    result.addresses = found.list();
    return result;
}

} // namespace mailfetch
