#pragma once
#include "SiteCrawler.h"

#include <QString>
#include <QStringList>

namespace mailfetch {

struct Options
{
    QString urlBase;
    CrawlLimits limits;
    bool applyIgnoreList = true; // FILTRO=0 when the program's web and e-mail filter is off
    bool help = false;
    bool version = false;
};

// Reads "URLBASE=<url> MAXPAGINAS=<n> TIMEOUT=<ms>", given as separate arguments or as one
// text, with the optional "DEADLINE=<ms>" (the caller ends the crawler then: the crawl must
// be over before) and "FILTRO=<0|1>"; --help, -h and --version (common/ProgramCommandLines.h).
// Returns an error text, empty on success.
QString parseCommandLine(const QStringList& arguments, Options& options);

QString usageText();

} // namespace mailfetch
