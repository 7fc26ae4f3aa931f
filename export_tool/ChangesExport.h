#pragma once
// Function "D": the change report of a refresh (the project's changes.jsonl) to CSV, XLSX, XLS
// or JSON Lines, by the destination's extension. One row per place: its status, id, name and
// address, then each compared field's old and new value (empty when it did not change).

#include "export_tool/ExportJob.h"

#include <QStringList>

namespace phv::refresh {
struct PlaceChange;
}

// The report's columns and one row of it.
QStringList changesHeader();
QStringList changesRow(const phv::refresh::PlaceChange& change);

// Reads job.projectFolder's changes.jsonl and writes job.chosenName.
ExportResult runChangesExport(const ExportJob& job, const ExportEnvironment& environment);
