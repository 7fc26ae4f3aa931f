/*
 * Checks how a harvested place travels as a single text line of 24 fields and how its texts are
 * prepared for cells, XML and the screen. The tests start from one filled record, turn it into a
 * line with buildRecordLine, read it back with recordFromLine and compare. As LF separates the
 * fields, a break inside a field has to be CR, which is the rule the cell normalisation keeps. The
 * record list, the display shortening and the column headers are then tested on the same record
 * and column order.
 */
#include "common/PlaceRecord.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "common/LanguageTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace phv::place;

// The values are picked to hurt: quotes and a CR in the name, a hash above the signed range, and a
// transient mark set to 1 so that its loss in the line shows. Tests that change the record call
// this again for a fresh copy to compare with.
PlaceRecord sampleRecord()
{
    PlaceRecord r;
    r.name = "Bar \"Pepe\"\rsegunda línea";
    r.category = "Bar";
    r.rating = "4,5";
    r.reviewCount = "1.234";
    r.reviewsText = "<reviews><review><user>A &amp; B</user><stars>5</stars><userComment>ok</userComment></review>"
                    "</reviews>";
    r.openingHours = "lunes,9-14;martes,9-14";
    r.address = "Calle Mayor 1, 28001 Madrid";
    r.phone = "+34 600 000 000";
    r.latitude = "-40.4168";
    r.longitude = "-3.7038";
    r.embedCode = "<iframe src=\"x\"></iframe>";
    r.mainImageUrl = "http://img/x.jpg";
    r.rowNumber = 499;
    r.harvestWeekday = 6;
    r.writtenMark = 1;
    // 0xCBF43926 is 3421780262, which does not fit a signed 32-bit integer. Taking off 4294967296
    // gives -873187034, the number expected in the line.
    r.hash = int32_t(0xCBF43926u);
    r.emailTimeoutMark = 1;
    return r;
}

TEST(PlaceRecord, RecordLineHas24FieldsAndRoundTrips)
{
    const PlaceRecord record = sampleRecord();
    const QString line = buildRecordLine(record);
    EXPECT_EQ(line.count('\n'), 23);
    EXPECT_FALSE(line.endsWith('\n'));
    EXPECT_TRUE(line.contains("Bar \"Pepe\"\rsegunda")) << "a field's own break travels as CR";
    EXPECT_TRUE(line.endsWith("\n499\n6\n1\n-873187034")) << "integers in decimal, hash signed";
    EXPECT_FALSE(line.contains("emailTimeout"));

    const PlaceRecord back = recordFromLine(line);
    // Lines are compared instead of records, so one check covers the 24 fields the line carries.
    EXPECT_EQ(buildRecordLine(back), line);
    EXPECT_EQ(back.hash, -873187034);
    EXPECT_EQ(back.emailTimeoutMark, 0) << "the transient mark is not part of the line";

    EXPECT_EQ(buildRecordLine(PlaceRecord{}).count('\n'), 23) << "empty fields still give 24 fields";
    // The 20 empty text fields give 20 separators, and the three between the four zeros make up
    // the 23.
    EXPECT_EQ(buildRecordLine(PlaceRecord{}), QString(20, '\n') + "0\n0\n0\n0");
}

