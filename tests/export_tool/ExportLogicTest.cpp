// The export tool's logic without a process: parameters, row layout, reviews, naming,
// splitting and the run's decisions.

#include "ExportFixture.h"

#include "export_tool/CsvExport.h"
#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ExportParameters.h"
#include "export_tool/ExportRun.h"
#include "export_tool/FreeMemory.h"
#include "export_tool/JsonExport.h"
#include "export_tool/PlainCells.h"
#include "export_tool/SpreadsheetExport.h"
#include "export_tool/testkit/ProjectGenerator.h"

#include "common/LanguageTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The keys come in mixed order and case. The language value is trimmed and lowercased, and the
// quotes around the folder are taken off.
TEST(ExportParameters, ReadsKeysInAnyOrderWithTheLanguageFirst)
{
    const ExportParameters p =
        parseExportParameters({"IDIOMA= English ", "OPINIONESEN1FILA=1", "rutaproyecto=\"/tmp/my project/\"",
                               "FUNCION=X", "HORARIOEN1COL=7z", "OTRA=9"});
    EXPECT_EQ(p.language, "english");
    EXPECT_EQ(p.function, "X");
    EXPECT_TRUE(p.functionIsValid());
    EXPECT_EQ(p.projectFolder, "/tmp/my project/");
    // The number is read from the leading digits, so "7z" gives 7; text without any, such as "abc"
    // in the next test, gives 0.
    EXPECT_EQ(p.hoursInOneColumn, 7);
    EXPECT_EQ(p.reviewsInOneRow, 1);
    EXPECT_FALSE(p.hasOutputName);
    // All six parameters are remembered, the unknown OTRA included.
    EXPECT_EQ(p.remembered.size(), 6);
}

