/*
 * Walks an area's views depth first with a stack whose last element is the next view. The
 * constructor queues the start views; the caller then alternates next() and record(), which puts
 * the quarters of a saturated view on top. resume() replays saved answers through the same
 * record(), and so rebuilds the same stack.
 */
#include "geo/ViewWalk.h"

#include <algorithm>

namespace phv::geo {

ViewWalk::ViewWalk(const Area& area, const Viewport& viewport, int deepestZoom)
    : m_area(area), m_viewport(viewport), m_deepestZoom(std::clamp(deepestZoom, SmallestStartZoom, DeepestZoomLimit))
{
    // Without an area or a viewport the walk is finished from the start.
    if (!area.isNone() && viewport.width > 0 && viewport.height > 0)
        queue(startViews(area.boundingBox(), viewport, m_deepestZoom));
}

void ViewWalk::queue(const QVector<MapView>& views)
{
    // Appended in reverse, so that the first view ends up on top.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (m_area.intersects(viewRect(*it, m_viewport)))
            m_pending.append(*it);
}

WalkStep ViewWalk::record(const ViewAnswer& answer)
{
    WalkStep step{m_pending.takeLast(), answer, false};
    if (answer.saturated && step.view.zoom < m_deepestZoom) {
        const int before = m_pending.size();
        queue(quarters(step.view, m_viewport));
        // If no quarter touches the area, nothing was queued and the view counts as still
        // saturated.
        step.split = m_pending.size() > before;
    }
    m_done.append(step);
    return step;
}

bool ViewWalk::resume(const QVector<WalkStep>& done, QString* error)
{
    for (const WalkStep& step : done) {
        if (finished() || next() != step.view) {
            if (error)
                *error = QStringLiteral("the saved view %1 is not the next view of this area (%2)")
                             .arg(step.view.id(), finished() ? QStringLiteral("none left") : next().id());
            return false;
        }
        record(step.answer);
    }
    return true;
}

QVector<MapView> ViewWalk::pending() const
{
    QVector<MapView> views(m_pending.rbegin(), m_pending.rend());
    return views;
}

QVector<MapView> ViewWalk::stillSaturated() const
{
    QVector<MapView> views;
    for (const WalkStep& step : m_done)
        if (step.stillSaturated())
            views.append(step.view);
    return views;
}

void walkToEnd(ViewWalk& walk, const std::function<ViewAnswer(const MapView&)>& search)
{
    while (!walk.finished())
        walk.record(search(walk.next()));
}

} // namespace phv::geo
