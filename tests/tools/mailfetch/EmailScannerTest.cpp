/*
 * Checks how addresses are found in plain text, in links and in whole pages, and how the crawler's
 * command line and ignore list are read. The scanner functions are called directly on literal
 * input, so no server or crawler process takes part. Text cases come first, then the single
 * decoders, then scanPage, which has to bring the same kinds of address together from one page.
 * Expected lists are mostly compared whole, so a missing, extra, repeated or reordered address
 * fails the case.
 */
#include "CommandLine.h"
#include "EmailScanner.h"
#include "IgnoreList.h"
#include "PageScanner.h"

#include <gtest/gtest.h>

using namespace mailfetch;

namespace {
// Builds the hex text that decodeCfEmail reads: the key byte first, then each character XORed with
// the key, two digits per byte. With key 0x42, "Ab@" becomes 42 03 20 02, since 0x41 ^ 0x42 is
// 0x03.
QString cloudflareEncoded(const QByteArray& address, unsigned char key)
{
    QString hex = QString::asprintf("%02x", key);
    // The cast keeps a character above 0x7f from being widened as a negative number, which would
    // print eight digits instead of two.
    for (char ch : address)
        hex += QString::asprintf("%02x", static_cast<unsigned char>(ch) ^ key);
    return hex;
}
} // namespace

