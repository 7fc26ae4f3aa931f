#include "CommandLine.h"

#include <QRegularExpression>

namespace mailfetch {

QString usageText()
{
    return QStringLiteral("usage: mailfetch.dat URLBASE=<url> [MAXPAGINAS=<pages, default 30>] "
                          "[TIMEOUT=<milliseconds, default 50000>]\n"
                          "Prints the e-mail addresses found on the site on one line, separated by \"; \".\n");
}

QString parseCommandLine(const QStringList& arguments, Options& options)
{
    const QStringList tokens =
        arguments.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (tokens.contains(QLatin1String("--help")) || tokens.contains(QLatin1String("-h"))) {
        options.help = true;
        return QString();
    }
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
            options.limits.budgetMs = value.toLongLong(&ok);
            ok = ok && options.limits.budgetMs > 0;
        } else {
            return QStringLiteral("mailfetch: unknown parameter \"%1\"").arg(key);
        }
        if (!ok)
            return QStringLiteral("mailfetch: %1 needs a positive whole number, got \"%2\"").arg(key, value);
    }
    if (options.urlBase.trimmed().isEmpty())
        return QStringLiteral("mailfetch: URLBASE=<url> is missing");
    return QString();
}

} // namespace mailfetch
