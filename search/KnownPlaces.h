#pragma once
// A refresh may pass over places it already knows: before a place is opened, its entry in
// the result list (the site's id from its link, its name, rating and review count) is asked
// about, and a place known with that same entry is stored as it was known, not opened.

#include "common/PlaceRecord.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace phv::search {

struct ListEntry
{
    QString placeId; // from the item's link; empty when the list shows none
    QString name;
    QString rating;
    QString reviewCount; // as the list shows it ("(120)")
};

// The record to store instead of opening the place; nothing: the place is opened.
using KnownPlace = std::function<std::optional<PlaceRecord>(const ListEntry&)>;

// A known place answers only to its own id with the same name, rating and review count (the
// review count compared by its digits).
bool entryMatches(const ListEntry& entry, const PlaceRecord& known);

// The hook over a previous state's places, by their id (places without one are never passed
// over); empty when none has an id.
KnownPlace knownPlaceAmong(const std::vector<PlaceRecord>& previous);

} // namespace phv::search
