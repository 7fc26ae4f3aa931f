#include "search/KnownPlaces.h"

namespace phv::search {

namespace {

QString digits(const QString& text)
{
    QString only;
    for (const QChar c : text)
        if (c.isDigit())
            only += c;
    return only;
}

} // namespace

bool entryMatches(const ListEntry& entry, const PlaceRecord& known)
{
    return !entry.placeId.isEmpty() && entry.placeId == known.placeId.trimmed() &&
           entry.name.trimmed() == known.name.trimmed() && entry.rating.trimmed() == known.rating.trimmed() &&
           digits(entry.reviewCount) == digits(known.reviewCount);
}

} // namespace phv::search
