#pragma once
// The text exports (CSV, JSON Lines, GeoJSON) share everything but the form of a record:
// reading the parts, the progress lines, the messages, and writing to a temporary file that
// replaces the destination only when the export succeeds.

#include "export_tool/ExportJob.h"

#include "common/MessageIds.h"

#include <QByteArray>

struct SourceRecord;

class TextRecordWriter
{
public:
    virtual ~TextRecordWriter() = default;
    // CSV reads record rows with its quoted-break rule (see recordFromCells).
    virtual bool mergeQuotedBreaks() const { return false; }
    // Right after the file was created.
    virtual void begin(QByteArray& out) { Q_UNUSED(out); }
    // The header row of part 1.
    virtual void header(const QStringList& headerCells, QByteArray& out)
    {
        Q_UNUSED(headerCells);
        Q_UNUSED(out);
    }
    // Appends the record and returns the number of lines or objects written (0: left out).
    virtual int record(const SourceRecord& record, QByteArray& out) = 0;
    // Before the file is closed.
    virtual void end(QByteArray& out) { Q_UNUSED(out); }
};

// The chosen name, trimmed, with "." + extension appended unless its extension is exactly
// `extension` (so "OUT.CSV" becomes "OUT.CSV.csv").
QString textOutputName(const QString& chosenName, const QString& extension);

// The result messages of a text export (ids of the language table).
struct TextExportTexts
{
    int created = phv::msg::CsvCreated;
    int notCreated = phv::msg::CsvNotCreated;
};

// Succeeds when the file was created and at least one record went into it.
ExportResult runTextExport(const ExportJob& job, ExportEnvironment& environment, const QString& extension,
                           TextRecordWriter& writer, const TextExportTexts& texts = {});
