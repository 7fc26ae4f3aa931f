#include "IgnoreList.h"

#include "core/FilterLists.h"

namespace mailfetch {

QStringList loadIgnoreList(const QString& programFolder)
{
    const QString list = phv::filters::readList(phv::filters::ListKind::Mail, false, programFolder);
    QStringList entries;
    for (const QString& entry : list.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        entries.append(entry.toLower());
    return entries;
}

QStringList withoutIgnored(const QStringList& addresses, const QStringList& entries)
{
    // The same plain substring rule as the program's ignore lists.
    const QString list = entries.join(QLatin1Char('\r')) + QLatin1Char('\r');
    QStringList kept;
    for (const QString& address : addresses)
        if (!phv::filters::listMatches(address, list))
            kept.append(address);
    return kept;
}

} // namespace mailfetch
