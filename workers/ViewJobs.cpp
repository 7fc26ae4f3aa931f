/*
 * Carries a map-view search through the job queue as two JSON texts, one saying what to search and
 * one saying what came of it. areaJobList puts a plan without a view on the keyword jobs, viewJobs
 * makes one job per view from startViewsOf or quartersOf, and coverageEntryOf reads both texts of
 * a done job back into a coverage record. The functions keep no state between calls, so whatever a
 * later step needs must be in the texts, and a key added to a writer needs its reader changed too.
 */
#include "workers/ViewJobs.h"

#include "common/SearchKeyword.h"
#include "geo/ViewWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace phv::workers {

namespace {

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Empty text, broken JSON and JSON that is not an object all end as nothing: a failed parse gives
// a null document, which isObject() also refuses.
std::optional<QJsonObject> objectOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QString viewJobText(const ViewJob& job)
{
    QJsonObject object{{QStringLiteral("area"), job.areaText},
                       {QStringLiteral("deepestZoom"), job.deepestZoom},
                       {QStringLiteral("split"), job.split}};
    // View and viewport are written together or not at all, because the reader refuses a view
    // without a usable viewport.
    if (job.view) {
        object.insert(QStringLiteral("view"), job.view->id());
        object.insert(QStringLiteral("viewport"), QJsonArray{job.viewport.width, job.viewport.height});
    }
    if (job.ofLocality)
        object.insert(QStringLiteral("locality"), true);
    return compact(object);
}

std::optional<ViewJob> viewJobFromText(const QString& text)
{
    const auto object = objectOf(text);
    // The area is the one key that must be there. {"area":"x"} alone reads as a plan job with the
    // default zoom limit, splitting on and no locality.
    if (!object || !object->value(QStringLiteral("area")).isString())
        return std::nullopt;
    ViewJob job;
    job.areaText = object->value(QStringLiteral("area")).toString();
    job.deepestZoom = object->value(QStringLiteral("deepestZoom")).toInt(geo::DefaultDeepestZoom);
    job.split = object->value(QStringLiteral("split")).toBool(true);
    job.ofLocality = object->value(QStringLiteral("locality")).toBool(false);
    // Once the key is present, a bad id refuses the whole text; otherwise a damaged view job would
    // pass for a plan job and start the area again.
    if (object->contains(QStringLiteral("view"))) {
        job.view = geo::MapView::fromId(object->value(QStringLiteral("view")).toString());
        const QJsonArray size = object->value(QStringLiteral("viewport")).toArray();
        // A missing or short array gives undefined values, which toInt() turns into 0, so the size
        // check below catches them too.
        job.viewport = {size.at(0).toInt(), size.at(1).toInt()};
        if (!job.view || job.viewport.width <= 0 || job.viewport.height <= 0)
            return std::nullopt;
    }
    return job;
}

QString jobResultText(const JobResult& result)
{
    QJsonObject object{{QStringLiteral("listed"), result.listed},
                       {QStringLiteral("saturated"), result.saturated},
                       {QStringLiteral("split"), result.split}};
    // Left out when empty; the reader turns the missing key back into an empty string.
    if (!result.cut.isEmpty())
        object.insert(QStringLiteral("cut"), result.cut);
    return compact(object);
}

std::optional<JobResult> jobResultFromText(const QString& text)
{
    const auto object = objectOf(text);
    // Any object is accepted here: missing keys read as 0, false and an empty text.
    if (!object)
        return std::nullopt;
    return JobResult{object->value(QStringLiteral("listed")).toInt(),
                     object->value(QStringLiteral("saturated")).toBool(),
                     object->value(QStringLiteral("split")).toBool(), object->value(QStringLiteral("cut")).toString()};
}

QVector<queue::JobSpec> areaJobList(const QString& keywordText, const QString& aloneProvince, const ViewJob& plan)
{
    QVector<queue::JobSpec> jobs = queue::buildJobList(keywordText, {}, aloneProvince);
    const QString planText = viewJobText(plan);
    // A keyword that is an address gets no plan text, so it is not spread over the area's views.
    for (queue::JobSpec& job : jobs)
        if (!phv::isUrlKeyword(phv::keywordForSearch(job.keywordLine)))
            job.view = planText;
    return jobs;
}

QVector<queue::JobSpec> viewJobs(const queue::JobSpec& job, const ViewJob& base, const QVector<geo::MapView>& views)
{
    QVector<queue::JobSpec> jobs;
    for (const geo::MapView& view : views) {
        ViewJob next = base;
        next.view = view;
        // The whole spec is copied and just its view text replaced, so the new jobs keep
        // everything else of the job they come from. No views give no jobs.
        queue::JobSpec spec = job;
        spec.view = viewJobText(next);
        jobs.append(spec);
    }
    return jobs;
}

QVector<geo::MapView> startViewsOf(const geo::Area& area, const geo::Viewport& viewport, int deepestZoom)
{
    // The walk is built for its first pending list alone and dropped without being advanced.
    return geo::ViewWalk(area, viewport, deepestZoom).pending();
}

QVector<geo::MapView> quartersOf(const ViewJob& job, const geo::Area& area)
{
    // The view is tested first because the zoom test reads it. The job's limit is clamped before
    // use: if it comes to 16, a view at zoom 15 is split and one at 16 is not. Saturation is not
    // looked at here, so the caller must have established it.
    if (!job.view || !job.split ||
        job.view->zoom >= std::clamp(job.deepestZoom, geo::SmallestStartZoom, geo::DeepestZoomLimit))
        return {};
    QVector<geo::MapView> views;
    for (const geo::MapView& quarter : geo::quarters(*job.view, job.viewport))
        if (area.intersects(geo::viewRect(quarter, job.viewport)))
            views.append(quarter);
    return views;
}

std::optional<geo::CoverageEntry> coverageEntryOf(const queue::Job& job, int newPlaces)
{
    const auto view = viewJobFromText(job.spec.view);
    const auto result = jobResultFromText(job.viewResult);
    // Plan jobs have a text but no view, so they give no entry; neither does a job that is not
    // Done, even if it holds a readable result.
    if (!view || !view->view || !result || job.state != queue::JobState::Done)
        return std::nullopt;
    geo::CoverageEntry entry;
    entry.view = *view->view;
    entry.keyword = phv::keywordForSearch(job.spec.keywordLine);
    entry.listed = result->listed;
    entry.newPlaces = newPlaces;
    entry.saturated = result->saturated;
    entry.split = result->split;
    return entry;
}

} // namespace phv::workers
