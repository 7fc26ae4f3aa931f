#pragma once
// A refresh shared by several workers passes over the places it knows: the previous state's
// places with an id travel in the run's settings text, after its own sections (which readers of
// the settings skip), so a worker on another machine knows them too.

#include "common/PlaceRecord.h"

#include <QString>

#include <vector>

namespace phv::workers {

// `settingsText` with the places that have an id appended; none: the text as it is.
QString withKnownPlaces(const QString& settingsText, const std::vector<PlaceRecord>& places);
// The places a settings text carries (none when it carries none).
std::vector<PlaceRecord> knownPlacesIn(const QString& settingsText);

} // namespace phv::workers
