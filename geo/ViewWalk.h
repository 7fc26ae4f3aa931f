#pragma once
// The walk over the map views of an area: the start views (startViews()) that touch the area,
// depth first; a saturated view above the deepest zoom is followed at once by its quarters
// that touch the area, in the fixed order NW, NE, SW, SE. The same area, viewport and deepest
// zoom give the same order everywhere.
//
// Resuming: the views still to search follow from the views done and whether each was
// saturated, so a saved run keeps only that list; resume() replays it.

#include "geo/Area.h"
#include "geo/MapView.h"

#include <functional>

namespace phv::geo {

// What the site answered for one view.
struct ViewAnswer
{
    int listed = 0;
    bool saturated = false; // the list ended at the site's cap
};

struct WalkStep
{
    MapView view;
    ViewAnswer answer;
    bool split = false; // its quarters were queued
    // Saturated at the deepest zoom: the site may list more there than it showed.
    bool stillSaturated() const { return answer.saturated && !split; }
};

class ViewWalk
{
public:
    // The deepest zoom is kept within SmallestStartZoom..DeepestZoomLimit.
    ViewWalk(const Area& area, const Viewport& viewport, int deepestZoom = DefaultDeepestZoom);

    bool finished() const { return m_pending.isEmpty(); }
    // The view to search next; only while !finished().
    MapView next() const { return m_pending.last(); }
    // The answer for next(): the view is done and, saturated above the deepest zoom, split.
    WalkStep record(const ViewAnswer& answer);

    // Replays views done before (in their order) on a new walk. False, with the walk as it
    // was left by the steps that matched, when a step is not the view the walk expects.
    bool resume(const QVector<WalkStep>& done, QString* error = nullptr);

    const QVector<WalkStep>& done() const { return m_done; }
    QVector<MapView> pending() const; // the next first
    QVector<MapView> stillSaturated() const;

    const Area& area() const { return m_area; }
    const Viewport& viewport() const { return m_viewport; }
    int deepestZoom() const { return m_deepestZoom; }

private:
    void queue(const QVector<MapView>& views);

    Area m_area;
    Viewport m_viewport;
    int m_deepestZoom;
    QVector<MapView> m_pending; // a stack: the next view last
    QVector<WalkStep> m_done;
};

// Walks to the end, asking `search` for each view's answer.
void walkToEnd(ViewWalk& walk, const std::function<ViewAnswer(const MapView&)>& search);

} // namespace phv::geo
