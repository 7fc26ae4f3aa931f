#include "refresh/ChangeReport.h"

#include "project/files/DuplicateKeys.h"

#include <QHash>

namespace phv::refresh {

namespace {

const char* const kStatusNames[] = {"new", "changed", "unchanged", "closed", "not_seen"};

bool isClosed(const PlaceRecord& record)
{
    return record.businessStatus.trimmed().endsWith(QLatin1String("_closed"));
}

std::vector<FieldChange> differences(const PlaceRecord& before, const PlaceRecord& after, const QStringList& fields)
{
    std::vector<FieldChange> found;
    for (const QString& field : fields) {
        const QString oldValue = fieldValue(before, field);
        const QString newValue = fieldValue(after, field);
        if (oldValue != newValue)
            found.push_back({field, oldValue, newValue});
    }
    return found;
}

PlaceChange entryFor(Status status, const PlaceRecord& record)
{
    PlaceChange change;
    change.status = status;
    change.placeId = record.placeId.trimmed();
    change.name = record.name.trimmed();
    change.address = record.address.trimmed();
    return change;
}

int32_t keyOf(const PlaceRecord& record)
{
    return DuplicateKeys::keyFor(record.name, record.address);
}

} // namespace

QString statusName(Status status)
{
    return QString::fromLatin1(kStatusNames[int(status)]);
}

bool statusFromName(const QString& name, Status* status)
{
    for (const Status candidate : allStatuses()) {
        if (statusName(candidate) == name) {
            *status = candidate;
            return true;
        }
    }
    return false;
}

const std::vector<Status>& allStatuses()
{
    static const std::vector<Status> statuses = {Status::New, Status::Changed, Status::Unchanged, Status::Closed,
                                                 Status::NotSeen};
    return statuses;
}

const QStringList& actionFields()
{
    static const QStringList fields = {QStringLiteral("name"),    QStringLiteral("phone"), QStringLiteral("website"),
                                       QStringLiteral("address"), QStringLiteral("hours"), QStringLiteral("category"),
                                       QStringLiteral("email")};
    return fields;
}

const QStringList& ratingFields()
{
    static const QStringList fields = {QStringLiteral("rating"), QStringLiteral("reviewCount")};
    return fields;
}

QString fieldValue(const PlaceRecord& record, const QString& field)
{
    using namespace phv::place;
    static const QHash<QString, int> columns = {{QStringLiteral("name"), ColName},
                                                {QStringLiteral("phone"), ColPhone},
                                                {QStringLiteral("website"), ColWebsite},
                                                {QStringLiteral("address"), ColAddress},
                                                {QStringLiteral("hours"), ColOpeningHours},
                                                {QStringLiteral("category"), ColCategory},
                                                {QStringLiteral("email"), ColEmail},
                                                {QStringLiteral("rating"), ColRating},
                                                {QStringLiteral("reviewCount"), ColReviewCount}};
    if (field == QLatin1String("businessStatus"))
        return record.businessStatus.trimmed();
    const auto column = columns.constFind(field);
    return column == columns.constEnd() ? QString() : fieldText(record, *column).trimmed();
}

std::vector<PlaceChange> compareStates(const std::vector<PlaceRecord>& previous,
                                       const std::vector<PlaceRecord>& refreshed)
{
    QHash<QString, int> previousById;
    QHash<int32_t, int> previousByKey; // only places stored without an id
    for (int i = int(previous.size()) - 1; i >= 0; --i) {
        const QString id = previous[i].placeId.trimmed();
        if (!id.isEmpty())
            previousById.insert(id, i);
        else
            previousByKey.insert(keyOf(previous[i]), i);
    }
    std::vector<bool> seen(previous.size(), false);
    const auto take = [&seen](int index) {
        if (index < 0 || seen[index])
            return -1;
        seen[index] = true;
        return index;
    };

    std::vector<PlaceChange> report;
    report.reserve(previous.size() + refreshed.size());
    for (const PlaceRecord& now : refreshed) {
        const QString id = now.placeId.trimmed();
        int match = id.isEmpty() ? -1 : take(previousById.value(id, -1));
        // A place without an id on either side is known by its name and address.
        if (match < 0)
            match = take(previousByKey.value(keyOf(now), -1));
        if (match < 0 && id.isEmpty()) {
            for (int i = 0; i < int(previous.size()) && match < 0; ++i)
                if (!seen[i] && keyOf(previous[i]) == keyOf(now))
                    match = take(i);
        }
        if (match < 0) {
            report.push_back(entryFor(isClosed(now) ? Status::Closed : Status::New, now));
            continue;
        }
        const PlaceRecord& before = previous[match];
        PlaceChange change = entryFor(Status::Unchanged, now);
        if (change.placeId.isEmpty())
            change.placeId = before.placeId.trimmed();
        change.changes = differences(before, now, actionFields());
        change.ratingChanges = differences(before, now, ratingFields());
        const QString statusBefore = fieldValue(before, QStringLiteral("businessStatus"));
        const QString statusNow = fieldValue(now, QStringLiteral("businessStatus"));
        if (statusBefore != statusNow && !(statusBefore.isEmpty() && statusNow == QLatin1String("open")))
            change.changes.push_back({QStringLiteral("businessStatus"), statusBefore, statusNow});
        if (isClosed(now))
            change.status = Status::Closed;
        else if (!change.changes.empty())
            change.status = Status::Changed;
        report.push_back(change);
    }
    for (int i = 0; i < int(previous.size()); ++i)
        if (!seen[i])
            report.push_back(entryFor(Status::NotSeen, previous[i]));
    return report;
}

QString countsLine(const std::vector<PlaceChange>& report)
{
    QStringList parts;
    for (const Status status : allStatuses()) {
        int count = 0;
        for (const PlaceChange& change : report)
            count += change.status == status ? 1 : 0;
        parts << statusName(status) + QLatin1Char(' ') + QString::number(count);
    }
    return QStringLiteral("changes: ") + parts.join(QStringLiteral(", "));
}

} // namespace phv::refresh
