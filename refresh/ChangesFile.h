#pragma once
// The change report kept in the project folder, "changes.jsonl": one JSON object per place,
// {"status", "placeId", "name", "address"}, plus "changes" ({"field": [old, new]}, the fields a
// user acts on) and "ratingChanges" (rating and review count) when something changed.

#include "refresh/ChangeReport.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace phv::refresh {

QString changesFileName(); // "changes.jsonl"

QByteArray reportText(const std::vector<PlaceChange>& report);
// Written through a temporary file and a rename.
bool writeReport(const QString& path, const std::vector<PlaceChange>& report, QString* error = nullptr);

// Blank lines are skipped; a line that is not one of our objects fails the whole reading
// with its line number in `error`.
bool parseReport(const QByteArray& text, std::vector<PlaceChange>* report, QString* error = nullptr);
bool readReport(const QString& path, std::vector<PlaceChange>* report, QString* error = nullptr);

} // namespace phv::refresh
