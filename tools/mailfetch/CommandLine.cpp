#include "CommandLine.h"

#include <QRegularExpression>

#include <algorithm>

namespace mailfetch {

QString usageText()
{
    return QStringLiteral(
        "usage: mailfetch.dat URLBASE=<url> [MAXPAGINAS=<pages, default 30>] "
        "[TIMEOUT=<milliseconds, default 50000>] [DEADLINE=<milliseconds>] [FILTRO=<0|1, default 1>]\n"
        "Prints each e-mail address found on the site as soon as it is found, the first alone on its line\n"
        "and every further one after \"; \" on a line of its own, so that the lines joined give one line.\n"
        "The crawl ends within TIMEOUT and DEADLINE, whichever is shorter. FILTRO=0 leaves out the\n"
        "program folder's mailstoignore.txt.\n");
}

QString parseCommandLine(const QStringList& arguments, Options& options)
{
    const QStringList tokens =
        arguments.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (tokens.contains(QLatin1String("--help")) || tokens.contains(QLatin1String("-h"))) {
        options.help = true;
        return QString();
    }
    qint64 timeout = options.limits.budgetMs;
    qint64 deadline = 0;
    for (const QString& token : tokens) {
        const qsizetype equals = token.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return QStringLiteral("mailfetch: unexpected argument \"%1\" (expected KEY=value)").arg(token);
        const QString key = token.left(equals).toUpper();
        const QString value = token.mid(equals + 1);
        bool ok = true;
        if (key == QLatin1String("URLBASE")) {
            options.urlBase = value;
        } else if (key == QLatin1String("MAXPAGINAS")) {
            options.limits.maxPages = value.toInt(&ok);
            ok = ok && options.limits.maxPages > 0;
        } else if (key == QLatin1String("TIMEOUT")) {
            timeout = value.toLongLong(&ok);
            ok = ok && timeout > 0;
        } else if (key == QLatin1String("DEADLINE")) {
            deadline = value.toLongLong(&ok);
            ok = ok && deadline > 0;
        } else if (key == QLatin1String("FILTRO")) {
            ok = value == QLatin1String("0") || value == QLatin1String("1");
            options.applyIgnoreList = value == QLatin1String("1");
            if (!ok)
                return QStringLiteral("mailfetch: FILTRO needs 0 or 1, got \"%1\"").arg(value);
        } else {
            return QStringLiteral("mailfetch: unknown parameter \"%1\"").arg(key);
        }
        if (!ok)
            return QStringLiteral("mailfetch: %1 needs a positive whole number, got \"%2\"").arg(key, value);
    }
    if (options.urlBase.trimmed().isEmpty())
        return QStringLiteral("mailfetch: URLBASE=<url> is missing");
    options.limits.budgetMs = deadline > 0 ? std::min(timeout, deadline) : timeout;
    return QString();
}

} // namespace mailfetch
