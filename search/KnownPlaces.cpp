#include "search/KnownPlaces.h"

#include <map>
#include <memory>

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

KnownPlace knownPlaceAmong(const std::vector<PlaceRecord>& previous)
{
    auto known = std::make_shared<std::map<QString, PlaceRecord>>();
    for (const PlaceRecord& place : previous)
        if (!place.placeId.isEmpty())
            known->emplace(place.placeId, place);
    if (known->empty())
        return {};
    return [known](const ListEntry& entry) -> std::optional<PlaceRecord> {
        const auto found = known->find(entry.placeId);
        if (found == known->end() || !entryMatches(entry, found->second))
            return std::nullopt;
        return found->second;
    };
}

} // namespace phv::search
