/*
 * Reads a workbook part's row into a SourceRecord and lays that record out as spreadsheet cells,
 * TAB separated CSV or comma separated plain CSV. recordFromCells() does the reading. The row
 * methods then build a head (name to review count) and a tail (hours to the end), put the review
 * cells between them and repeat both for each review. The header methods widen the same two
 * columns under the same two switches, so titles follow the data. Plain CSV is built on the
 * spreadsheet rows, while the TAB separated one assembles its own text.
 */
#include "export_tool/ExportLayout.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "export_tool/PlainCells.h"
#include "project/files/WorkbookParts.h"

using namespace phv::place;

namespace exportrows {

QString normaliseCell(const QString& cell)
{
    // Most cells hold neither TAB nor LF: keep them shared instead of copying.
    if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')))
        return phv::place::normaliseCell(cell);
    return cell;
}

namespace {

QString unescaped(const QString& text)
{
    return text.contains(QLatin1Char('&')) ? phv::place::xmlUnescape(text) : text;
}

QString escaped(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Letters and most other characters lie above '>': one comparison for them.
        if (u <= '>' && (u == '&' || u == '<' || u == '>' || u == '"' || u == '\''))
            return phv::place::xmlEscape(text);
    }
    return text;
}

} // namespace

QStringList headerCells(const QStringList& cells)
{
    // A part with place ids is as wide as its id columns; its header stays the 24 texts.
    const QStringList own = cells.size() > ColumnCount ? cells.mid(0, ColumnCount) : cells;
    QStringList header;
    header.reserve(own.size());
    // Normalising first limits it to the TABs and breaks that stand in the part itself; whatever
    // unescaping yields is left alone.
    for (const QString& cell : own)
        header << unescaped(normaliseCell(cell));
    return header;
}

