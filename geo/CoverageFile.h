#pragma once
// "coverage.geojson" in a project folder: a FeatureCollection with the area (properties
// "kind": "area" and its stored text "area") and one Feature per view searched, in the order
// searched: the view's own rectangle, not cut to the area, with properties "kind": "view",
// "view" (its id), "keyword", "zoom", "listed", "new" (places stored first by this view),
// "saturated" and "split".

#include "geo/Area.h"
#include "geo/MapView.h"
#include "geo/ViewWalk.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace phv::geo {

struct CoverageEntry
{
    MapView view;
    QString keyword;
    int listed = 0;
    int newPlaces = 0;
    bool saturated = false;
    bool split = false;
};

QByteArray coverageDocument(const Area& area, const QVector<CoverageEntry>& views, const Viewport& viewport);

// Writes the document whole (common/AtomicFile.h): a crash leaves the previous file. False with
// the reason in `error` when it cannot be written.
bool writeCoverageFile(const QString& path, const Area& area, const QVector<CoverageEntry>& views,
                       const Viewport& viewport, QString* error = nullptr);

// Reads a coverage file back: its area's stored text and the views in the order searched (what
// a walk's resume needs). False with the reason in `error` for a file that cannot be read or
// whose features are not the ones written above.
bool readCoverageFile(const QString& path, QString* areaText, QVector<CoverageEntry>* views, QString* error = nullptr);

// The walk's steps of coverage entries (view, listed, saturated, split), for ViewWalk::resume().
QVector<WalkStep> walkSteps(const QVector<CoverageEntry>& views);

} // namespace phv::geo
