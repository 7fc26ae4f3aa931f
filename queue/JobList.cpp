#include "queue/JobList.h"

#include "common/SearchKeyword.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace phv::queue {

QVector<JobSpec> buildJobList(const QString& keywordText, const QVector<LocalityEntry>& localities,
                              const QString& aloneProvince)
{
    QVector<LocalityEntry> entries = localities;
    if (entries.isEmpty()) {
        LocalityEntry alone;
        alone.province = aloneProvince;
        entries.append(alone);
    }
    QVector<QString> entryTexts;
    for (const LocalityEntry& entry : entries)
        entryTexts.append(localityEntryText(entry));

    QVector<JobSpec> jobs;
    const QStringList lines = keywordText.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int k = 0; k < lines.size(); ++k) {
        const QString keyword = phv::keywordForSearch(lines.at(k));
        if (keyword.isEmpty())
            continue;
        const int localityCount = phv::isUrlKeyword(keyword) ? 1 : int(entries.size());
        for (int l = 0; l < localityCount; ++l)
            jobs.append(JobSpec{k, lines.at(k), l, entryTexts.at(l)});
    }
    return jobs;
}

QString localityEntryText(const LocalityEntry& entry)
{
    QJsonObject object{{QStringLiteral("locality"), entry.locality},
                       {QStringLiteral("province"), entry.province},
                       {QStringLiteral("region"), entry.region},
                       {QStringLiteral("population"), entry.population},
                       {QStringLiteral("country"), entry.country}};
    // The coordinates only where the country data has them, so that the entries of a queue
    // made before they were kept read the same.
    if (entry.located) {
        object.insert(QStringLiteral("latitude"), entry.latitude);
        object.insert(QStringLiteral("longitude"), entry.longitude);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool localityEntryFromText(const QString& text, LocalityEntry* entry)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    if (entry) {
        entry->locality = object.value(QStringLiteral("locality")).toString();
        entry->province = object.value(QStringLiteral("province")).toString();
        entry->region = object.value(QStringLiteral("region")).toString();
        entry->population = object.value(QStringLiteral("population")).toInt();
        entry->country = object.value(QStringLiteral("country")).toString();
        entry->located = object.contains(QStringLiteral("latitude")) && object.contains(QStringLiteral("longitude"));
        entry->latitude = object.value(QStringLiteral("latitude")).toDouble();
        entry->longitude = object.value(QStringLiteral("longitude")).toDouble();
    }
    return true;
}

bool sameJob(const JobSpec& stored, const JobSpec& given)
{
    if (stored == given)
        return true;
    // A queue made before entries kept their coordinates holds the same entry without them.
    LocalityEntry storedEntry, givenEntry;
    if (stored.keywordIndex != given.keywordIndex || stored.keywordLine != given.keywordLine ||
        stored.localityIndex != given.localityIndex || stored.view != given.view ||
        !localityEntryFromText(stored.locality, &storedEntry) || !localityEntryFromText(given.locality, &givenEntry) ||
        storedEntry.located)
        return false;
    givenEntry.located = false;
    givenEntry.latitude = givenEntry.longitude = 0;
    return localityEntryText(storedEntry) == localityEntryText(givenEntry);
}

QString jobTitle(const JobSpec& job, const QString& aloneProvince)
{
    LocalityEntry entry;
    if (!localityEntryFromText(job.locality, &entry))
        return job.keywordLine;
    const QString place = entry.locality.isEmpty() ? entry.province : entry.locality;
    if (place.isEmpty() || (entry.locality.isEmpty() && entry.province == aloneProvince))
        return job.keywordLine;
    return job.keywordLine + QStringLiteral(" -> ") + place;
}

} // namespace phv::queue
