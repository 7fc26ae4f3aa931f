#pragma once
// A shared run's searches over map views (docs/JOB_QUEUE.md, "Jobs of map views"). A keyword
// over an area starts as one job that plans the area's start views; each view is a job; a
// saturated view's quarters that touch the area become jobs right after it, so the run's order
// is the one-browser walk's. A keyword x locality job whose list the site cut at its cap makes
// the views of its locality's area jobs the same way. The view and what it gave travel as the
// jobs' texts (JobSpec::view, Job::viewResult).

#include "geo/Area.h"
#include "geo/CoverageFile.h"
#include "geo/MapView.h"
#include "queue/JobQueue.h"

#include <QString>
#include <QVector>

#include <optional>

namespace phv::workers {

struct ViewJob
{
    QString areaText;                 // the area's stored form
    std::optional<geo::MapView> view; // none: the job plans the area's start views
    geo::Viewport viewport;           // of the views (0x0 in a plan job)
    int deepestZoom = geo::DefaultDeepestZoom;
    bool split = true;
    bool ofLocality = false; // the views of a locality's area (its own coverage file)
};

QString viewJobText(const ViewJob& job);
// Nothing for the empty text (a keyword x locality job) or a text that is no view job.
std::optional<ViewJob> viewJobFromText(const QString& text);

// What a job's search gave: listed places, for a view whether it was saturated and split.
struct JobResult
{
    int listed = 0;
    bool saturated = false;
    bool split = false;
    QString cut = {}; // a list cut at the site's cap and not split: the search, as the run names it
};
QString jobResultText(const JobResult& result);
std::optional<JobResult> jobResultFromText(const QString& text);

// The jobs of a run over an area: each keyword that is not an address plans its views.
QVector<queue::JobSpec> areaJobList(const QString& keywordText, const QString& aloneProvince, const ViewJob& plan);

// The jobs made after `job`: `views` in their order, each with `base` (viewport, area, zoom
// limits) and the job's keyword and locality.
QVector<queue::JobSpec> viewJobs(const queue::JobSpec& job, const ViewJob& base, const QVector<geo::MapView>& views);
// The start views of an area that touch it, in the walk's order.
QVector<geo::MapView> startViewsOf(const geo::Area& area, const geo::Viewport& viewport, int deepestZoom);
// The quarters of a saturated view that touch the area, in the walk's order; none at the
// deepest zoom or with splitting off.
QVector<geo::MapView> quartersOf(const ViewJob& job, const geo::Area& area);

// The coverage entry of a done view job; `newPlaces` the places the queue keeps for it.
std::optional<geo::CoverageEntry> coverageEntryOf(const queue::Job& job, int newPlaces);

} // namespace phv::workers
