// mailfetch.dat: crawls a place's web site and prints the e-mail addresses it finds on one
// line. The main program stores that line as the place's e-mail field.

#include "CommandLine.h"
#include "IgnoreList.h"
#include "SiteCrawler.h"

#include "common/ProgramFolder.h"

#include <QCoreApplication>

#include <cstdio>
#include <curl/curl.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mailfetch::Options options;
    const QString error = mailfetch::parseCommandLine(app.arguments().mid(1), options);
    if (options.help) {
        std::fputs(mailfetch::usageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", error.toUtf8().constData(), mailfetch::usageText().toUtf8().constData());
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    mailfetch::SiteCrawler crawler(options.limits);
    const mailfetch::CrawlResult result = crawler.crawl(mailfetch::startUrlFrom(options.urlBase));
    curl_global_cleanup();

    const QStringList kept = mailfetch::withoutIgnored(
        result.addresses, mailfetch::loadIgnoreList(phv::programFolder()));
    std::fputs((kept.join(QStringLiteral("; ")) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    return 0;
}