// A line with just the 20 text fields must still load, with the four integers at 0. The table then
// appends different tails to these same 20 fields, so what differs between cases comes from fields
// 21 onwards.
TEST(PlaceRecord, ParsingShortOddOrOverlongLines)
{
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString("f%1").arg(i);
    PlaceRecord r = recordFromLine(twenty.join('\n'));
    EXPECT_EQ(r.name, "f0");
    EXPECT_EQ(r.mainImageUrl, "f19");
    EXPECT_EQ(r.rowNumber, 0);
    EXPECT_EQ(r.harvestWeekday, 0);
    EXPECT_EQ(r.writtenMark, 0);
    EXPECT_EQ(r.hash, 0);

    struct Case
    {
        QString tail; // fields 21..24 and beyond
        int row, weekday, mark;
        int32_t hash;
    };
    // Columns give the tail and the expected row, weekday, mark and hash. A bad number zeroes its
    // own field while its neighbours are still read: in the fourth case row and weekday fall to 0,
    // but -1 and the lowest 32-bit hash are kept.
    const Case cases[] = {
        {"7\n3\n1\n-5", 7, 3, 1, -5},
        {"x\n\n1a\n", 0, 0, 0, 0},                                  // non-numeric or empty -> 0
        {" 12 \n2\n0\n3421780262", 12, 2, 0, int32_t(0xCBF43926u)}, // unsigned CRC form -> same key
        {"99999999999\n300\n-1\n-2147483648", 0, 0, -1, INT32_MIN}, // out of range -> 0
        {"1\n2\n1\n4\nextra\nfields", 1, 2, 1, 4},
    };
    for (const Case& c : cases) {
        r = recordFromLine(twenty.join('\n') + '\n' + c.tail);
        EXPECT_EQ(r.rowNumber, c.row) << c.tail.toStdString();
        EXPECT_EQ(r.harvestWeekday, c.weekday) << c.tail.toStdString();
        EXPECT_EQ(r.writtenMark, c.mark) << c.tail.toStdString();
        EXPECT_EQ(r.hash, c.hash) << c.tail.toStdString();
    }
}

// Lines and parsed records are counted apart. Appending a record adds to both, while setLine fills
// the line array alone and leaves the record to parseLine.
TEST(PlaceRecord, RecordLinesArrayAndList)
{
    RecordLines lines;
    PlaceRecord r = sampleRecord();
    r.rowNumber = 0;
    EXPECT_EQ(lines.appendRecord(r), 0);
    // This reference is held across 1999 further appends. A container that moves its elements when
    // it grows would leave it dangling.
    PlaceRecord& first = lines.records.front();
    for (int i = 1; i < 2000; ++i) {
        r.rowNumber = i;
        EXPECT_EQ(lines.appendRecord(r), i);
    }
    EXPECT_EQ(&lines.records.front(), &first) << "records keep their address while the list grows";
    EXPECT_EQ(lines.lineCount(), 2000);

    RecordLines loaded;
    // Setting row 2 of an empty array has to create rows 0 and 1 as well, hence three lines.
    loaded.setLine(2, buildRecordLine(sampleRecord()));
    EXPECT_EQ(loaded.lineCount(), 3);
    EXPECT_TRUE(loaded.parseLine(2));
    EXPECT_FALSE(loaded.parseLine(3)) << "a row beyond the array appends nothing";
    EXPECT_FALSE(loaded.parseLine(-1));
    ASSERT_EQ(loaded.recordCount(), 1);
    EXPECT_EQ(loaded.records.back().name, sampleRecord().name);
    loaded.clear();
    EXPECT_EQ(loaded.lineCount() + loaded.recordCount(), 0);
}

TEST(PlaceRecord, CellNormalisationImageSchemeAndEscaping)
{
    // CR LF counts as one break and a lone LF as another, so "a\r\n\nb" keeps two CRs. Replacing
    // LF by CR without treating the pair first would give three.
    const std::pair<QString, QString> cells[] = {
        {"a\tb", "a b"},  {"a\r\nb", "a\rb"},    {"a\nb", "a\rb"},   {"a\r\n\nb", "a\r\rb"},
        {"a\rb", "a\rb"}, {"\n\r\n\t", "\r\r "}, {"plain", "plain"},
    };
    for (const auto& [in, out] : cells)
        EXPECT_EQ(normaliseCell(in), out) << in.toStdString();

    EXPECT_EQ(withImageScheme("//lh5.example/p.jpg"), "http://lh5.example/p.jpg");
    EXPECT_EQ(withImageScheme("https://x/p.jpg"), "https://x/p.jpg");
    EXPECT_EQ(withImageScheme("/x"), "/x");
    EXPECT_EQ(withImageScheme(""), "");

    // The raw text already holds a literal "&lt;". It comes back intact only if "&" is escaped
    // before the other characters and "&amp;" is undone last; otherwise it would end as "<".
    const QString raw = "Tom & \"Jerry\" <b>'&lt;'</b>";
    EXPECT_EQ(xmlEscape(raw), "Tom &amp; &quot;Jerry&quot; &lt;b&gt;&apos;&amp;lt;&apos;&lt;/b&gt;");
    EXPECT_EQ(xmlUnescape(xmlEscape(raw)), raw);
    EXPECT_EQ(xmlUnescape("&amp;amp; &unknown; &"), "&amp; &unknown; &");
}

