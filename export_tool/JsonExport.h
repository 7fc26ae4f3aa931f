#pragma once
// JSON Lines (function "J") and GeoJSON (function "G"): one JSON object per place holding
// the CSV's columns under English field names, as real text (no XML escapes, line breaks as
// "\n") with numbers as numbers, reviews as an array and opening hours by weekday.

#include "export_tool/TextExport.h"

#include <QtGlobal>

class ExportLog;

class JsonRecordWriter : public TextRecordWriter
{
public:
    enum Form { JsonLines, GeoJson };
    JsonRecordWriter(Form form, ExportLog& log) : m_form(form), m_log(log) {}

    void begin(QByteArray& out) override;
    // GeoJSON leaves out a place without coordinates (returns 0).
    int record(const SourceRecord& record, QByteArray& out) override;
    void end(QByteArray& out) override;

private:
    Form m_form;
    ExportLog& m_log;
    int m_features = 0;
};

namespace jsonexport {

// The place's fields as the members of one JSON object, without the braces.
QByteArray placeMembers(const SourceRecord& record);

// A decimal of a record: "4,5", "4.5", "-3.70". False for anything else.
bool decimalValue(const QString& text, double* value);
// A whole count, with or without thousands separators: "120", "1.234", "1,234", "1 234".
bool integerValue(const QString& text, qint64* value);

} // namespace jsonexport
