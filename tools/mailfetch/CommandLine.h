#pragma once
#include "SiteCrawler.h"

#include <QString>
#include <QStringList>

namespace mailfetch {

struct Options
{
    QString urlBase;
    CrawlLimits limits;
    bool help = false;
};

// Reads "URLBASE=<url> MAXPAGINAS=<n> TIMEOUT=<ms>", given as separate arguments or as one
// text. Returns an error text, empty on success.
QString parseCommandLine(const QStringList& arguments, Options& options);

QString usageText();

} // namespace mailfetch
