#pragma once
// Builds project folders for the export tool's tests and benchmark: workbook parts laid
// out as the main program writes them (row 0 the start marker, row 1 the headers, then one
// record per row) and the project data file.

#include "common/PlaceRecord.h"
#include "export_tool/ReviewsBlock.h"
#include "project/workbook/Workbook.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace exporttest {

// The stored form of a reviews block (values XML-escaped).
QString reviewsBlock(const std::vector<STRopinion>& reviews);

// An hours text for seven days starting on `weekday` (0 = Sunday), with English day names:
// "Monday, 9:00–18:00;Tuesday, ...".
QString hoursText(int weekday, const QString& hours = QStringLiteral("9:00-18:00"));
QString dayName(int weekday);

struct RecordShape
{
    int reviews = 3; // reviews per record
    int reviewCommentLength = 120;
    bool hours = true;
    int descriptionLength = 80;
    bool embedCode = true;
};

// A plausible record; `index` makes its texts unique.
PlaceRecord sampleRecord(int index, const RecordShape& shape = RecordShape());

// The 24 header texts of the given built-in language ("english" or "spanish").
QStringList headerTexts(const QString& language = QStringLiteral("spanish"));

// A part from records (through the workbook layer, as the main program writes it, the place
// id and status after the 24 columns when the record has them).
bool writePart(const QString& path, const QStringList& header, const std::vector<PlaceRecord>& records,
               QString* error = nullptr);
// A part from raw rows (row 0 is the first list); for damaged or unusual layouts, and for
// a book of another type under a part's name.
bool writeRawPart(const QString& path, const QVector<QStringList>& rows, QString* error = nullptr,
                  phv::workbook::Format format = phv::workbook::Format::Xlsx);

// "$phv_scrap.tmp" in `folder` with xlsParteNumero = lastPartNumber.
bool writeDataFile(const QString& folder, int lastPartNumber, const QString& language = QStringLiteral("spanish"),
                   QString* error = nullptr);

// A whole project: `recordCount` records in parts of `recordsPerPart`, and its data file.
// `progress` (may be null) is called after each part with the part number.
bool generateProject(const QString& folder, int recordCount, int recordsPerPart, const RecordShape& shape,
                     QString* error = nullptr, void (*progress)(int part) = nullptr);

} // namespace exporttest
