#pragma once
// Crawls one web site for e-mail addresses: the start page first, then the contact,
// about and legal pages it links to, then the rest of the same site, within a page
// limit and a time budget.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace mailfetch {

struct CrawlLimits
{
    int maxPages = 30;
    qint64 budgetMs = 50000;          // whole crawl, reading of pages included
    qint64 requestTimeoutMs = 15000;  // one request, always within the budget
    qint64 maxBytesPerPage = 3 * 1024 * 1024;
};

struct CrawlResult
{
    QStringList addresses;
    int pagesFetched = 0;
    bool budgetExhausted = false;
};

class SiteCrawler
{
public:
    explicit SiteCrawler(CrawlLimits limits) : m_limits(limits) {}
    // Called once for every new address, as soon as its page has been read, so that what
    // was found is handed over before the crawl ends.
    void setAddressFound(std::function<void(const QString&)> callback) { m_addressFound = std::move(callback); }
    CrawlResult crawl(const QUrl& start);

    // The site a host belongs to: the host without a leading "www.", lower-cased.
    static QString siteOf(const QString& host);
    // Higher for pages that usually carry contact addresses.
    static int contactScore(const QUrl& url, const QString& linkText);

private:
    CrawlLimits m_limits;
    std::function<void(const QString&)> m_addressFound;
};

// A start address as typed on a listing: the scheme is added when missing.
QUrl startUrlFrom(const QString& text);

} // namespace mailfetch
