#include "CommandLine.h"

#include "common/ProgramCommandLines.h"

#include <QRegularExpression>

#include <algorithm>

namespace mailfetch {

QString usageText()
{
    return phv::cli::usageText(phv::cli::mailfetchSpec());
}

QString parseCommandLine(const QStringList& arguments, Options& options)
{
    // The main program may pass the whole line as one argument.
    const QStringList tokens =
        arguments.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const phv::cli::ParsedLine line = phv::cli::parse(phv::cli::mailfetchSpec(), tokens);
    options.help = line.help;
    options.version = line.version;
    if (!line.error.isEmpty())
        return QStringLiteral("mailfetch: ") + line.error;
    if (line.help || line.version)
        return QString();
    qint64 timeout = options.limits.budgetMs;
    qint64 deadline = 0;
    for (auto it = line.values.constBegin(); it != line.values.constEnd(); ++it) {
        const QString& key = it.key();
        const QString& value = it.value();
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
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                return QStringLiteral("mailfetch: FILTRO needs 0 or 1, got \"%1\"").arg(value);
            options.applyIgnoreList = value == QLatin1String("1");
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