// The two flags say whether reviews and embed code were harvested. Shortening cuts reviews after
// 30 characters and embed code after 7, adding "..."; markForDisplay swaps the whole text for the
// mark, but leaves an empty field empty.
TEST(PlaceRecord, DisplayShortening)
{
    PlaceRecord r = sampleRecord();
    shortenForDisplay(r, true, true);
    EXPECT_EQ(r.reviewsText, sampleRecord().reviewsText.left(30) + "...");
    EXPECT_EQ(r.embedCode, "<iframe...");

    r = sampleRecord();
    r.reviewsText = QString(30, 'x');
    r.embedCode.clear();
    shortenForDisplay(r, true, true);
    EXPECT_EQ(r.reviewsText, QString(30, 'x')) << "30 characters are short enough";
    EXPECT_TRUE(r.embedCode.isEmpty());

    r = sampleRecord();
    shortenForDisplay(r, false, false);
    EXPECT_EQ(buildRecordLine(r), buildRecordLine(sampleRecord())) << "fields not harvested stay as they are";

    r = sampleRecord();
    r.reviewsText = "short";
    markForDisplay(r, "ok4", true, true);
    EXPECT_EQ(r.reviewsText, "ok4");
    EXPECT_EQ(r.embedCode, "ok4");
    r = sampleRecord();
    r.embedCode.clear();
    markForDisplay(r, "ok5", false, true);
    EXPECT_EQ(r.reviewsText, sampleRecord().reviewsText);
    EXPECT_TRUE(r.embedCode.isEmpty());
}

// Ids, headers and the Col constants must agree on one order of 24 columns. An index outside 0 to
// 23 gives an empty id.
TEST(PlaceRecord, ColumnIdsAndHeaders)
{
    const QStringList ids = columnIds();
    ASSERT_EQ(ids.size(), 24);
    EXPECT_EQ(ids.first(), "#colTitulo");
    EXPECT_EQ(ids.at(ColEmail), "#colEmail");
    EXPECT_EQ(ids.at(ColPlaceLink), "#colurlFicha");
    EXPECT_EQ(ids.last(), "#colHash");
    EXPECT_TRUE(columnId(24).isEmpty());
    EXPECT_TRUE(columnId(-1).isEmpty());

    QTemporaryDir dir;
    LanguageTable english;
    // The folder has just been created and is empty, so the expected texts do not depend on a
    // language file placed there.
    english.load("english", dir.path() + "/");
    const QStringList expected = {"Name",        "Category",  "Rating",  "Nº Reviews", "ReviewsText", "Hours",
                                  "Description", "Plus Code", "Address", "City",       "Province",    "Url",
                                  "Telephone",   "email  ",   "Claim",   "Latitude",   "Longitude",   "Url in Maps",
                                  "Iframe",      "Image Url", "id",      "Day N.",     "Saved",       "hash"};
    EXPECT_EQ(headerTexts(english), expected);
    // The header is expected with two trailing blanks, so code that looks for it by text has to
    // trim first.
    EXPECT_EQ(expected.at(ColEmail).trimmed(), "email");

    LanguageTable spanish;
    spanish.load("spanish", dir.path() + "/");
    const QStringList headers = headerTexts(spanish);
    EXPECT_EQ(headers.at(ColName), "Nombre");
    EXPECT_EQ(headers.at(ColDescription), "Descripción");
    EXPECT_EQ(headers.at(ColClaimStatus), "Reclamar");
    EXPECT_EQ(headers.at(ColHarvestWeekday), "Day N.") << "fixed, not translated";
}

} // namespace
