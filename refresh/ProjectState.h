#pragma once
// The places a project folder holds (every part, in row order), as a refresh compares them.

#include "common/PlaceRecord.h"

#include <QString>

#include <vector>

namespace phv::refresh {

// False with the reason when the data file or a part cannot be read; a project without any
// part holds no places.
bool readProjectPlaces(const QString& projectFolder, std::vector<PlaceRecord>* places, QString* error = nullptr);

} // namespace phv::refresh