// Gives exactly ColumnCount fields however many cells came in, because value() returns an empty
// text past the end. The ExportLayout methods rely on that when they read fields with at().
SourceRecord recordFromCells(const QStringList& cells, bool mergeQuotedBreaks)
{
    QStringList normalised;
    normalised.reserve(cells.size());
    for (const QString& cell : cells)
        normalised << normaliseCell(cell);
    if (mergeQuotedBreaks) {
        bool quotedBreak = false;
        for (int i = 0; i + 1 < normalised.size() && !quotedBreak; ++i)
            quotedBreak =
                normalised.at(i).endsWith(QLatin1Char('"')) && normalised.at(i + 1).startsWith(QLatin1Char('"'));
        if (quotedBreak) {
            // Normalised cells hold no LF, so each LF here is a cell boundary and the split gives
            // back as many cells as went in. The cells a" and "b become a and b. Matches do not
            // overlap: with a", " and "b the first match uses up the middle quote, which leaves a,
            // an empty cell and "b.
            QString line = normalised.join(QLatin1Char('\n'));
            line.replace(QLatin1String("\"\n\""), QLatin1String("\n"));
            normalised = line.split(QLatin1Char('\n'));
        }
    }
    SourceRecord record;
    record.rawReviewsBlock = normalised.value(ColReviewsText);
    record.fields.reserve(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        record.fields << unescaped(normalised.value(column));
    PlaceRecord place;
    for (int column = ColRowNumber; column <= ColWrittenMark; ++column)
        setFieldText(place, column, record.fields.at(column));
    record.rowNumber = place.rowNumber;
    record.harvestWeekday = place.harvestWeekday;
    record.writtenMark = place.writtenMark;
    // Read from the normalised cells because fields ends at ColumnCount; trimmed but not
    // unescaped, and empty when the row is too short.
    record.placeId = normalised.value(phv::project::PlaceIdColumn).trimmed();
    record.businessStatus = normalised.value(phv::project::BusinessStatusColumn).trimmed();
    return record;
}

namespace {

// Index of the entry that holds Monday in an hours text that starts on `weekday`.
int mondayEntry(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return 0;
    // Weekday 3, a Wednesday, gives (8 - 3) % 7 = 5, as the entries run Wednesday, Thursday,
    // Friday, Saturday, Sunday, Monday. Sunday (0) gives 1; Monday (1) needs the % 7 to come to 0.
    return (8 - weekday) % 7;
}

QStringList rotated(const QStringList& entries, int weekday)
{
    // qMax() prevents a remainder by zero for an empty list; for a list shorter than seven the
    // remainder brings the start back into range.
    const int start = mondayEntry(weekday) % qMax<int>(1, entries.size());
    QStringList result;
    result.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        result << entries.at((start + i) % entries.size());
    return result;
}

} // namespace

QStringList noDayNames()
{
    return QStringList(7, QStringLiteral("NoDay -"));
}

QStringList weekdayValues(const QString& hoursText, int harvestWeekday)
{
    // split() keeps empty parts, so an empty text counts as one entry and seven entries with a
    // closing ";" as eight; both get the placeholder week, which is seven values long to hold the
    // later columns in place.
    const QStringList entries = hoursText.trimmed().split(QLatin1Char(';'));
    if (entries.size() != 7) {
        QStringList values(7, QStringLiteral(" "));
        values.first().clear();
        values.last().clear();
        return values;
    }
    QStringList values;
    values.reserve(7);
    for (const QString& entry : rotated(entries, harvestWeekday)) {
        // Cuts at the first comma, so later ones stay in the hours: "Monday,9-14,16-20" gives
        // "9-14,16-20". An entry without a comma is taken whole.
        const int comma = entry.indexOf(QLatin1Char(','));
        QString value = (comma >= 0 ? entry.mid(comma + 1) : entry).trimmed();
        value.remove(QChar(0x00A0));
        values << value;
    }
    return values;
}

// Unlike weekdayValues(), takes any number of entries: seven are rotated, other counts keep their
// order because weekday 1 means no rotation, and names past the seventh are dropped. An empty text
// still splits into one empty entry, so its first name is empty; hasHoursText() tells such texts
// apart.
QStringList weekdayNames(const QString& hoursText, int harvestWeekday)
{
    QString text = hoursText;
    text.remove(QLatin1Char('"'));
    const QStringList entries = text.trimmed().split(QLatin1Char(';'));
    QStringList names;
    for (const QString& entry : rotated(entries, entries.size() == 7 ? harvestWeekday : 1)) {
        if (names.size() == 7)
            break;
        const int comma = entry.indexOf(QLatin1Char(','));
        names << (comma >= 0 ? entry.left(comma) : entry).trimmed();
    }
    while (names.size() < 7)
        names << QStringLiteral("NoDay -");
    return names;
}

bool hasHoursText(const SourceRecord& record)
{
    QString text = record.fields.value(ColOpeningHours);
    text.remove(QLatin1Char('"'));
    return !text.trimmed().isEmpty();
}

} // namespace exportrows

using namespace exportrows;

ExportLayout::ExportLayout(bool hoursInOneColumn, bool reviewsInOneCell, const LanguageTable& language)
    : m_hoursInOneColumn(hoursInOneColumn), m_reviewsInOneCell(reviewsInOneCell), m_reviewsHeader(language.message(phv::msg::ReviewsHeader)),
      m_hoursHeader(language.message(phv::msg::HoursHeader)), m_dayNames(noDayNames())
{}

// Pads or cuts to exactly seven names, since spreadsheetHeader() reads m_dayNames by index 0 to 6.
void ExportLayout::setDayNames(const QStringList& names)
{
    m_dayNames = names;
    while (m_dayNames.size() < 7)
        m_dayNames << QStringLiteral("NoDay -");
    m_dayNames = m_dayNames.mid(0, 7);
}

namespace {

const QStringList& extraColumnNames()
{
    static const QStringList names{QStringLiteral("placeId"), QStringLiteral("businessStatus")};
    return names;
}

// An earlier candidate wins over a later one even when its cell stands further right. The
// comparison is exact, case included; -1 means no match.
int findCell(const QStringList& cells, const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        const int index = cells.indexOf(candidate);
        if (index >= 0)
            return index;
    }
    return -1;
}

