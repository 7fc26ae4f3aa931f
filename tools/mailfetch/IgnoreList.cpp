#include "IgnoreList.h"

#include "app/core/FilterLists.h"

#include <algorithm>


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
    QStringList kept;
    for (const QString& address : addresses) {
        const QString lower = address.toLower();
        const bool ignored = std::any_of(entries.begin(), entries.end(),
                                         [&](const QString& entry) { return lower.contains(entry); });
        if (!ignored)
            kept.append(address);
    }
    return kept;
}

} // namespace mailfetch
