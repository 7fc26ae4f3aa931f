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
    const QJsonObject object{{QStringLiteral("locality"), entry.locality},
                             {QStringLiteral("province"), entry.province},
                             {QStringLiteral("region"), entry.region},
                             {QStringLiteral("population"), entry.population},
                             {QStringLiteral("country"), entry.country}};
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
    }
    return true;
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