const QStringList& reviewColumnNames()
{
    static const QStringList names{QStringLiteral("User"), QStringLiteral("Stars"), QStringLiteral("User Comment")};
    return names;
}

// Weekday values come trimmed already; their single blanks for a week that does not
// fit are part of the layout and must stay.
QString spreadsheetCell(const QString& value, bool escaped, bool trim = true, bool plain = false)
{
    QString cell = trim ? value.trimmed() : value;
    // Plain cells leave before the XML escape and the "$0027" replacement, so the escaped flag has
    // no effect on them.
    if (plain)
        return plaincells::cellText(cell);
    if (escaped)
        cell = exportrows::escaped(cell);
    cell.replace(QLatin1Char('\''), QLatin1String("$0027"));
    return cell;
}

void appendQuotedEscaped(QString& line, const QString& value)
{
    line += QLatin1Char('"');
    line += exportrows::escaped(value.trimmed());
    line += QLatin1Char('"');
}

// Doubles inner double quotes instead of escaping them, and turns a TAB, the field separator, into
// a blank: 5" pipe is written as "5"" pipe". Weekday values pass trim as false to keep their
// single blanks.
void appendQuotedRaw(QString& line, const QString& value, bool trim = true)
{
    const QString text = trim ? value.trimmed() : value;
    line += QLatin1Char('"');
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\t'))) {
        line += text;
        line += QLatin1Char('"');
        return;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            line += QLatin1String("\"\"");
        else if (c == QLatin1Char('\t'))
            line += QLatin1Char(' ');
        else
            line += c;
    }
    line += QLatin1Char('"');
}

} // namespace