TEST(EmailScanner, FindsPlainAndObfuscatedAddressesInText)
{
    struct Case
    {
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"Write to Info@Example-Shop.es today", {"info@example-shop.es"}},
        {"ventas [at] tienda [dot] com", {"ventas@tienda.com"}},
        {"ventas(at)tienda(dot)com and ventas (arroba) tienda (punto) com", {"ventas@tienda.com"}},
        {"info {at} acme <dot> co [.] uk, jo[@]acme.es", {"info@acme.co.uk", "jo@acme.es"}},
        // Prose is not an address, however much it looks like the spelled-out form.
        {"john at acme dot co dot uk", {}},
        {"Look at this dot com! Close at home dot com", {}},
        {"we meet at noon at the bar", {}},
        {"<img src=logo@2x.png> icon@3x.webp", {}},
        {"a@b.com; a@b.com, c.d@e-f.org.", {"a@b.com", "c.d@e-f.org"}},
        {"user@example.com is a placeholder, real@shop.com is not", {"real@shop.com"}},
        {"your@email.com tu@Email.com me@domain.com a@yourdomain.co.uk b@mail.example.es c@example.com.ar", {}},
        {"abc123@o45.ingest.sentry.io 9f8e@sentry-next.wixpress.com x@sentry.wixpress.com", {}},
        {"info@myexample.com ventas@email.company.es", {"info@myexample.com", "ventas@email.company.es"}},
        {"bad..dots@shop.com and ok@shop.com", {"ok@shop.com"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanText(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(EmailScanner, DecodesMailtoLinksAndCloudflareProtection)
{
    // The escape %40 is decoded to @ and everything from the question mark on is dropped, so the
    // subject never becomes part of the address.
    EXPECT_EQ(scanMailto("mailto:Hola%40Bar.es?subject=Reserva"), QStringList{"hola@bar.es"});
    // The scheme is matched in either letter case, and a comma separates several recipients.
    EXPECT_EQ(scanMailto("MAILTO:a@b.com,c@d.net"), (QStringList{"a@b.com", "c@d.net"}));
    EXPECT_TRUE(scanMailto("https://x.com").isEmpty());
    // The capital A survives the encoding, so the lower-case result shows that the decoder itself
    // folds the case.
    EXPECT_EQ(decodeCfEmail(cloudflareEncoded("Ab@cd.io", 0x42)), "ab@cd.io");
    // Neither input is a row of whole hex bytes: "zz" has no hex digits and "4" is half a byte.
    // Both give an empty text, not a partial address.
    EXPECT_TRUE(decodeCfEmail("zz").isEmpty());
    EXPECT_TRUE(decodeCfEmail("4").isEmpty());
}

TEST(PageScanner, ReadsAddressesFromMarkupAndResolvesSameSiteLinks)
{
    const QByteArray html = "<html><body><p>Mail: info&#64;bar.es</p>"
                            "<a href='mailto:reservas@bar.es'>write</a>"
                            "<span class='__cf_email__' data-cfemail='" +
                            cloudflareEncoded("hidden@bar.es", 0x5a).toLatin1() +
                            "'>[email&#160;protected]</span>"
                            "<a href='/contacto#form'>Contacto</a><a href='https://other.org/x'>x</a>"
                            "<style>.x{background:url(a@2x.png)}</style>"
                            "<meta content='sales@bar.es'></body></html>";
    const PageScan scan = scanPage(html, QUrl("http://bar.es/index.html"));
    EXPECT_TRUE(scan.addresses.contains("info@bar.es"));
    EXPECT_TRUE(scan.addresses.contains("reservas@bar.es"));
    EXPECT_TRUE(scan.addresses.contains("hidden@bar.es"));
    EXPECT_TRUE(scan.addresses.contains("sales@bar.es"));
    // The count catches what the four checks above cannot: an extra entry such as the image name
    // from the style block.
    EXPECT_EQ(scan.addresses.size(), 4) << scan.addresses.join(", ").toStdString();
    // Two links from three anchors, with the contact link first although the mailto anchor stands
    // before it. The check is fatal because the next lines index the list.
    ASSERT_EQ(scan.links.size(), 2);
    EXPECT_EQ(scan.links[0].url.toString(), "http://bar.es/contacto");
    EXPECT_EQ(scan.links[0].text, "Contacto");
}

TEST(PageScanner, ReadsWhatThePageShowsAndOnlyTheAttributesWhereAddressesLive)
{
    struct Case
    {
        const char* body;
        QStringList expected;
    };
    // The pairs mark the borders of each rule: the value of a hidden field is read while that of a
    // text field is not, and a script is skipped unless its type is application/ld+json.
    const Case cases[] = {
        // Samples in form fields and captions are not the site's addresses.
        {"<input type=email placeholder='tu@email.com'><input placeholder='ventas@shop.es' title='t@shop.es'>"
         "<img alt='foto@shop.es' src=x.png><input type=text value='typed@shop.es'>",
         {}},
        {"<input type=hidden name=to value='dest@shop.es'><div data-contact='data@shop.es'></div>",
         {"dest@shop.es", "data@shop.es"}},
        // Inline markup inside an address runs on; blocks and cells separate.
        {"<p>split<span>@</span>bartest.es</p>", {"split@bartest.es"}},
        {"<p><b>bold</b>@bartest.es and <i>in</i>fo@<em>bar</em>test.es</p>", {"bold@bartest.es", "info@bartest.es"}},
        {"<p>uno@shop.es</p><p>dos@shop.es</p><table><tr><td>tres@shop.es</td><td>cuatro@shop.es</td></tr></table>",
         {"uno@shop.es", "dos@shop.es", "tres@shop.es", "cuatro@shop.es"}},
        {"<p>mail: <b>a@shop.es</b> <b>b@shop.es</b><br>c@shop.es</p>", {"a@shop.es", "b@shop.es", "c@shop.es"}},
        // Program code is not shown; structured data is the site's own.
        {"<script>var sample = 'js@shop.es';</script>"
         "<script type='application/ld+json'>{\"email\": \"ld@shop.es\"}</script>",
         {"ld@shop.es"}},
        {"<p>Look at this dot com</p>", {}},
    };
    for (const Case& c : cases) {
        // The first operand has to be a QByteArray: two plain character pointers cannot be joined
        // with a plus sign.
        const QByteArray html = QByteArray("<html><body>") + c.body + "</body></html>";
        EXPECT_EQ(scanPage(html, QUrl("http://bartest.es/")).addresses, c.expected) << c.body;
    }
}

TEST(IgnoreList, DropsAddressesContainingAnEntry)
{
    const QStringList kept = withoutIgnored({"a@facebook.com", "b@shop.es", "c@gmail.com"}, {"@facebook.com", "gmail"});
    EXPECT_EQ(kept, QStringList{"b@shop.es"});
}

// The parser returns an error text, so an empty result means the line was accepted; the values
// themselves come back through the Options argument.
TEST(CommandLine, AcceptsOneTextOrSeparateArgumentsAndRejectsBadInput)
{
    Options a;
    // All settings in one argument, separated by spaces; the next case passes the same kind of
    // settings as separate arguments.
    EXPECT_TRUE(parseCommandLine({"URLBASE=http://x.es/ MAXPAGINAS=30 TIMEOUT=50000"}, a).isEmpty());
    EXPECT_EQ(a.urlBase, "http://x.es/");
    EXPECT_EQ(a.limits.maxPages, 30);
    EXPECT_EQ(a.limits.budgetMs, 50000);
    EXPECT_TRUE(a.applyIgnoreList) << "the ignore list is applied unless told otherwise";
    Options b;
    EXPECT_TRUE(parseCommandLine({"URLBASE=http://x.es/", "MAXPAGINAS=3", "TIMEOUT=900"}, b).isEmpty());
    EXPECT_EQ(b.limits.maxPages, 3);
    Options c;
    EXPECT_TRUE(parseCommandLine({"URLBASE=http://x.es/ TIMEOUT=50000 DEADLINE=18000 FILTRO=0"}, c).isEmpty());
    // TIMEOUT and DEADLINE feed the same budget, and the smaller one wins: of 50000 and 18000 the
    // result is 18000.
    EXPECT_EQ(c.limits.budgetMs, 18000) << "the shorter of the two limits";
    EXPECT_FALSE(c.applyIgnoreList);
    // In order: nothing at all, no URLBASE, a limit that is not a number, a negative one, an
    // address without its key, a zero deadline, a filter value that is a word and an unknown key.
    for (const QStringList& bad :
         {QStringList{}, QStringList{"MAXPAGINAS=3"}, QStringList{"URLBASE=x", "MAXPAGINAS=abc"},
          QStringList{"URLBASE=x", "TIMEOUT=-1"}, QStringList{"http://x.es"}, QStringList{"URLBASE=x", "DEADLINE=0"},
          QStringList{"URLBASE=x", "FILTRO=yes"}, QStringList{"URLBASE=x", "COLOR=red"}}) {
        // New options for every line, so no value from an earlier round can stand in for a missing
        // one.
        Options o;
        EXPECT_FALSE(parseCommandLine(bad, o).isEmpty()) << bad.join(' ').toStdString();
    }
}
