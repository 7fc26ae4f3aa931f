#include "workers/RunKnownPlaces.h"

#include "common/RecordJson.h"

namespace phv::workers {

namespace {
const QString kSection = QStringLiteral("[KNOWNPLACES]");
} // namespace

QString withKnownPlaces(const QString& settingsText, const std::vector<PlaceRecord>& places)
{
    const QString crlf = QStringLiteral("\r\n");
    QString lines;
    for (const PlaceRecord& place : places) {
        bool ok = false;
        const QString json = recordToJson(place, &ok);
        if (ok && !place.placeId.isEmpty())
            lines += json + crlf;
    }
    return lines.isEmpty() ? settingsText : settingsText + kSection + crlf + lines;
}

std::vector<PlaceRecord> knownPlacesIn(const QString& settingsText)
{
    std::vector<PlaceRecord> places;
    const qsizetype start = settingsText.indexOf(QLatin1Char('\n') + kSection);
    if (start < 0)
        return places;
    const QStringList lines = settingsText.mid(start + 1 + kSection.size()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString json = line.trimmed();
        PlaceRecord place;
        if (!json.isEmpty() && recordFromJson(json, place))
            places.push_back(place);
    }
    return places;
}

} // namespace phv::workers
