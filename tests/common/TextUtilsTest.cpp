/*
 * Checks the text helpers and the column sorting built on them. The first half covers cleaning of
 * harvested text, number reading, the type of a cell and date masks. The second half follows a
 * sort: a few sample cells settle the type and, for dates, the mask, planColumnSort collects these
 * with the direction, and sortedRowOrder returns row indexes in the new order. Expected orders are
 * therefore positions in the input list, not sorted texts.
 */
#include "common/TextUtils.h"
#include "common/SortCompare.h"

#include <gtest/gtest.h>

using namespace phv::text;

namespace {

struct TextCase
{
    const char* input;
    const char* expected;
};

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Accented vowels lose their mark, but ñ becomes "nzza", Ñ becomes "Nzzb" and an apostrophe
// becomes " zzc". So "año" turns into "anzzao", which stays different from "ano" and sorts after
// it in a plain comparison.
TEST(TextUtils, FoldAccentsKeepsEnyeAndApostropheDistinct)
{
    const TextCase cases[] = {
        {"Müller Ñandú d'Or", "Muller Nzzbandu d zzcOr"},
        {"áéíóú ÁÉÍÓÚ àèìòù ÀÈÌÒÙ", "aeiou AEIOU aeiou AEIOU"},
        {"äëïöü ÄËÏÖÜ", "aeiou AEIOU"},
        {"año", "anzzao"},
        {"ano", "ano"},
        {"çâ", "çâ"}, // letters outside the table stay
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldAccents(u(c.input)), u(c.expected)) << c.input;
}

// Named references are replaced with "&amp;" first, so a doubly escaped "&amp;lt;" ends as "<".
// For numeric ones the first "&#" decides: its value is replaced wherever the same reference
// occurs, which turns both euro references and leaves &#169; alone. If that first one is unusable,
// such as 0, the surrogate 55296 or a number too large, the later ones stay as well.
TEST(TextUtils, DecodeCharacterReferences)
{
    const TextCase cases[] = {
        {"Caf&eacute; &amp; Bar &#8364; &#8364; &#169;", "Café & Bar € € &#169;"},
        {"&#12a;", "&#12a;"},
        {"&amp;lt;", "<"}, // "&amp;" goes first, then "&lt;"
        {"&quot;x&quot; &apos;y&#39; &gt;", "\"x\" 'y' >"},
        {"&nbsp;|&iexcl;|&yuml;|&Agrave;|&agrave;|&ETH;|&THORN;|&szlig;", "\xC2\xA0|¡|ÿ|À|à|Ð|Þ|ß"},
        {"&AGRAVE; &Eacute", "&AGRAVE; &Eacute"}, // names are case-sensitive and need ";"
        {"&#x20AC; &#65;", "&#x20AC; &#65;"},     // only the first "&#" is looked at
        {"&#; &#65;", "&#; &#65;"},               // no digits
        {"&#128512;", "\xF0\x9F\x98\x80"},        // beyond the 16-bit range
        {"&#0; &#55296; &#99999999999;", "&#0; &#55296; &#99999999999;"},
        {"a &# b", "a &# b"},
        {"no references", "no references"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeCharacterReferences(u(c.input)), u(c.expected)) << c.input;
}

// CR LF, LF CR and lone breaks become CR, a run of breaks shrinks to one, and the result ends in a
// CR. Empty input therefore gives a single CR, not an empty text.
TEST(TextUtils, NormaliseLines)
{
    const TextCase cases[] = {
        {"a\r\n\r\nb\n", "a\rb\r"}, {"", "\r"},   {"a\n\rb", "a\rb\r"}, {"a\rb\r", "a\rb\r"},
        {"a\n\n\n\nb", "a\rb\r"},   {"x", "x\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseLines(u(c.input)), u(c.expected)) << c.input;
}

// The swap needs exactly one comma. Both halves are trimmed and joined by a blank, so a lone comma
// gives just that blank.
TEST(TextUtils, TurnName)
{
    const TextCase cases[] = {
        {"Coruña, A", "A Coruña"},
        {"Palmas,   Las  ", "Las Palmas"},
        {"Madrid", "Madrid"},
        {"a, b, c", "a, b, c"},
        {",", " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(turnName(u(c.input)), u(c.expected)) << c.input;
}

// Blanks and a sign may come first, then "$" for hexadecimal or "%" for binary. Reading stops at
// the first character that is no digit of that base: "%102" reads "10" and gives 2. Text without a
// usable digit gives 0, so 0 does not tell a zero from a word.
TEST(TextUtils, IntegerValue)
{
    const struct
    {
        const char* input;
        qint64 expected;
    } cases[] = {
        {"123", 123},  {"  \t-42abc", -42},
        {"+7", 7},     {"$100", 256},
        {"$ff", 255},  {"-$1F", -31},
        {"%101", 5},   {"%102", 2},
        {"abc", 0},    {"", 0},
        {"- 5", 0},    {"$", 0},
        {"12 34", 12}, {"9223372036854775807", 9223372036854775807LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerValue(u(c.input)), c.expected) << c.input;
    // An over-long number wraps rather than failing.
    EXPECT_NO_FATAL_FAILURE(integerValue(QStringLiteral("99999999999999999999999999")));
}

// A single comma or point makes a decimal, two make text. A date is known by its length and by
// separators after day and month, whichever characters they are; that is why the year-first form
// is text. An empty cell counts as an integer.
TEST(TextUtils, CellType)
{
    const struct
    {
        const char* input;
        CellType expected;
    } cases[] = {
        {"123", CellInteger},
        {"12,5", CellDecimal},
        {"12.5", CellDecimal},
        {"$100", CellInteger},
        {"%101", CellInteger},
        {"100$", CellText},
        {"13/05/2024", CellDate},
        {"2024-05-13", CellText},
        {"", CellInteger},
        {"13/05/2024 10:30", CellDate},
        {"13/05/2024 10:30:59", CellDate},
        {"13-05-2024T10h30", CellDate}, // any separators
        {"13/05/20245", CellText},      // two separators but 11 characters
        {"1.234,5", CellText},
        {"abc", CellText},
        {"１２", CellText}, // only ASCII digits count as digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellType(u(c.input)), c.expected) << c.input;
}

// Day first is assumed unless the second number is above 12, as in 05/13/2024. The separators of
// the cell are copied into the mask, which matters because parseDate insists on them.
TEST(TextUtils, DateMask)
{
    const TextCase cases[] = {
        {"13/05/2024 10:30", "%dd/%mm/%yyyy %hh:%ii"},
        {"05/13/2024", "%mm/%dd/%yyyy"},
        {"05/06/2024", "%dd/%mm/%yyyy"},
        {"05.06.2024 10-30-15", "%dd.%mm.%yyyy %hh-%ii-%ss"},
        {"2024-05-13", ""},
        {"13/05/24", ""},
        {"hello", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateMask(u(c.input)), u(c.expected)) << c.input;
}

// The result counts seconds from the start of 1970 with no local offset: one day is 86400, and
// 01:02:03 adds 3600 + 120 + 3 = 3723. A refused date tests as false, be it an impossible day,
// another separator, a short year or hour 25.
TEST(TextUtils, ParseDate)
{
    EXPECT_EQ(parseDate("%dd/%mm/%yyyy", "01/01/1970"), 0);
    EXPECT_EQ(parseDate("%dd/%mm/%yyyy %hh:%ii:%ss", "02/01/1970 01:02:03"), 86400 + 3723);
    EXPECT_EQ(parseDate("%mm/%dd/%yyyy", "05/13/2024"), parseDate("%dd/%mm/%yyyy", "13/05/2024"));
    EXPECT_FALSE(parseDate("%dd/%mm/%yyyy", "31/02/2024")); // no such day
    EXPECT_FALSE(parseDate("%dd/%mm/%yyyy", "13-05-2024")); // separators must match
    EXPECT_FALSE(parseDate("%dd/%mm/%yyyy", "13/05/20"));
    EXPECT_FALSE(parseDate("%dd/%mm/%yyyy %hh:%ii", "13/05/2024 25:00"));
}

// Toggle gives ascending unless the column is ascending now; an explicit direction is taken as it
// is. The type holds only if the three samples agree, so one decimal among integers makes the
// column text.
TEST(SortCompare, ResolveDirectionAndType)
{
    EXPECT_EQ(resolveSortDirection(SortToggle, SortNone), SortAscending);
    EXPECT_EQ(resolveSortDirection(SortToggle, SortDescending), SortAscending);
    EXPECT_EQ(resolveSortDirection(SortToggle, SortAscending), SortDescending);
    EXPECT_EQ(resolveSortDirection(SortDescending, SortDescending), SortDescending);

    EXPECT_EQ(resolveSortType("1", "22", "$3"), CellInteger);
    EXPECT_EQ(resolveSortType("1,5", "2.5", "3,0"), CellDecimal);
    EXPECT_EQ(resolveSortType("1", "2,5", "3"), CellText);
    EXPECT_EQ(resolveSortType("01/02/2024", "05/06/2024", "13/06/2024"), CellDate);
    EXPECT_EQ(middleRowIndex(5), 2);
    EXPECT_EQ(middleRowIndex(4), 2);
}

// One sample with a second number above 12 is enough to read the whole column as month first, in
// whichever position it stands. One sample without a mask leaves the column without any.
TEST(SortCompare, ChooseDateMaskPrefersMonthFirstEvidence)
{
    EXPECT_EQ(chooseDateMask("05/06/2024", "13/06/2024", "07/06/2024"), "%dd/%mm/%yyyy");
    EXPECT_EQ(chooseDateMask("05/06/2024", "06/13/2024", "07/06/2024"), "%mm/%dd/%yyyy");
    EXPECT_EQ(chooseDateMask("05/06/2024", "07/06/2024", "06/13/2024"), "%mm/%dd/%yyyy");
    EXPECT_EQ(chooseDateMask("2024-05-06", "07/06/2024", "07/06/2024"), "");
    EXPECT_EQ(chooseDateMask("05/06/2024", "x", "07/06/2024"), "");
    EXPECT_EQ(chooseDateMask("05/06/2024", "07/06/2024", ""), "");
}

// Numbers are compared by value, so "$100" counts as 256. Descending turns the sign round, except
// when different texts have the same value: "2" and "2,0" give 1 there as well. A caller that
// sorts must not take this 1 as proof of order. Text comparison ignores case.
TEST(SortCompare, CompareCells)
{
    const struct
    {
        const char* a;
        const char* b;
        int type;
        int direction;
        int expected;
    } cases[] = {
        {"same", "same", CellText, SortAscending, 0},     {"$100", "200", CellInteger, SortAscending, 1}, // 256 > 200
        {"$100", "200", CellInteger, SortDescending, -1}, {"%101", "6", CellInteger, SortAscending, -1},
        {"7", "007x", CellInteger, SortAscending, 1}, // equal values: "otherwise 1"
        {"1,5", "1.25", CellDecimal, SortAscending, 1},   {"1,5", "1.25", CellDecimal, SortDescending, -1},
        {"2", "2,0", CellDecimal, SortDescending, 1},     {"apple", "Banana", CellText, SortAscending, -1},
        {"apple", "Banana", CellText, SortDescending, 1}, {"ABC", "abc", CellText, SortAscending, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareCells(c.a, c.b, c.type, c.direction), c.expected) << c.a << " vs " << c.b;

    // The mask decides the order: with day first the cells are 5 June and 13 May, with month first
    // they are 6 May and 13 May.
    EXPECT_EQ(compareCells("05/06/2024", "13/05/2024", CellDate, SortAscending, "%dd/%mm/%yyyy"), 1);
    EXPECT_EQ(compareCells("05/06/2024", "13/05/2024", CellDate, SortDescending, "%dd/%mm/%yyyy"), -1);
    EXPECT_EQ(compareCells("05/06/2024", "05/13/2024", CellDate, SortAscending, "%mm/%dd/%yyyy"), -1);
    // A cell that is no date of the mask's shape goes before the dates.
    EXPECT_EQ(compareCells("pending", "05/06/2024", CellDate, SortAscending, "%dd/%mm/%yyyy"), -1);
}

TEST(SortCompare, PlanAndSortColumns)
{
    const QStringList days = {"05/06/2024", "01/06/2024", "20/05/2024", "13/06/2024"};
    SortPlan plan = planColumnSort(days, SortTypeDetect, SortToggle, SortNone);
    EXPECT_EQ(plan.type, CellDate);
    EXPECT_EQ(plan.direction, SortAscending);
    EXPECT_EQ(plan.dateMask, "%dd/%mm/%yyyy");
    // Rows come out by date, so 20 May leads. Sorted as text, it would come last because "20" is
    // the highest start.
    EXPECT_EQ(sortedRowOrder(days, plan), (QVector<int>{2, 1, 0, 3}));

    // Clicking the same header again turns the order round.
    plan = planColumnSort(days, SortTypeDetect, SortToggle, plan.direction);
    EXPECT_EQ(plan.direction, SortDescending);
    EXPECT_EQ(sortedRowOrder(days, plan), (QVector<int>{3, 0, 1, 2}));

    const QStringList monthFirst = {"05/06/2024", "01/06/2024", "06/13/2024"};
    EXPECT_EQ(planColumnSort(monthFirst, SortTypeDetect, SortAscending).dateMask, "%mm/%dd/%yyyy");

    // A date column whose mask cannot be chosen is sorted as text.
    plan = planColumnSort({"05/06/2024", "2024-01-01", "13/06/2024"}, CellDate, SortAscending);
    EXPECT_EQ(plan.type, CellText);

    const QStringList numbers = {"10", "$10", "9", "%11", "100", "16"};
    plan = planColumnSort(numbers, SortTypeDetect, SortAscending);
    // The column reads 10, 16, 9, 3, 100, 16 once the prefixes are applied.
    EXPECT_EQ(plan.type, CellInteger);
    // Equal values ("$10" and "16") keep their row order.
    EXPECT_EQ(sortedRowOrder(numbers, plan), (QVector<int>{3, 2, 0, 1, 5, 4}));

    const QStringList mixed = {"10", "b", "A", "9"};
    plan = planColumnSort(mixed, SortTypeDetect, SortAscending);
    EXPECT_EQ(plan.type, CellText);
    // As text, "10" comes before "9" because the first characters decide.
    EXPECT_EQ(sortedRowOrder(mixed, plan), (QVector<int>{0, 3, 2, 1}));

    EXPECT_TRUE(sortedRowOrder({}, planColumnSort({}, SortTypeDetect, SortToggle)).isEmpty());
}

// 20000 rows share seven values, from 0,5 to 6,5, so each value occurs over 2800 times. Standard
// sort algorithms need a comparison that puts neither of two equal cells first; breaking that rule
// can lose rows or run out of bounds in a column like this.
TEST(SortCompare, LargeColumnWithEqualValuesSortsSafely)
{
    QStringList texts;
    for (int i = 0; i < 20000; ++i)
        texts << QString::number(i % 7) + QStringLiteral(",5");
    const SortPlan plan = planColumnSort(texts, SortTypeDetect, SortDescending);
    ASSERT_EQ(plan.type, CellDecimal);
    const QVector<int> order = sortedRowOrder(texts, plan);
    ASSERT_EQ(order.size(), texts.size());
    // Neighbours may be equal, so the check is "not smaller". The comma becomes a point before
    // decimalValue reads the text.
    for (int i = 1; i < order.size(); ++i)
        ASSERT_GE(decimalValue(QString(texts.at(order.at(i - 1))).replace(',', '.')),
                  decimalValue(QString(texts.at(order.at(i))).replace(',', '.')));
}

} // namespace