// Malformed input has to yield defined values, not an error. A parameter is split at its first
// "=", so "FUNCION==C" gives "=C", while "=C" has an empty key and sets nothing. When a key is
// repeated the last one counts, even if it is empty: a trailing "funcion" wipes out the C given
// before it.
TEST(ExportParameters, OddParametersNeverBreakTheReading)
{
    struct Case
    {
        QStringList arguments;
        QString language;
        QString function;
        QString folder;
        int hours;
    };
    const QVector<Case> cases{
        // A first parameter without "=" gives no language name.
        {{"spanish", "FUNCION=C"}, "", "C", "", 0},
        // The function letter is compared exactly.
        {{"IDIOMA=spanish", "FUNCION=c"}, "spanish", "c", "", 0},
        {{"IDIOMA=spanish", "FUNCION=\"C\""}, "spanish", "\"C\"", "", 0},
        // A quote on one side only is removed as well; a lone quote stays.
        {{"IDIOMA=x", "RUTAPROYECTO=\"/a b/"}, "x", "", "/a b/", 0},
        {{"IDIOMA=x", "RUTAPROYECTO=\""}, "x", "", "\"", 0},
        {{"IDIOMA=x", "HORARIOEN1COL", "FUNCION"}, "x", "", "", 0},
        // A key without "=" is that key, empty; each parameter is trimmed before it is split.
        {{"IDIOMA=x", "FUNCION=C", "funcion"}, "x", "", "", 0},
        {{" IDIOMA = Spanish ", "FUNCION=C ", " RUTAPROYECTO= /p/ "}, "spanish", "C", " /p/", 0},
        {{"IDIOMA=x", "HORARIOEN1COL=abc"}, "x", "", "", 0},
        // Reading stops at the first empty parameter.
        {{"IDIOMA=x", "", "FUNCION=C"}, "x", "", "", 0},
        {{"IDIOMA=x", "=C", "==", "FUNCION==C"}, "x", "=C", "", 0},
    };
    // The trace prints the arguments of the failing case, as the expectations alone would not tell
    // which one it was.
    for (const Case& c : cases) {
        const ExportParameters p = parseExportParameters(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(p.language, c.language);
        EXPECT_EQ(p.function, c.function);
        EXPECT_EQ(p.projectFolder, c.folder);
        EXPECT_EQ(p.hoursInOneColumn, c.hours);
    }
    const ExportParameters p = parseExportParameters({"IDIOMA=x", "SALIDA=\"/out/my file.csv\"", "--help"});
    // A separate flag tells whether SALIDA was given at all; the first test shows it false without
    // that key.
    EXPECT_TRUE(p.hasOutputName);
    EXPECT_EQ(p.outputName, "/out/my file.csv");
    EXPECT_TRUE(p.helpRequested);
    // The error line repeats the parameters as received, one to a line and in their order, with
    // the quotes that the parsed value has lost.
    EXPECT_TRUE(parameterErrorLine(p).startsWith("Error en parametros: IDIOMA=x\nSALIDA="));
}

TEST(ExportRows, WeekdayValuesStartOnMonday)
{
    // Hours texts starting on each weekday; every day's value names its day.
    const QStringList days{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    // The second argument is the weekday of the first entry, with Sunday as 0. With 3 the entries
    // run We, Th, Fr, Sa, Su, Mo, Tu, so Monday is found at index (1 - 3 + 7) % 7 = 5 and the
    // result is turned to begin there.
    for (int weekday = 0; weekday < 7; ++weekday) {
        QStringList entries;
        for (int i = 0; i < 7; ++i)
            entries << days.at((weekday + i) % 7) + ", " + days.at((weekday + i) % 7) + "-hours";
        SCOPED_TRACE(weekday);
        // The part before the comma is the day's name and the part after it the hours; the two
        // functions return one half each, in the same turned order.
        EXPECT_EQ(exportrows::weekdayValues(entries.join(';'), weekday),
                  (QStringList{"Mo-hours", "Tu-hours", "We-hours", "Th-hours", "Fr-hours", "Sa-hours", "Su-hours"}));
        EXPECT_EQ(exportrows::weekdayNames(entries.join(';'), weekday),
                  (QStringList{"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}));
    }
    // Seven values come back even when the hours can't be used, so the row keeps its width. The
    // five in the middle are a blank and the outer two are empty, and six, zero or eight entries
    // all give this same list.
    const QStringList incomplete{"", " ", " ", " ", " ", " ", ""};
    EXPECT_EQ(exportrows::weekdayValues("a,1;b,2;c,3;d,4;e,5;f,6", 1), incomplete);
    EXPECT_EQ(exportrows::weekdayValues("", 1), incomplete);
    EXPECT_EQ(exportrows::weekdayValues("a,1;b,2;c,3;d,4;e,5;f,6;g,7;h,8", 1), incomplete);
    // No comma: the whole entry; no-break spaces go, blanks around are trimmed.
    EXPECT_EQ(exportrows::weekdayValues(QString("Closed;b, 9") + QChar(0xA0) + "h ;c,3;d,4;e,5;f,6;g,7", 1).mid(0, 2),
              (QStringList{"Closed", "9h"}));
    // Names are handled differently from values: the entries that exist are kept and only the five
    // missing places are filled.
    EXPECT_EQ(exportrows::weekdayNames("a,1;b,2", 1),
              (QStringList{"a", "b", "NoDay -", "NoDay -", "NoDay -", "NoDay -", "NoDay -"}));
}

// The helper writes the block in its stored, escaped form, and parsing must give back the original
// characters, including the carriage return inside a comment. A review with all its fields empty
// still counts as a review.
TEST(ExportRows, ReviewsBlockParsesStoredEscapes)
{
    std::vector<STRopinion> reviews;
    ASSERT_TRUE(parseReviewsBlock(exporttest::reviewsBlock({{"A & B", "5", "1 < 2 > 0 \"q\" 'a'\rnext"}, {"", "", ""}}),
                                  reviews));
    ASSERT_EQ(reviews.size(), 2u);
    EXPECT_EQ(reviews[0].user, "A & B");
    EXPECT_EQ(reviews[0].userComment, "1 < 2 > 0 \"q\" 'a'\rnext");
    EXPECT_EQ(reviews[1].user, "");

    // The list still holds two reviews here, so this shows that a successful parse replaces the
    // old content. An empty text is a valid block without reviews, not an error.
    EXPECT_TRUE(parseReviewsBlock("", reviews));
    EXPECT_TRUE(reviews.empty());
    EXPECT_TRUE(parseReviewsBlock("<reviews></reviews>", reviews));
    EXPECT_TRUE(reviews.empty());
    // Both blocks fail after a user name has been opened, the first because it is cut off and the
    // second because of a bare "&". The list must then be empty, with no half-read review in it.
    EXPECT_FALSE(parseReviewsBlock("<reviews><review><user>x</user>", reviews));
    EXPECT_FALSE(parseReviewsBlock("<reviews><review><user>A & B</user></review></reviews>", reviews));
    EXPECT_TRUE(reviews.empty());
}

TEST(ExportRows, ReviewsWithMarkupCharactersAreNotLost)
{
    // The row is unescaped as a whole, but the reviews are read from the stored block.
    LanguageTable language;
    language.load("spanish", QString());
    // The first flag puts the hours in one column and the second the reviews in one cell. With the
    // second off, each review has its own user, stars and comment columns.
    ExportLayout layout(true, false, language);
    PlaceRecord place = exporttest::sampleRecord(1);
    place.reviewsText = exporttest::reviewsBlock({{"Tom & Jerry", "5", "<3 it"}});
    const SourceRecord record = exportrows::recordFromCells(phv::place::fieldTexts(place), true);
    std::vector<QStringList> rows;
    layout.spreadsheetRows(record, rows);
    ASSERT_EQ(rows.size(), 1u);
    // Those three columns stand at index 4 to 6. Outside plain mode the markup characters are
    // written as entities, so "&" appears as "&amp;" and "<" as "&lt;".
    EXPECT_EQ(rows[0].mid(4, 3), (QStringList{"Tom &amp; Jerry", "5", "&lt;3 it"}));
    QByteArray csv;
    // The return value is the number of lines added, one for the single review. Here fields are
    // quoted and separated by tabs, unlike the comma-separated plain form.
    EXPECT_EQ(layout.appendCsvLines(record, csv), 1);
    EXPECT_TRUE(csv.contains("\"Tom &amp; Jerry\"\t\"5\"\t\"&lt;3 it\"\t"));
}

// The closing quote of one cell and the opening quote of the next meet at a cell break. They are
// dropped only when the second argument is true; with false the same cells keep them.
TEST(ExportRows, CsvRecordRowsDropQuotesAroundCellBreaks)
{
    QStringList cells = phv::place::fieldTexts(exporttest::sampleRecord(2));
    cells[0] = "Name\"";
    cells[1] = "\"Category";
    EXPECT_EQ(exportrows::recordFromCells(cells, true).fields.mid(0, 2), (QStringList{"Name", "Category"}));
    EXPECT_EQ(exportrows::recordFromCells(cells, false).fields.mid(0, 2), (QStringList{"Name\"", "\"Category"}));
    // Cells are normalised and unescaped; missing cells are empty, integers read in decimal.
    const SourceRecord record = exportrows::recordFromCells({"a\tb\r\nc\nd &amp;lt;",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "",
                                                             "12",
                                                             "3",
                                                             "x"},
                                                            false);
    // Only 23 cells are passed, so the last field is filled in as empty and code that reads by
    // position can rely on 24.
    EXPECT_EQ(record.fields.size(), 24);
    // A tab becomes a blank, and CRLF and LF both become a lone CR. Entities are resolved one
    // level only: "&amp;lt;" ends as "&lt;", not as "<".
    EXPECT_EQ(record.fields.at(0), "a b\rc\rd &lt;");
    // Cells 20, 21 and 22 are also read as integers. The last of them holds "x", which isn't a
    // number and counts as 0.
    EXPECT_EQ(record.rowNumber, 12);
    EXPECT_EQ(record.harvestWeekday, 3);
    EXPECT_EQ(record.writtenMark, 0);
}

TEST(ExportRows, HeaderSubstitutions)
{
    LanguageTable english;
    english.load("english", QString());
    const QStringList spanishHeader = exporttest::headerTexts("spanish");
    ExportLayout layout(false, false, english);
    // The names replace the seven hour columns in the header, so they have to be set before it is
    // asked for.
    layout.setDayNames({"L", "M", "X", "J", "V", "S", "D"});
    // English message 5 is "Hours"; the Spanish part says "Horario", which is tried next.
    const QStringList header = layout.spreadsheetHeader(spanishHeader);
    EXPECT_EQ(header.mid(4, 10), (QStringList{"User", "Stars", "User Comment", "L", "M", "X", "J", "V", "S", "D"}));
    // The source has 24 columns. Splitting the reviews column into three adds 2 and splitting the
    // hours into seven days adds 6, which makes 32.
    EXPECT_EQ(header.size(), 24 + 2 + 6);
    EXPECT_EQ(header.last(), "hash");

    // The reviews header with a trailing "o", quoted cells and CSV quoting.
    QStringList odd = spanishHeader;
    // The reviews column is recognised by its text, so this variant must still be replaced by the
    // three review columns.
    odd[4] = "ReviewsTexto";
    odd[0] = "\"Nombre (3)\"";
    odd[1] = "\"\"";
    ExportLayout oneColumn(true, false, english);
    const QStringList oddHeader = oneColumn.spreadsheetHeader(odd);
    // The quotes around a name are removed, but a cell that is nothing more than two quotes stays
    // as it is.
    EXPECT_EQ(oddHeader.mid(0, 7),
              (QStringList{"Nombre (3)", "\"\"", "Rating", "Nº Reviews", "User", "Stars", "User Comment"}));
    // The CSV header wraps every name in quotes without doubling or removing those it already has.
    // The name with quotes thus starts with two of them, and the cell of two quotes becomes four.
    EXPECT_TRUE(
        oneColumn.csvHeaderLine(odd).startsWith("\"\"Nombre (3)\"\"\t\"\"\"\"\t\"Rating\"\t\"Nº "
                                                "Reviews\"\t\"User\"\t\"Stars\"\t\"User Comment\"\t\"Horario\"\t"));
    EXPECT_TRUE(oneColumn.csvHeaderLine(odd).endsWith("\t\"hash\"\r\n"));
}

TEST(PlainCells, NumbersAndCsvFields)
{
    using plaincells::NumberKind;
    // An unset value means that the text is refused and would stay text.
    struct Case
    {
        const char* text;
        NumberKind kind;
        std::optional<double> value;
    };
    // The kind decides what a separator means. In a Decimal a comma or a dot marks the fraction,
    // so it may occur once and needs digits after it. In a Count it separates thousands, so three
    // digits must follow each one: "1.234" is 1234, while "1,5" and "1.2345" are refused. Digits
    // of other scripts are refused too.
    const Case cases[] = {
        {"4,6", NumberKind::Decimal, 4.6},
        {"4.6", NumberKind::Decimal, 4.6},
        {"-3.7038", NumberKind::Decimal, -3.7038},
        {" 5 ", NumberKind::Decimal, 5},
        {"4,", NumberKind::Decimal, {}},
        {"1,2,3", NumberKind::Decimal, {}},
        {"n/a", NumberKind::Decimal, {}},
        {"", NumberKind::Decimal, {}},
        {"1.234", NumberKind::Count, 1234},
        {"12,345,678", NumberKind::Count, 12345678},
        {"1 234", NumberKind::Count, 1234},
        {"87", NumberKind::Count, 87},
        {"1,5", NumberKind::Count, {}},
        {"1.2345", NumberKind::Count, {}},
        {"٣", NumberKind::Count, {}},
        {"+34 91 000", NumberKind::Count, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plaincells::number(QString::fromUtf8(c.text), c.kind), c.value) << c.text;

    EXPECT_EQ(plaincells::csvField("Café Ñandú & Co"), "Café Ñandú & Co");
    // A field is quoted only when it holds a comma, a quote or a line break; accents and "&" are
    // no reason to quote.
    EXPECT_EQ(plaincells::csvField("a, b"), "\"a, b\"");
    EXPECT_EQ(plaincells::csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(plaincells::csvField("one\ntwo"), "\"one\ntwo\"");
    // Line breaks end as LF here, the opposite of the CR that recordFromCells() leaves in a
    // record.
    EXPECT_EQ(plaincells::cellText("a\rb\r\nc"), "a\nb\nc");
    EXPECT_EQ(plaincells::numberText(4.6), "4.6");
    EXPECT_EQ(plaincells::numberText(1234), "1234");
}

// The number columns of a plain row are found by position: in every layout they must be
// the columns the header names as rating, review count, stars, coordinates and the last three.
TEST(PlainCells, NumberColumnsFollowTheLayout)
{
    LanguageTable english;
    english.load("english", QString());
    const QStringList header = exporttest::headerTexts("english");
    PlaceRecord place = exporttest::sampleRecord(1);
    // Rating and count use opposite separators, so a column read with the wrong kind shows up:
    // "4,6" isn't a valid count, and "1.234" read as a decimal would give 1.234.
    place.rating = "4,6";
    place.reviewCount = "1.234";
    place.latitude = "40.5";
    place.longitude = "-3.5";
    place.rowNumber = 7;
    place.reviewsText = exporttest::reviewsBlock({{"Ana", "4", "ok"}});
    const SourceRecord record = exportrows::recordFromCells(phv::place::fieldTexts(place), false);
    // The four combinations move the later columns by different amounts. Latitude is source column
    // 15: it stays there when nothing is split and goes to 15 + 2 + 6 = 23 when reviews and hours
    // both are.
    for (const bool hoursInOneColumn : {false, true}) {
        for (const bool reviewsInOneCell : {false, true}) {
            SCOPED_TRACE(std::to_string(hoursInOneColumn) + std::to_string(reviewsInOneCell));
            ExportLayout layout(hoursInOneColumn, reviewsInOneCell, english);
            // Plain mode has to be on before the rows are built, because the numbers are read from
            // those rows.
            layout.setPlain(true);
            const QStringList names = layout.spreadsheetHeader(header);
            std::vector<QStringList> rows;
            layout.spreadsheetRows(record, rows);
            ASSERT_FALSE(rows.empty());
            // There is one entry per column of the row, unset where the cell is text, so its index
            // can be used directly on the header names.
            const std::vector<std::optional<double>> numbers = layout.plainNumbers(rows.front());
            QStringList numeric;
            for (size_t column = 0; column < numbers.size(); ++column) {
                if (numbers[column])
                    numeric << names.at(int(column));
            }
            QStringList expected{header.at(2), header.at(3)};
            // With the reviews in one cell there is no stars column of its own, so one number
            // fewer is expected.
            if (!reviewsInOneCell)
                expected << "Stars";
            // These are indexes into the source header, from before any splitting: the two
            // coordinates, then the three integers that stand just before the hash.
            expected << header.at(15) << header.at(16) << header.at(20) << header.at(21) << header.at(22);
            EXPECT_EQ(numeric, expected);
            const int rating = names.indexOf(header.at(2));
            const int longitude = names.indexOf(header.at(16));
            EXPECT_EQ(numbers[size_t(rating)], 4.6);
            // The review count directly follows the rating in all four layouts, as the columns
            // that get split come after both.
            EXPECT_EQ(numbers[size_t(rating + 1)], 1234);
            EXPECT_EQ(numbers[size_t(longitude)], -3.5);
        }
    }
}

// The two readers are independent and may both accept the same text: "1.234" is 1.234 as a decimal
// and 1234 as an integer, so the caller must pick the one that suits the field. "1.234.567" and
// "12 345" can only be integers and "1,23" only a decimal, while words and exponents are refused
// by both.
TEST(JsonExport, NumbersAreReadAsTheHarvestWritesThem)
{
    struct Case
    {
        const char* text;
        bool isDecimal;
        double decimal;
        bool isInteger;
        qint64 integer;
    };
    const Case cases[] = {
        {"4,5", true, 4.5, false, 0},           {" -3.70 ", true, -3.7, false, 0},  {"120", true, 120, true, 120},
        {"1.234", true, 1.234, true, 1234},     {"1,234", true, 1.234, true, 1234}, {"12 345", false, 0, true, 12345},
        {"1.234.567", false, 0, true, 1234567}, {"", false, 0, false, 0},           {"n/a", false, 0, false, 0},
        {"12 reviews", false, 0, false, 0},     {"1.5e3", false, 0, false, 0},      {"1,23", true, 1.23, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double decimal = -1;
        qint64 integer = -1;
        EXPECT_EQ(jsonexport::decimalValue(c.text, &decimal), c.isDecimal);
        // The output is compared only after a success; what it holds after a refusal is not part
        // of the contract tested here.
        if (c.isDecimal) {
            EXPECT_DOUBLE_EQ(decimal, c.decimal);
        }
        EXPECT_EQ(jsonexport::integerValue(c.text, &integer), c.isInteger);
        if (c.isInteger) {
            EXPECT_EQ(integer, c.integer);
        }
    }
}

// Endings are compared with their case, so "out.CSV" still gets ".csv" added. Blanks around the
// chosen name are trimmed.
TEST(ExportNames, DialogNamesGetTheirTypes)
{
    EXPECT_EQ(csvOutputName(" /x/out "), "/x/out.csv");
    EXPECT_EQ(csvOutputName("/x/out.csv"), "/x/out.csv");
    EXPECT_EQ(csvOutputName("/x/out.CSV"), "/x/out.CSV.csv");
    EXPECT_EQ(csvOutputName("/x/out.txt"), "/x/out.txt.csv");
    EXPECT_EQ(textOutputName("/x/out.jsonl", "jsonl"), "/x/out.jsonl");
    EXPECT_EQ(textOutputName("/x/out.json", "jsonl"), "/x/out.json.jsonl");
    EXPECT_EQ(textOutputName("/x/out.GEOJSON", "geojson"), "/x/out.GEOJSON.geojson");
    struct Case
    {
        QString chosen;
        QString base;
        QString type;
    };
    // Only a lowercase ".xls" or ".xlsx" is split off as the type. Everything else stays in the
    // base and the type falls back to .xlsx, so "out.XLS" gives an XLSX book and not an XLS one.
    for (const Case& c : QVector<Case>{{"/x/out", "/x/out", ".xlsx"},
                                       {"/x/out.xlsx", "/x/out", ".xlsx"},
                                       {"/x/out.xls", "/x/out", ".xls"},
                                       {"/x/out.XLSX", "/x/out.XLSX", ".xlsx"},
                                       {"/x/out.XLS", "/x/out.XLS", ".xlsx"}}) {
        const SpreadsheetName name = spreadsheetOutputName(c.chosen);
        EXPECT_EQ(name.base, c.base) << c.chosen.toStdString();
        EXPECT_EQ(name.type, c.type) << c.chosen.toStdString();
    }
    // The index is padded to three digits and goes between the base and the type.
    EXPECT_EQ(numberedBookName({"/x/out", ".xls"}, 7), "/x/out_007.xls");
}

TEST(ExportSupport, FreeMemoryAndLogFormat)
{
    QTemporaryDir dir;
    QFile meminfo(dir.filePath("meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::WriteOnly));
    // The share is MemAvailable over MemTotal, 15000 / 1000000 = 0.015. Using MemFree would give
    // 0.005, so the two can't be confused.
    meminfo.write("MemTotal:       1000000 kB\nMemFree:          5000 kB\nMemAvailable:      15000 kB\n");
    meminfo.close();
    EXPECT_DOUBLE_EQ(freePhysicalMemoryShare(meminfo.fileName()), 0.015);
    // An unreadable source counts as all memory free, so a system without that file doesn't make
    // exports split for lack of memory.
    EXPECT_DOUBLE_EQ(freePhysicalMemoryShare(dir.filePath("missing")), 1.0);
    EXPECT_GT(freePhysicalMemoryShare(), 0.0);

    ExportLog log;
    ASSERT_TRUE(log.open(dir.path(), "FECHA DE CREACION:"));
    // The second argument is the indent added after "=> ". Leaving it out gives the same two
    // blanks as here, and 0 gives none.
    log.line("one", 2);
    log.line("two");
    log.line("three", 0);
    const QString path = log.filePath();
    log.close();
    EXPECT_TRUE(QRegularExpression("/LOGS/LOGS_EXPORT_\\d{8}_\\d{6}\\.TPlogs$").match(path).hasMatch())
        << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // One creation line and three entries, each ended by CRLF, split into five pieces of which the
    // last is empty.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression("^FECHA DE CREACION: \\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d$")
                    .match(lines[0])
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}-\\d\\d:\\d\\d:\\d\\d =>   one$").match(lines[1]).hasMatch());
    EXPECT_TRUE(lines[2].endsWith(" =>   two"));
    EXPECT_TRUE(lines[3].endsWith(" => three"));
    EXPECT_EQ(lines[4], "");
}

// These tests call runExportTool() or the spreadsheet export directly, without starting a process.
// The program folder is the temporary folder itself and the project lies inside it; printed lines
// are collected in m_printed.
class ExportRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_project = m_dir.filePath("project/");
        QDir().mkpath(m_project);
        // The trailing slash matters, since tests append file names straight to this value.
        m_options.programFolder = m_dir.path() + "/";
        // The callback holds a pointer to the fixture, so these options must not be used after the
        // test object is gone.
        m_options.printLine = [this](const QString& line) { m_printed << line; };
    }
    QTemporaryDir m_dir;
    QString m_project;
    ExportRunOptions m_options;
    QStringList m_printed;
};

// Stands in for the dialogs: it answers with preset values and records what the tool asked for.
// The title, start folder and filters are those of the latest dialog, while the messages add up
// over several runs.
class RecordingUi : public ExportUi
{
public:
    bool cancel = false;
    QString name;
    QStringList shown;
    QString title;
    bool chooseFileName(const QString& t, const QString& start, const QString& filters, QString* chosen) override
    {
        title = t;
        startFolder = start;
        filtersSeen = filters;
        *chosen = name;
        // The name is handed over on a cancel as well, so the tool has to go by the return value
        // and not by whether a name came back.
        return !cancel;
    }
    void showResult(const QString& t, const QString& text, bool isError) override
    {
        // Each message adds three entries, which is why the tests compare groups of title, text
        // and kind.
        shown << t << text << (isError ? "error" : "info");
    }
    QString filtersSeen;
    QString startFolder;
};

// The CSV and spreadsheet dialogs offer the plain choice preset from PLANO; a change made
// there decides this export and is announced on its own line for the main program.
TEST_F(ExportRunTest, PlainChoiceOfTheDialog)
{
    // Accepts the plain choice unless told otherwise and notes each offer with its preset as a
    // tick mark, so that label and preset are checked in one comparison.
    class ChoosingUi : public RecordingUi
    {
    public:
        QStringList offers;
        bool answer = true;
        void offerPlainChoice(const QString& label, bool plain) override
        {
            offers << label + (plain ? " [x]" : " [ ]");
        }
        bool plainChoice() const override { return answer; }
    };
    exportfixture::writeSampleProject(m_project);
    ChoosingUi ui;
    ui.name = m_dir.filePath("chosen.csv");
    // PLANO isn't given, so the box is offered unticked. The answer is yes, which differs from the
    // preset and therefore has to be printed as PLANO=1.
    EXPECT_EQ(runExportTool(parseExportParameters({"IDIOMA=english", "FUNCION=C", "RUTAPROYECTO=" + m_project}), ui,
                            m_options),
              1);
    EXPECT_EQ(ui.offers, QStringList{"Plain text for spreadsheets (commas, numbers, no escapes) [ ]"});
    EXPECT_TRUE(m_printed.contains("PLANO=1"));
    QFile csv(ui.name);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The byte-order mark shows that the choice reached this very export and wasn't only
    // announced.
    EXPECT_TRUE(csv.readAll().startsWith("\xEF\xBB\xBF"));

    // Left as preset: no line; JSON Lines has no such choice.
    m_printed.clear();
    // Offers and printed lines add up over the runs, so both are cleared before the next
    // comparison.
    ui.offers.clear();
    ui.name = m_dir.filePath("kept.xlsx");
    // PLANO=1 presets the box as ticked and the answer agrees, so there is no change to announce.
    EXPECT_EQ(
        runExportTool(parseExportParameters({"IDIOMA=spanish", "FUNCION=X", "RUTAPROYECTO=" + m_project, "PLANO=1"}),
                      ui, m_options),
        1);
    EXPECT_EQ(ui.offers, QStringList{"Texto plano para hojas de cálculo (comas, números, sin escapes) [x]"});
    EXPECT_FALSE(m_printed.contains("PLANO=1"));
    ui.offers.clear();
    ui.name = m_dir.filePath("lines.jsonl");
    EXPECT_EQ(runExportTool(parseExportParameters({"IDIOMA=english", "FUNCION=J", "RUTAPROYECTO=" + m_project}), ui,
                            m_options),
              1);
    // The answer is still yes here, but a format without the choice must not ask for it or act on
    // it.
    EXPECT_TRUE(ui.offers.isEmpty());
    EXPECT_FALSE(m_printed.contains("PLANO=1"));
}

// The dialog opens in the folder of the last export, else in the documents folder, and never
// in the program folder the user cannot see.
TEST_F(ExportRunTest, SaveDialogStartsInTheLastFolderElseTheDocuments)
{
    exportfixture::writeSampleProject(m_project);
    QTemporaryDir user; // outside the program folder
    ASSERT_TRUE(user.isValid());
    const QString documents = user.filePath("Documents");
    const QString elsewhere = user.filePath("elsewhere");
    QDir().mkpath(documents);
    QDir().mkpath(elsewhere);
    // Set by the test so that the result doesn't depend on the documents folder of whoever runs
    // it.
    m_options.documentsFolder = documents;
    const auto parameters = parseExportParameters({"IDIOMA=english", "FUNCION=C", "RUTAPROYECTO=" + m_project});
    RecordingUi ui;
    ui.cancel = true;
    // A cancel counts as a normal end, so the code is 1, as after an export.
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(ui.startFolder, documents) << "nothing chosen yet";

    ui.cancel = false;
    ui.name = elsewhere + "/places.csv";
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    // The start folder is recorded as the dialog opens, before the new name is stored. The effect
    // of one save can therefore be seen only in the run after it, which is why the runs come in
    // pairs.
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(ui.startFolder, elsewhere);

    // A file saved into the program folder is not a place to open in next time; nor is a
    // folder that has gone.
    ui.name = m_options.programFolder + "inside.csv";
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    // The folder used earlier still exists at this point and yet isn't offered: after a save into
    // the program folder the tool goes to the documents and not back to an older choice.
    EXPECT_EQ(ui.startFolder, documents);
    ui.name = elsewhere + "/places.csv";
    // This makes the other folder the remembered one again, so that removing it next tests the
    // check that the folder still exists.
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    QDir(elsewhere).removeRecursively();
    ui.cancel = true;
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(ui.startFolder, documents);
}

TEST_F(ExportRunTest, CancelledDialogWritesAndShowsNothing)
{
    exportfixture::writeSampleProject(m_project);
    RecordingUi ui;
    ui.cancel = true;
    // The name is filled in although the dialog is cancelled; if the tool ignored the cancel, this
    // file would appear.
    ui.name = m_dir.filePath("never.csv");
    const auto parameters = parseExportParameters({"IDIOMA=spanish", "FUNCION=C", "RUTAPROYECTO=" + m_project});
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(ui.title, "Grabar contenido a archivo CSV");
    EXPECT_EQ(ui.filtersSeen, "CSV (*.csv);;Todos (*.*)");
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(ui.name));

    // The dialog names the format chosen, in the tool's language.
    const struct
    {
        const char* function;
        const char* language;
        const char* title;
        const char* filters;
    } dialogs[] = {
        {"J", "english", "Save content to JSON Lines file", "JSON Lines (*.jsonl);;All (*.*)"},
        {"G", "english", "Save content to GeoJSON file", "GeoJSON (*.geojson);;All (*.*)"},
        {"J", "spanish", "Grabar contenido a archivo JSON Lines", "JSON Lines (*.jsonl);;Todos (*.*)"},
        {"G", "spanish", "Grabar contenido a archivo GeoJSON", "GeoJSON (*.geojson);;Todos (*.*)"},
    };
    for (const auto& dialog : dialogs) {
        const QStringList arguments{QStringLiteral("IDIOMA=") + dialog.language,
                                    QStringLiteral("FUNCION=") + dialog.function};
        // No project folder is given. The dialog opens and can be cancelled before one is needed.
        EXPECT_EQ(runExportTool(parseExportParameters(arguments), ui, m_options), 1);
        EXPECT_EQ(ui.title, dialog.title);
        EXPECT_EQ(ui.filtersSeen, dialog.filters);
    }

    ui.cancel = false;
    EXPECT_EQ(runExportTool(parseExportParameters({"IDIOMA=spanish", "FUNCION=X", "RUTAPROYECTO=" + m_project}), ui,
                            m_options),
              1);
    // The same name as before is now accepted, so this run really exports, as a spreadsheet.
    EXPECT_EQ(ui.title, "Grabar contenido a archivo Excel");
    // The list holds exactly one message, so the cancelled dialogs before it added none.
    EXPECT_EQ(ui.shown, (QStringList{"Información", "Archivo Excel creado correctamente", "info"}));
}

// The tool's own texts come from the language table, so a language file can translate them;
// what it leaves out is the built-in English.
TEST_F(ExportRunTest, LanguageFileTranslatesTheToolsOwnTexts)
{
    exportfixture::writeSampleProject(m_project);
    // The built-in English text serves as the base, so the file is complete and only the added
    // entries differ.
    const QString english = LanguageTable::builtInEnglish();
    const qsizetype end = english.indexOf("_END_");
    QFile file(m_options.programFolder + "catalan.lang");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An entry is a key line followed by its text line, and the new ones are put in before the end
    // mark.
    file.write((english.left(end) +
                "Message_SaveJsonLinesTitle\nDesa en JSON Lines\nMessage_JsonLinesCreated\n"
                "JSON Lines creat\n" +
                english.mid(end))
                   .toUtf8());
    // The data must be on disk before the tool opens the file by its name.
    file.close();

    RecordingUi ui;
    ui.name = m_dir.filePath("out.jsonl");
    // The language is given with a capital, while the file name is in lowercase. Parsing
    // lowercases the value, so the file is found where case matters too.
    const auto parameters = parseExportParameters({"IDIOMA=Catalan", "FUNCION=J", "RUTAPROYECTO=" + m_project});
    EXPECT_EQ(runExportTool(parameters, ui, m_options), 1);
    EXPECT_EQ(ui.title, "Desa en JSON Lines");
    EXPECT_EQ(ui.shown, (QStringList{"Information", "JSON Lines creat", "info"}));

    ui.cancel = true;
    EXPECT_EQ(runExportTool(parseExportParameters({"IDIOMA=catalan", "FUNCION=G"}), ui, m_options), 1);
    // The GeoJSON title was not among the added entries, so it comes out in English although the
    // same language file is in use.
    EXPECT_EQ(ui.title, "Save content to GeoJSON file");
}

// Three causes for closing a book are tried in turn: the row limit, the capacity of an XLS sheet
// and low memory. The settings for one part would hide another's effect, so the limits are changed
// between them.
TEST_F(ExportRunTest, LargeExportsSplitIntoNumberedBooks)
{
    exporttest::RecordShape shape;
    shape.reviews = 2;
    QString error;
    // 25 records at 10 per part make three parts, and partCount in the job below has to agree with
    // that.
    ASSERT_TRUE(exporttest::generateProject(m_project, 25, 10, shape, &error)) << error.toStdString();
    LanguageTable language;
    language.load("spanish", QString());
    ExportLog log;
    ExportEnvironment environment;
    // The environment holds only pointers, so the log and the language must outlive the exports.
    // The log is never opened here, and the exports must succeed all the same.
    environment.log = &log;
    environment.language = &language;
    int memoryLooks = 0;
    // Half of the memory free is far from a shortage, so in this part only the row limit closes
    // books. The counter shows that the value was asked for at all.
    environment.freeMemoryShare = [&] {
        ++memoryLooks;
        return 0.5;
    };
    ExportJob job;
    job.projectFolder = m_project;
    job.partCount = 3;
    job.hoursInOneColumn = true;
    // With separate review columns a record takes one row per review, which is where the two rows
    // per record come from.
    job.reviewsInOneCell = false;
    SpreadsheetLimits limits;
    // The row limit is checked between records, so a book may go over it but a record's reviews
    // are not torn apart. With two rows each, 12 isn't yet past the limit and 14 is.
    limits.maxDataRows = 12;
    limits.minRowsBeforeSplit = 4;
    limits.memoryCheckInterval = 1;

    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        SCOPED_TRACE(type.toStdString());
        job.chosenName = m_dir.filePath("big") + type;
        // A file the user already has under the plain name is not the export's to remove.
        QFile own(job.chosenName);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the user's own book");
        own.close();
        // The chosen name only supplies the base and the type. As the export is split, the books
        // get numbered names and the file under the plain name must keep its content.
        const ExportResult result = runSpreadsheetExport(job, environment, limits);
        ASSERT_TRUE(result.success) << result.message.toStdString();
        // 25 records x 2 reviews = 50 rows; a book is closed after the record that takes it
        // past 12 rows: 14 + 14 + 14 + 8.
        ASSERT_EQ(result.writtenFiles.size(), 4);
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        EXPECT_EQ(own.readAll(), "the user's own book");
        own.close();
        ASSERT_TRUE(own.remove());
        int total = 0;
        for (int i = 0; i < 4; ++i) {
            // Numbering starts at 000 and the result lists the books in the order they were
            // filled.
            const QString path = numberedBookName({m_dir.filePath("big"), type}, i);
            EXPECT_EQ(result.writtenFiles.at(i), path);
            const auto rows = exportfixture::readSheet(path);
            ASSERT_FALSE(rows.isEmpty());
            // The header is repeated in each book, so one row is taken off before the data rows
            // are counted.
            EXPECT_EQ(rows.first().mid(4, 3), (QStringList{"User", "Stars", "User Comment"}));
            EXPECT_EQ(rows.size() - 1, i < 3 ? 14 : 8);
            total += rows.size() - 1;
        }
        EXPECT_EQ(total, 50);
    }
    EXPECT_GT(memoryLooks, 0);

    // An XLS book that cannot take a record's rows is closed before them: with room for
    // 5 rows and 2 rows per record, books of 4 rows.
    limits.maxDataRows = 150000;
    // The minimum is set far above the five-row capacity to show that a full XLS sheet is closed
    // regardless of it.
    limits.minRowsBeforeSplit = 1000;
    limits.xlsMaxDataRows = 5;
    job.chosenName = m_dir.filePath("full.xls");
    const ExportResult full = runSpreadsheetExport(job, environment, limits);
    EXPECT_TRUE(full.success);
    // Two records fit in a book, as a third would need rows 5 and 6. The 25 records thus fill 12
    // books and leave one record for a thirteenth.
    ASSERT_EQ(full.writtenFiles.size(), 13);
    EXPECT_EQ(exportfixture::readSheet(m_dir.filePath("full_000.xls")).size(), 5);
    EXPECT_EQ(exportfixture::readSheet(m_dir.filePath("full_012.xls")).size(), 3);
    // Back to a minimum that can be reached: with 1000 the 50 rows would stay in one book, however
    // little memory is free.
    limits.minRowsBeforeSplit = 4;

    // Low free memory closes a book as soon as it holds the minimum.
    environment.freeMemoryShare = [] { return 0.01; };
    // The row limit is kept out of reach, so that only the memory check can close a book.
    limits.maxDataRows = 150000;
    job.chosenName = m_dir.filePath("low.xlsx");
    const ExportResult low = runSpreadsheetExport(job, environment, limits);
    // Short memory leads to smaller books, not to a failed export.
    EXPECT_TRUE(low.success);
    EXPECT_EQ(low.writtenFiles.size(), 13); // 4 rows each: 12 books of 4 and one of 2
    EXPECT_EQ(exportfixture::readSheet(m_dir.filePath("low_012.xlsx")).size(), 3);
    // Checked after all the runs above: no file with a name that begins with a dot may be left
    // beside the books.
    EXPECT_EQ(QDir(m_dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
