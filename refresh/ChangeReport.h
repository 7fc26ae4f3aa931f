#pragma once
// What changed between a project's previous state and its refreshed one: one status per
// place, matched on the site's place id, else on the duplicate key (name + address) for
// places stored without an id.

#include "common/PlaceRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace phv::refresh {

enum class Status { New, Changed, Unchanged, Closed, NotSeen };

// "new", "changed", "unchanged", "closed", "not_seen"; and back (false for another text).
QString statusName(Status status);
bool statusFromName(const QString& name, Status* status);
const std::vector<Status>& allStatuses();

struct FieldChange
{
    QString field; // the JSON Lines export's name: "phone", "reviewCount", ...
    QString oldValue;
    QString newValue;
};

struct PlaceChange
{
    Status status = Status::Unchanged;
    QString placeId;
    QString name;
    QString address;
    std::vector<FieldChange> changes;       // fields a user acts on (and the status for a closed place)
    std::vector<FieldChange> ratingChanges; // rating and review count, kept apart
};

// The compared fields in report order: the ones a user acts on, then the rating ones.
const QStringList& actionFields();
const QStringList& ratingFields();

// A place's value of one compared field ("businessStatus" included), trimmed.
QString fieldValue(const PlaceRecord& record, const QString& field);

// Refreshed places in their order, then the previous ones not seen again in theirs. A place
// with only rating changes stays `unchanged` (its ratingChanges say what moved); every place
// the site now shows closed is `closed`, with its other changes beside. A status read where
// none was (a project stored before) is no change when it is "open".
std::vector<PlaceChange> compareStates(const std::vector<PlaceRecord>& previous,
                                       const std::vector<PlaceRecord>& refreshed);

// "changes: new 1, changed 2, unchanged 5, closed 1, not_seen 0".
QString countsLine(const std::vector<PlaceChange>& report);

} // namespace phv::refresh