// Finds both columns by title, so the first replacement may shift the second. With both switches
// off, 24 titles become 24 - 1 + 3 = 26 and then 26 - 1 + 7 = 32. A title that matches no
// candidate is left in place.
QStringList ExportLayout::spreadsheetHeader(const QStringList& headerCells) const
{
    QStringList header = headerCells;
    if (!m_reviewsInOneCell) {
        const int index = findCell(header, {m_reviewsHeader, m_reviewsHeader + QLatin1Char('o')});
        if (index >= 0) {
            header.removeAt(index);
            for (int i = 0; i < 3; ++i)
                header.insert(index + i, reviewColumnNames().at(i));
        }
    }
    if (!m_hoursInOneColumn) {
        const int index = findCell(header, {m_hoursHeader, QStringLiteral("Horario"), QStringLiteral("Hours")});
        if (index >= 0) {
            header.removeAt(index);
            for (int i = 0; i < 7; ++i)
                header.insert(index + i, m_dayNames.at(i));
        }
    }
    // Enclosing quotes go after the searches, which compare the cells as given. The size test
    // leaves a cell of just two quotes alone.
    for (QString& cell : header) {
        if (cell.size() > 2 && cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"')))
            cell = cell.mid(1, cell.size() - 2);
    }
    if (m_extraColumns)
        header << extraColumnNames();
    return header;
}

// Puts several quoted titles, with TABs between them, into one list entry, so the final join
// widens the line without any index shifts. The candidates carry quotes because the fields are
// quoted already.
QByteArray ExportLayout::csvHeaderLine(const QStringList& headerCells) const
{
    QStringList fields;
    fields.reserve(headerCells.size());
    for (const QString& cell : headerCells)
        fields << QLatin1Char('"') + cell + QLatin1Char('"');
    auto quoted = [](const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    if (!m_reviewsInOneCell) {
        const int index = findCell(fields, {quoted(m_reviewsHeader), quoted(m_reviewsHeader + QLatin1Char('o'))});
        if (index >= 0)
            fields[index] = QStringLiteral("\"User\"\t\"Stars\"\t\"User Comment\"");
    }
    if (!m_hoursInOneColumn) {
        const int index =
            findCell(fields, {quoted(m_hoursHeader), QStringLiteral("\"Horario\""), QStringLiteral("\"Hours\"")});
        if (index >= 0) {
            QStringList days;
            for (const QString& name : m_dayNames)
                days << quoted(name);
            fields[index] = days.join(QLatin1Char('\t'));
        }
    }
    if (m_extraColumns) {
        for (const QString& name : extraColumnNames())
            fields << quoted(name);
    }
    return fields.join(QLatin1Char('\t')).toUtf8() + "\r\n";
}

// The record must hold all ColumnCount fields, as recordFromCells() makes them, because at() has
// no fallback. With separate reviews, five reviews give five rows that differ in the review cells
// alone.
void ExportLayout::spreadsheetRows(const SourceRecord& record, std::vector<QStringList>& rows) const
{
    rows.clear();
    const QStringList& f = record.fields;
    QStringList head;
    for (int column = ColName; column <= ColReviewCount; ++column)
        head << spreadsheetCell(f.at(column), true, true, m_plain);

    QStringList tail;
    if (m_hoursInOneColumn) {
        tail << spreadsheetCell(f.at(ColOpeningHours), false, true, m_plain);
    } else {
        for (const QString& value : weekdayValues(f.at(ColOpeningHours), record.harvestWeekday))
            tail << spreadsheetCell(value, false, false, m_plain);
    }
    for (int column = ColDescription; column <= ColLongitude; ++column)
        tail << spreadsheetCell(f.at(column), true, true, m_plain);
    for (int column = ColPlaceLink; column <= ColMainImageUrl; ++column)
        tail << spreadsheetCell(f.at(column), false, true, m_plain);
    tail << QString::number(record.rowNumber) << QString::number(record.harvestWeekday)
         << QString::number(record.writtenMark);
    if (m_extraColumns)
        tail << QString() << spreadsheetCell(record.placeId, false, true, m_plain)
             << spreadsheetCell(record.businessStatus, false, true, m_plain);

    if (m_reviewsInOneCell) {
        rows.push_back(head + QStringList{spreadsheetCell(f.at(ColReviewsText), false, true, m_plain)} + tail);
        return;
    }
    std::vector<STRopinion> reviews;
    // Parses the block kept before unescaping, since an unescaped "<" in a comment would break the
    // XML. A block that fails or holds no reviews still gives one row, with three empty cells that
    // keep the tail in its columns.
    if (!parseReviewsBlock(record.rawReviewsBlock, reviews) || reviews.empty()) {
        rows.push_back(head + QStringList{QString(), QString(), QString()} + tail);
        return;
    }
    rows.reserve(reviews.size());
    for (const STRopinion& review : reviews) {
        rows.push_back(head +
                       QStringList{spreadsheetCell(review.user, true, true, m_plain),
                                   spreadsheetCell(review.stars, true, true, m_plain),
                                   spreadsheetCell(review.userComment, true, true, m_plain)} +
                       tail);
    }
}

// Adds to out without clearing it. The head ends in a TAB and the tail in CR LF, so the pieces
// join without further separators.
int ExportLayout::appendCsvLines(const SourceRecord& record, QByteArray& out) const
{
    const QStringList& f = record.fields;
    QString head;
    for (int column = ColName; column <= ColReviewCount; ++column) {
        appendQuotedEscaped(head, f.at(column));
        head += QLatin1Char('\t');
    }
    QString tail;
    if (m_hoursInOneColumn) {
        appendQuotedRaw(tail, f.at(ColOpeningHours));
        tail += QLatin1Char('\t');
    } else {
        for (const QString& value : weekdayValues(f.at(ColOpeningHours), record.harvestWeekday)) {
            appendQuotedRaw(tail, value, false);
            tail += QLatin1Char('\t');
        }
    }
    for (int column = ColDescription; column <= ColLongitude; ++column) {
        appendQuotedEscaped(tail, f.at(column));
        tail += QLatin1Char('\t');
    }
    for (int column = ColPlaceLink; column <= ColMainImageUrl; ++column) {
        appendQuotedRaw(tail, f.at(column));
        tail += QLatin1Char('\t');
    }
    appendQuotedEscaped(tail, QString::number(record.rowNumber));
    tail += QLatin1Char('\t');
    appendQuotedEscaped(tail, QString::number(record.harvestWeekday));
    tail += QLatin1Char('\t');
    appendQuotedEscaped(tail, QString::number(record.writtenMark));
    if (m_extraColumns) {
        // The first TAB closes the mark's column, the second an empty, unquoted cell under the
        // header's hash column.
        tail += QLatin1String("\t\t");
        appendQuotedRaw(tail, record.placeId);
        tail += QLatin1Char('\t');
        appendQuotedRaw(tail, record.businessStatus);
    }
    tail += QLatin1String("\r\n");

    if (m_reviewsInOneCell) {
        QString line = head;
        appendQuotedRaw(line, f.at(ColReviewsText));
        line += QLatin1Char('\t');
        out += (line + tail).toUtf8();
        return 1;
    }
    std::vector<STRopinion> reviews;
    if (!parseReviewsBlock(record.rawReviewsBlock, reviews) || reviews.empty()) {
        // The head already ends in a TAB, so these three close three empty review cells.
        out += (head + QLatin1String("\t\t\t") + tail).toUtf8();
        return 1;
    }
    const QByteArray headBytes = head.toUtf8();
    const QByteArray tailBytes = tail.toUtf8();
    for (const STRopinion& review : reviews) {
        QString middle;
        appendQuotedEscaped(middle, review.user);
        middle += QLatin1Char('\t');
        appendQuotedEscaped(middle, review.stars);
        middle += QLatin1Char('\t');
        appendQuotedEscaped(middle, review.userComment);
        middle += QLatin1Char('\t');
        out += headBytes;
        out += middle.toUtf8();
        out += tailBytes;
    }
    return int(reviews.size());
}

// Derives the positions from the switches spreadsheetRows() uses, so a column added or moved there
// must be followed here. The result has one entry per cell, empty where the cell stays text.
std::vector<std::optional<double>> ExportLayout::plainNumbers(const QStringList& row) const
{
    using plaincells::NumberKind;
    std::vector<std::pair<int, NumberKind>> columns{{2, NumberKind::Decimal}, {3, NumberKind::Count}};
    const int reviewColumns = m_reviewsInOneCell ? 1 : 3;
    if (!m_reviewsInOneCell)
        columns.emplace_back(5, NumberKind::Count); // stars
    // Four head columns, the reviews, the hours, then the distance from ColDescription: 4 + 1 + 1
    // plus that distance with both switches on, 4 + 3 + 7 plus it with both off.
    const int latitude = 4 + reviewColumns + (m_hoursInOneColumn ? 1 : 7) + (ColLatitude - ColDescription);
    columns.emplace_back(latitude, NumberKind::Decimal);
    columns.emplace_back(latitude + 1, NumberKind::Decimal);
    // Longitude is at +1 and the columns from ColPlaceLink to ColMainImageUrl take +2 to +4, so
    // row number, weekday and mark are at +5 to +7.
    for (int i = 0; i < 3; ++i)
        columns.emplace_back(latitude + 5 + i, NumberKind::Count);
    std::vector<std::optional<double>> numbers(size_t(row.size()));
    for (const auto& [column, kind] : columns) {
        if (column < row.size())
            numbers[size_t(column)] = plaincells::number(row.at(column), kind);
    }
    return numbers;
}

QByteArray ExportLayout::plainCsvHeaderLine(const QStringList& headerCells) const
{
    QStringList fields;
    for (const QString& cell : spreadsheetHeader(headerCells))
        fields << plaincells::csvField(cell);
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// Needs plain mode switched on with setPlain(), because spreadsheetRows() otherwise delivers
// escaped cells with "$0027".
int ExportLayout::appendPlainCsvLines(const SourceRecord& record, QByteArray& out) const
{
    std::vector<QStringList> rows;
    spreadsheetRows(record, rows);
    for (const QStringList& row : rows) {
        const std::vector<std::optional<double>> numbers = plainNumbers(row);
        QStringList fields;
        fields.reserve(row.size());
        for (int column = 0; column < row.size(); ++column) {
            const std::optional<double>& value = numbers[size_t(column)];
            fields << (value ? plaincells::numberText(*value) : plaincells::csvField(row.at(column)));
        }
        out += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return int(rows.size());
}
