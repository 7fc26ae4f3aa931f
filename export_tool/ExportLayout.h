#pragma once
// The rows and columns of an export, shared by the CSV and the spreadsheet output: how a
// row of a workbook part is read, how the header is rebuilt and how one record becomes one
// output row, or one row per review.

#include "export_tool/ReviewsBlock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class LanguageTable;

// One record row of a workbook part, as the exports see it.
struct SourceRecord
{
    QStringList fields;      // 24 unescaped texts (missing cells give "")
    QString rawReviewsBlock; // the reviews cell before unescaping, still valid XML
    int harvestWeekday = 0;
    int rowNumber = 0;
    int writtenMark = 0;
    // The two cells after the 24 (empty for a project stored before them).
    QString placeId;
    QString businessStatus;
};

namespace exportrows {

// A cell as read from a part: TAB -> blank, CR LF -> CR, remaining LF -> CR.
QString normaliseCell(const QString& cell);

// The header row: normalised and unescaped cells, the 24 columns' alone.
QStringList headerCells(const QStringList& cells);

// A record row. `mergeQuotedBreaks` (CSV) first replaces every double quote, LF, double
// quote of the joined line by a single LF. The reviews cell is kept before unescaping too,
// so that reviews holding "&", "<" or ">" still parse.
SourceRecord recordFromCells(const QStringList& cells, bool mergeQuotedBreaks);

// The seven day values of an hours text, Monday first: rotated with the harvest weekday
// (0 = Sunday); the text after each entry's first ",", trimmed, without no-break spaces.
// A text without exactly seven entries gives "", five single blanks, "".
QStringList weekdayValues(const QString& hoursText, int harvestWeekday);

// The seven day names of an hours text, Monday first (the text before each entry's first
// ","). Missing names are "NoDay -".
QStringList weekdayNames(const QString& hoursText, int harvestWeekday);

// True when this record's hours text (quotes removed, trimmed) can name the header's days.
bool hasHoursText(const SourceRecord& record);

QStringList noDayNames();

} // namespace exportrows

class ExportLayout
{
public:
    ExportLayout(bool hoursInOneColumn, bool reviewsInOneCell, const LanguageTable& language);

    bool hoursInOneColumn() const { return m_hoursInOneColumn; }
    bool reviewsInOneCell() const { return m_reviewsInOneCell; }

    // Plain mode: cells as harvested (no XML escapes, no "$0027", line breaks as LF), figures
    // as numbers, and a comma separated CSV. Off by default.
    void setPlain(bool plain) { m_plain = plain; }
    bool plain() const { return m_plain; }

    // The place id and status columns after the 24 header columns (COLUMNASEXTRA=1): headed
    // "placeId" and "businessStatus" as in JSON Lines; the data rows leave the header's "hash"
    // column empty before them, as the stored hash is never exported. Off by default.
    void setExtraColumns(bool on) { m_extraColumns = on; }

    // Day names for the weekday header; "NoDay -" seven times until set.
    void setDayNames(const QStringList& names);

    QStringList spreadsheetHeader(const QStringList& headerCells) const;
    // One header line, CR LF ended, UTF-8.
    QByteArray csvHeaderLine(const QStringList& headerCells) const;

    // The data rows of a record: one per review (reviews one row each, when the block
    // parses and holds reviews), otherwise one.
    void spreadsheetRows(const SourceRecord& record, std::vector<QStringList>& rows) const;
    // Appends the record's lines (CR LF ended, UTF-8) and returns how many there were.
    int appendCsvLines(const SourceRecord& record, QByteArray& out) const;

    // Plain mode: the numbers of a data row of spreadsheetRows(), by column (rating, review
    // count, stars, coordinates, row number, weekday, mark); cells that are no number stay text.
    std::vector<std::optional<double>> plainNumbers(const QStringList& row) const;
    // Plain mode: the header and the record's lines, comma separated with RFC 4180 quoting.
    QByteArray plainCsvHeaderLine(const QStringList& headerCells) const;
    int appendPlainCsvLines(const SourceRecord& record, QByteArray& out) const;

private:
    bool m_hoursInOneColumn;
    bool m_reviewsInOneCell;
    bool m_plain = false;
    bool m_extraColumns = false;
    QString m_reviewsHeader;
    QString m_hoursHeader;
    QStringList m_dayNames;
};
