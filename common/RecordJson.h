#pragma once
// The settings and project records as compact JSON objects (one member per record field,
// named exactly as the field), as stored in "placeharvest.cfg" and "$phv_scrap.tmp", and the
// place records as the job queue carries them.

#include "common/PlaceRecord.h"
#include "common/Records.h"

#include <QString>

namespace phv {

// Compact JSON (no blanks, no line breaks). `ok` (when given) turns false if the record
// could not be serialised; the result is then empty.
QString recordToJson(const STRconfig& record, bool* ok = nullptr);
QString recordToJson(const STRProyecto& record, bool* ok = nullptr);
QString recordToJson(const STRparamUnProxy2& record, bool* ok = nullptr);

// Reads one JSON object into `record`. When the text is a valid JSON object the record is
// cleared first (numbers 0, texts empty, nested record too) and every known member present
// is taken; unknown members are ignored. Invalid JSON, or JSON that is not an object, leaves
// the record untouched and returns false. See RecordJson.cpp for how wrongly typed members
// are read.
bool recordFromJson(const QString& json, STRconfig& record);
bool recordFromJson(const QString& json, STRProyecto& record);
bool recordFromJson(const QString& json, STRparamUnProxy2& record);
bool recordFromJson(const QByteArray& utf8Json, STRconfig& record);
bool recordFromJson(const QByteArray& utf8Json, STRProyecto& record);

// A harvested place as it travels between the processes of a shared run: its 24 stored fields
// (the in-memory mark stays out), read with the same rules.
QString recordToJson(const PlaceRecord& record, bool* ok = nullptr);
bool recordFromJson(const QString& json, PlaceRecord& record);

// The settings file's reading: like recordFromJson, but a member the object lacks takes its
// default (applyConfigDefaults) instead of 0 or empty, so an older or hand-edited file does not
// silently switch options off.
bool settingsFromJson(const QString& json, STRconfig& record);

// The start-up values of the settings record (fields without a default keep their value).
void applyConfigDefaults(STRconfig& config);

// keywords "", idKeyword, nficha, pagina, continuar, yaGrabado 0, xlsParteNumero 1,
// fichasLeidas and fichasGrabadas 0.
void resetRunPosition(STRProyecto& project);

} // namespace phv
