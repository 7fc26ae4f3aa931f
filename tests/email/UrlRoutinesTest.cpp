/*
 * Checks the URL routines as plain functions from text to text, mostly through tables of input and
 * expected result. A website from a listing first loses its quotes and blanks and is then
 * normalised, and one case runs both steps in that order. The escaping and number routines are
 * also tested alone. The routines are called without any set-up, so the cases can stand in any
 * order.
 */
#include "email/UrlRoutines.h"

#include <gtest/gtest.h>

using namespace phv::url;

TEST(UrlRoutines, NormalisesWebsitesAsTheyComeFromListings)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // A host made only of hexadecimal digits is read as an IPv4 number: "cafe" is 0xCAFE, whose
    // bytes 202 and 254 give 0.0.202.254. "0x7f000001" stays as it is, since x is no such digit.
    const Case cases[] = {
        {"HTTP://WWW.Shop.COM/Carta", "HTTP://www.shop.com/Carta"}, // scheme kept as written
        {"site.es", "http://site.es/"},
        {"http://site.es/a/./b/c/../d#frag", "http://site.es/a/b/d"},
        {"http://site.es/a//b/", "http://site.es/a/b/"},
        {"http://..site...es../x", "http://site.es/x"},
        {"http://0x7f000001/", "http://0x7f000001/"},
        {"http://7F000001/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://cafe/", "http://0.0.202.254/"},
        {"http://site.es:8080/x", "http://site.es:8080/x"},
        {"http://site.es/a b/%2525", "http://site.es/a%20b/%2525"},
        {"http://site.es/p?q=a b", "http://site.es/p?q=a%20b"},
        {"http://site.es/x/%zz/y%", "http://site.es/x/%25zz/y%25"},
        {"http://site.es/../a", "http://site.es/../a"},
        // Non-ASCII and escaped addresses reach the site as a browser sends them.
        {"http://site.es/men%C3%BA.html", "http://site.es/men%C3%BA.html"},
        {"http://site.es/menú.html", "http://site.es/men%C3%BA.html"},
        {"http://site.es/日本.html?q=日", "http://site.es/%E6%97%A5%E6%9C%AC.html?q=%E6%97%A5"},
        {"http://site.es/p?q=a%26b&r=c+d", "http://site.es/p?q=a%26b&r=c+d"},
        {"http://site.es/p%2Fq/r%2fs", "http://site.es/p%2Fq/r%2Fs"},
        {"http://site.es/%7euser/a/%2e%2e/b", "http://site.es/~user/b"},
        {"http://site.es\\a\\b?x=\\", "http://site.es/a/b?x=\\"},
        {"http://Bücher.de/straße", "http://xn--bcher-kva.de/stra%C3%9Fe"},
        {"b%C3%BCcher.de", "http://xn--bcher-kva.de/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalise(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(UrlRoutines, StripsQuotesAndBlanksAroundAWebsite)
{
    // Blanks and quotes are removed in turn until neither is left at an end, so the blank inside
    // the quotes goes too.
    EXPECT_EQ(stripQuotes("  ' http://a.es/x ' "), "http://a.es/x");
    EXPECT_EQ(stripQuotes("\"\"http://a.es\""), "http://a.es");
    EXPECT_EQ(normalise(stripQuotes(" 'http://a.es/b/./c/d/../e#top' ")), "http://a.es/b/c/e");
}

TEST(UrlRoutines, PercentEscapeInBothModes)
{
    struct Case
    {
        QString input;
        EscapeMode mode;
        QString expected;
    };
    // In Host mode a backslash with a small x and two digits becomes an escape, so \x41 gives %41.
    // With a capital X the backslash itself is escaped as %5C.
    const Case cases[] = {
        {" a b ", EscapeMode::Path, "a%20b"},
        {"100%#", EscapeMode::Path, "100%25%23"},
        {"\t", EscapeMode::Host, "%09"},
        {QString::fromUtf8("€"), EscapeMode::Host, "%20"},
        {"a\\x41b", EscapeMode::Host, "a%41b"},
        {"a\\Xb", EscapeMode::Host, "a%5CXb"},
        {"a\\bcd", EscapeMode::Path, "acd"}, // the two characters after the pair are passed over
        {"plain/path", EscapeMode::Path, "plain/path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentEscape(c.input, c.mode), c.expected) << c.input.toStdString();
}

TEST(UrlRoutines, NumberRoutines)
{
    EXPECT_TRUE(isDecimal("0123"));
    EXPECT_FALSE(isDecimal(""));
    EXPECT_FALSE(isDecimal("12a"));
    EXPECT_TRUE(isHexadecimal("DeadBeef"));
    EXPECT_FALSE(isHexadecimal("0x1f"));
    EXPECT_EQ(hexadecimalValue("FF"), 255u);
    // Zero stands for unreadable text as well as for a real zero, so a caller that must tell them
    // apart has to ask isHexadecimal first.
    EXPECT_EQ(hexadecimalValue("g1"), 0u);
    // Nine digits need 33 bits, and the leading 1 falls away.
    EXPECT_EQ(hexadecimalValue("1ffffffff"), 0xffffffffu) << "overflow keeps the low 32 bits";
}
