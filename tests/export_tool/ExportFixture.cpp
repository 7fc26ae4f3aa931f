/*
 * Supplies the sample project and, separately, the rows and CSV bytes an export of it must give.
 * The expected cells are written out by hand, so a mistake in the export code cannot repeat itself
 * in them. Each record has one Expected for spreadsheets and one for CSV, and rowsOf() arranges
 * these for the layout asked for. Records, expected cells and header positions depend on each
 * other: a field changed in a record must be changed in both of its expected forms.
 */
#include "ExportFixture.h"

#include "export_tool/testkit/ProjectGenerator.h"
#include "project/workbook/SheetRowReader.h"

#include <gtest/gtest.h>

namespace exportfixture {

namespace {

// Stands in the last hours entry of record A. The one-column hours cell must keep it, while the
// weekday cell must lose it: "9:00 - 17:00" written with it becomes "9:00-17:00".
const QString kNbsp = QString(QChar(0x00A0));

// The full record: quotes, ampersands, markup and line breaks in its texts, two reviews and a
// complete week.
PlaceRecord recordA()
{
    PlaceRecord r;
    r.name = QStringLiteral("Bar \"Pepe\" & Co");
    r.category = QStringLiteral("Tapas");
    r.rating = QStringLiteral("4,5");
    r.reviewCount = QStringLiteral("120");
    // The review texts are given plain here; reviewsBlock() builds the stored form from them.
    r.reviewsText = exporttest::reviewsBlock(
        {{QStringLiteral("Ana"), QStringLiteral("5"), QStringLiteral("Great <b>tapas</b> & wine")},
         {QStringLiteral("O'Brien"), QStringLiteral("4"), QStringLiteral("Nice\rplace")}});
    r.openingHours = QStringLiteral("Wednesday, 9:00-17:00;Thursday, 9:00-17:00;Friday, 9:00-18:00;Saturday, "
                                    "10:00-14:00;Sunday, Closed;Monday, 8:00-17:00;Tuesday, 9:00") +
                     kNbsp + QStringLiteral("-") + kNbsp + QStringLiteral("17:00");
    r.description = QStringLiteral("Line1\rLine2");
    r.plusCode = QStringLiteral("8CGR+2X Madrid");
    r.address = QStringLiteral("Calle Mayor 1, 28013 Madrid");
    r.locality = QStringLiteral("Madrid");
    r.province = QStringLiteral("Madrid");
    r.website = QStringLiteral("https://bar.example/");
    r.phone = QStringLiteral("+34 91 000");
    r.email = QStringLiteral("a@b.example");
    r.claimStatus = QStringLiteral("No");
    r.latitude = QStringLiteral("40.41");
    r.longitude = QStringLiteral("-3.70");
    r.placeLink = QStringLiteral("https://maps.example/?q=1&x=2");
    r.embedCode = QStringLiteral("<iframe src=\"https://m.example/e?a=1&b=2\" title='map'></iframe>");
    r.mainImageUrl = QStringLiteral("http://img.example/1.jpg");
    r.rowNumber = 0;
    // Weekdays count from Sunday as 0, so 3 is Wednesday, the day with which the hours text above
    // begins.
    r.harvestWeekday = 3;
    r.writtenMark = 1;
    // The expected data rows end with the written mark, so this value must not turn up in any of
    // them.
    r.hash = -5;
    return r;
}

// The bare record: no reviews, no hours and no links, to show which cells an export still writes
// for them.
PlaceRecord recordB()
{
    PlaceRecord r;
    r.name = QStringLiteral("Solo");
    r.category = QStringLiteral("Bar");
    r.address = QStringLiteral("Calle Sola 2");
    r.rowNumber = 1;
    r.harvestWeekday = 1;
    r.writtenMark = 1;
    return r;
}

// Six hours entries instead of seven, so the hours cannot be spread over the weekdays, although
// the one-column cell still shows them as stored.
PlaceRecord recordC()
{
    PlaceRecord r;
    r.name = QStringLiteral("Último's");
    r.category = QStringLiteral("Café & Té");
    r.reviewsText = exporttest::reviewsBlock({{QStringLiteral("Zoe"), QStringLiteral("3"), QStringLiteral("ok")}});
    r.openingHours =
        QStringLiteral("Sunday, 9-14;Monday, 9-14;Tuesday, 9-14;Wednesday, 9-14;Thursday, 9-14;Friday, 9-14");
    r.description = QStringLiteral("it's");
    // The TAB would split a CSV field, and both expected forms have a blank in its place.
    r.embedCode = QStringLiteral("<iframe\ttitle=\"t\">");
    r.rowNumber = 0;
    r.harvestWeekday = 0;
    r.writtenMark = 0;
    r.hash = 7;
    return r;
}

// One record's expected cells, in spreadsheet form and in CSV form (fields as they stand
// between the TABs).
struct Expected
{
    // Name, category, rating and number of reviews, the cells before the reviews.
    QStringList head;
    QVector<QStringList> reviews; // one entry per review row
    QString reviewsCell;
    QString hoursCell;
    QStringList weekdays;
    // The 17 cells from the description to the written mark.
    QStringList tail;
};

// Only wraps the text. Quotes inside must already be doubled by the caller, as in the embed code
// of csvA().
QString q(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What the seven weekday cells hold when the hours do not have exactly seven entries: the first
// and last are empty, the five between hold one blank. The difference matters, because cells are
// compared exactly.
const QStringList kIncompleteWeek{QString(), " ", " ", " ", " ", " ", QString()};

// Name, category, description and separate review cells carry entities such as &amp;, while links
// keep their plain ampersand. The one-cell reviews and the embed code keep their markup, but an
// apostrophe becomes $0027. The week is turned from Wednesday to Monday, so the sixth stored
// entry, 8:00-17:00, comes first.
Expected sheetA()
{
    return {{"Bar &quot;Pepe&quot; &amp; Co", "Tapas", "4,5", "120"},
            {{"Ana", "5", "Great &lt;b&gt;tapas&lt;/b&gt; &amp; wine"}, {"O&apos;Brien", "4", "Nice\rplace"}},
            "<reviews><review><user>Ana</user><stars>5</stars><userComment>Great <b>tapas</b> & wine"
            "</userComment></review><review><user>O$0027Brien</user><stars>4</stars><userComment>Nice\rplace"
            "</userComment></review></reviews>",
            recordA().openingHours,
            {"8:00-17:00", "9:00-17:00", "9:00-17:00", "9:00-17:00", "9:00-18:00", "10:00-14:00", "Closed"},
            {"Line1\rLine2", "8CGR+2X Madrid", "Calle Mayor 1, 28013 Madrid", "Madrid", "Madrid",
             "https://bar.example/", "+34 91 000", "a@b.example", "No", "40.41", "-3.70",
             "https://maps.example/?q=1&x=2",
             "<iframe src=\"https://m.example/e?a=1&b=2\" title=$0027map$0027></iframe>", "http://img.example/1.jpg",
             "0", "3", "1"}};
}

// Differs from sheetA() in more than the outer quotes: apostrophes in the one-cell reviews and the
// embed code stay as they are, and double quotes inside a field are doubled.
Expected csvA()
{
    return {{q("Bar &quot;Pepe&quot; &amp; Co"), q("Tapas"), q("4,5"), q("120")},
            {{q("Ana"), q("5"), q("Great &lt;b&gt;tapas&lt;/b&gt; &amp; wine")},
             {q("O&apos;Brien"), q("4"), q("Nice\rplace")}},
            q("<reviews><review><user>Ana</user><stars>5</stars><userComment>Great <b>tapas</b> & wine"
              "</userComment></review><review><user>O'Brien</user><stars>4</stars><userComment>Nice\rplace"
              "</userComment></review></reviews>"),
            q(recordA().openingHours),
            {q("8:00-17:00"), q("9:00-17:00"), q("9:00-17:00"), q("9:00-17:00"), q("9:00-18:00"), q("10:00-14:00"),
             q("Closed")},
            {q("Line1\rLine2"), q("8CGR+2X Madrid"), q("Calle Mayor 1, 28013 Madrid"), q("Madrid"), q("Madrid"),
             q("https://bar.example/"), q("+34 91 000"), q("a@b.example"), q("No"), q("40.41"), q("-3.70"),
             q("https://maps.example/?q=1&x=2"),
             q("<iframe src=\"\"https://m.example/e?a=1&b=2\"\" title='map'></iframe>"), q("http://img.example/1.jpg"),
             q("0"), q("3"), q("1")}};
}

// A record without reviews still gives one row with three empty review cells; otherwise the place
// would vanish from layouts with one row per review.
Expected sheetB()
{
    return {{"Solo", "Bar", "", ""},
            {{"", "", ""}},
            "",
            "",
            kIncompleteWeek,
            {"", "", "Calle Sola 2", "", "", "", "", "", "", "", "", "", "", "", "1", "1", "1"}};
}

// The three missing review cells are bare, with no quotes, while every other empty cell is a
// quoted empty text.
Expected csvB()
{
    QStringList week;
    for (const QString& value : kIncompleteWeek)
        week << q(value);
    return {{q("Solo"), q("Bar"), q(""), q("")},
            {{"", "", ""}},
            q(""),
            q(""),
            week,
            {q(""), q(""), q("Calle Sola 2"), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""),
             q(""), q("1"), q("1"), q("1")}};
}

Expected sheetC()
{
    return {{"Último&apos;s", "Café &amp; Té", "", ""},
            {{"Zoe", "3", "ok"}},
            "<reviews><review><user>Zoe</user><stars>3</stars><userComment>ok</userComment></review></reviews>",
            recordC().openingHours,
            kIncompleteWeek,
            {"it&apos;s", "", "", "", "", "", "", "", "", "", "", "", "<iframe title=\"t\">", "", "0", "0", "0"}};
}

Expected csvC()
{
    QStringList week;
    for (const QString& value : kIncompleteWeek)
        week << q(value);
    return {{q("Último&apos;s"), q("Café &amp; Té"), q(""), q("")},
            {{q("Zoe"), q("3"), q("ok")}},
            q("<reviews><review><user>Zoe</user><stars>3</stars><userComment>ok</userComment></review></reviews>"),
            q(recordC().openingHours),
            week,
            {q("it&apos;s"), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""), q(""),
             q("<iframe title=\"\"t\"\">"), q(""), q("0"), q("0"), q("0")}};
}

// With all reviews in one cell a record gives one row. Otherwise it gives one row per review with
// the place's cells repeated, so record A gives two.
QVector<QStringList> rowsOf(const Expected& e, const Layout& layout)
{
    QVector<QStringList> rows;
    const QStringList hours = layout.hoursInOneColumn ? QStringList{e.hoursCell} : e.weekdays;
    if (layout.reviewsInOneCell) {
        rows << e.head + QStringList{e.reviewsCell} + hours + e.tail;
    } else {
        for (const QStringList& review : e.reviews)
            rows << e.head + review + hours + e.tail;
    }
    return rows;
}

// Only cells that are really empty are removed; a cell with one blank stays. Expected and read
// rows both pass through here, so it makes no difference whether a book stores its empty end
// cells.
QStringList dropTrailingEmpty(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

// Cell 4 of the part's header is the reviews and cell 5 the hours; the rest is copied in place. An
// empty list leaves that column out altogether, which expectedCsv() uses to put in its own text.
QStringList headerWith(const Layout& layout, const QStringList& reviews, const QStringList& days)
{
    const QStringList source = exporttest::headerTexts(QStringLiteral("spanish"));
    QStringList header = source.mid(0, 4);
    header += layout.reviewsInOneCell ? QStringList{source.at(4)} : reviews;
    header += layout.hoursInOneColumn ? QStringList{source.at(5)} : days;
    header += source.mid(6);
    return header;
}

// The day names of record A's hours text, in the Monday-first order of the columns.
const QStringList kDays{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

} // namespace

// Part 1 holds records A and B, and any other number gives record C. A failed ASSERT here leaves
// only this function, so the calling test goes on with the part missing.
void writeSamplePart(const QString& path, int partNumber, phv::workbook::Format format)
{
    // A part starts with the marker row and the header; the records follow from the third row.
    QVector<QStringList> rows{{QStringLiteral("[DATOS_INICIO]")}, exporttest::headerTexts(QStringLiteral("spanish"))};
    const std::vector<PlaceRecord> records =
        partNumber == 1 ? std::vector<PlaceRecord>{recordA(), recordB()} : std::vector<PlaceRecord>{recordC()};
    for (const PlaceRecord& record : records)
        rows << phv::place::fieldTexts(record);
    QString error;
    ASSERT_TRUE(exporttest::writeRawPart(path, rows, &error, format)) << error.toStdString();
}

void writeSampleProject(const QString& folder)
{
    writeSamplePart(folder + "/tmp_0001.xlsx", 1);
    writeSamplePart(folder + "/tmp_0002.xlsx", 2);
    QString error;
    ASSERT_TRUE(exporttest::writeDataFile(folder, 2, QStringLiteral("spanish"), &error)) << error.toStdString();
}

QStringList expectedSheetHeader(const Layout& layout)
{
    return headerWith(layout, {"User", "Stars", "User Comment"}, kDays);
}

// The order is that of the parts and of the records in them: A, B, C.
QVector<QStringList> expectedSheetRows(const Layout& layout)
{
    QVector<QStringList> rows = rowsOf(sheetA(), layout) + rowsOf(sheetB(), layout) + rowsOf(sheetC(), layout);
    for (QStringList& row : rows)
        row = dropTrailingEmpty(row);
    return rows;
}

// The header is quoted cell by cell, but the replaced columns are inserted as ready text, since
// quoting a whole group would make a single field of it.
QByteArray expectedCsv(const Layout& layout)
{
    QStringList header;
    for (const QString& cell : headerWith(layout, {}, {}))
        header << q(cell);
    // The substituted fields come back in their own quoted form.
    if (!layout.reviewsInOneCell) {
        // Three fields in one list entry, so the hours belong at index 5 in either case, after
        // this entry or after the single reviews cell. For that reason this insert must come
        // before the one for the days.
        header.insert(4, "\"User\"\t\"Stars\"\t\"User Comment\"");
    }
    if (!layout.hoursInOneColumn) {
        QStringList days;
        for (const QString& day : kDays)
            days << q(day);
        header.insert(5, days.join('\t'));
    }
    QByteArray csv = header.join('\t').toUtf8() + "\r\n";
    for (const QStringList& row : rowsOf(csvA(), layout) + rowsOf(csvB(), layout) + rowsOf(csvC(), layout))
        csv += row.join('\t').toUtf8() + "\r\n";
    return csv;
}

// A failed open gives an empty list. A failure while reading gives the rows read until then, so a
// caller who needs the whole sheet must look at the error text as well.
QVector<QStringList> readSheet(const QString& path, QString* error)
{
    QVector<QStringList> rows;
    auto reader = phv::workbook::SheetRowReader::open(path, error);
    if (!reader)
        return rows;
    phv::workbook::Row row;
    while (reader->next(row))
        rows << dropTrailingEmpty(row.cells);
    // Written only when there is something to report, so a good read leaves the caller's text as
    // it was.
    if (error && !reader->errorMessage().isEmpty())
        *error = reader->errorMessage();
    return rows;
}

} // namespace exportfixture
