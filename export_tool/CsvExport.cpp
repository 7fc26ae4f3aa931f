/*
 * Supplies the CSV side of the text export: runCsvExport() sets up a layout from the job's options
 * and passes a writer based on it to runTextExport(), which does the run. The writer makes no
 * choices beyond plain or quoted form and leaves the building of lines to the layout.
 */
#include "export_tool/CsvExport.h"

#include "export_tool/ExportLayout.h"
#include "export_tool/PlainCells.h"
#include "export_tool/ProjectParts.h"
#include "export_tool/TextExport.h"

#include "project/files/ProjectFormat.h"

namespace {

class CsvRecordWriter : public TextRecordWriter
{
public:
    // Keeps a reference, so the layout has to outlive the writer; in runCsvExport() both are
    // locals and the layout is declared first.
    explicit CsvRecordWriter(const ExportLayout& layout) : m_layout(layout) {}
    bool mergeQuotedBreaks() const override { return true; }
    void begin(QByteArray& out) override
    {
        if (m_layout.plain())
            out += plaincells::utf8Mark();
    }
    void header(const QStringList& headerCells, QByteArray& out) override
    {
        out += m_layout.plain() ? m_layout.plainCsvHeaderLine(headerCells) : m_layout.csvHeaderLine(headerCells);
    }
    int record(const SourceRecord& record, QByteArray& out) override
    {
        return m_layout.plain() ? m_layout.appendPlainCsvLines(record, out) : m_layout.appendCsvLines(record, out);
    }

private:
    const ExportLayout& m_layout;
};

} // namespace

QString csvOutputName(const QString& chosenName)
{
    return textOutputName(chosenName, QStringLiteral("csv"));
}

QStringList headerDayNames(const QString& firstPartPath)
{
    auto reader = phv::workbook::SheetRowReader::open(firstPartPath);
    if (!reader)
        return exportrows::noDayNames();
    phv::workbook::Row row;
    while (reader->next(row)) {
        // Rows above the first record are headings and must not be read as a place.
        if (row.index < phv::projectformat::FirstRecordRow)
            continue;
        const SourceRecord record = exportrows::recordFromCells(row.cells, false);
        // Reading stops at the first record with an hours text.
        if (exportrows::hasHoursText(record))
            return exportrows::weekdayNames(record.fields.value(5), record.harvestWeekday);
    }
    return exportrows::noDayNames();
}

ExportResult runCsvExport(const ExportJob& job, ExportEnvironment& environment)
{
    ExportLayout layout(job.hoursInOneColumn, job.reviewsInOneCell, *environment.language);
    layout.setPlain(job.plain);
    layout.setExtraColumns(job.extraColumns);
    // Day names matter only when the hours are spread over several columns, and part 1 is opened
    // only if the project has parts.
    if (!job.hoursInOneColumn && job.partCount > 0)
        layout.setDayNames(headerDayNames(phv::projectformat::partPath(job.projectFolder, 1)));
    CsvRecordWriter writer(layout);
    return runTextExport(job, environment, QStringLiteral("csv"), writer);
}
