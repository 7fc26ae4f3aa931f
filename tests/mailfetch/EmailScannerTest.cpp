/*
 * Checks the parts of the mail fetcher in memory, without network or child process. Text, mailto
 * links, protected addresses and whole pages go through their scanners, and the results are
 * compared as lower-case lists without duplicates. The ignore filter and the command line parser
 * are checked on their own. The parser reports through its returned text, which is empty on
 * success, and fills the options passed to it.
 */
#include "CommandLine.h"
#include "EmailScanner.h"
#include "IgnoreList.h"
#include "PageScanner.h"

#include <gtest/gtest.h>

using namespace mailfetch;

namespace {
// Inverse of decodeCfEmail for test data: key byte first, then each byte XORed with the key. "Ab"
// with key 0x42 gives "420320".
QString cloudflareEncoded(const QByteArray& address, unsigned char key)
{
    QString hex = QString::asprintf("%02x", key);
    // Without the cast, a negative char would be widened with its sign and print more than two
    // digits.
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
        {"john at acme dot co dot uk", {"john@acme.co.uk"}},
        {"we meet at noon at the bar", {}},
        {"<img src=logo@2x.png> icon@3x.webp", {}},
        {"a@b.com; a@b.com, c.d@e-f.org.", {"a@b.com", "c.d@e-f.org"}},
        {"user@example.com is a placeholder, real@shop.com is not", {"real@shop.com"}},
        {"bad..dots@shop.com and ok@shop.com", {"ok@shop.com"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanText(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(EmailScanner, DecodesMailtoLinksAndCloudflareProtection)
{
    EXPECT_EQ(scanMailto("mailto:Hola%40Bar.es?subject=Reserva"), QStringList{"hola@bar.es"});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(scanMailto("MAILTO:a@b.com,c@d.net"), (QStringList{"a@b.com", "c@d.net"}));
    EXPECT_TRUE(scanMailto("https://x.com").isEmpty());
    EXPECT_EQ(decodeCfEmail(cloudflareEncoded("Ab@cd.io", 0x42)), "ab@cd.io");
    // Text that isn't hex and a lone half byte both give an empty result instead of an error.
    EXPECT_TRUE(decodeCfEmail("zz").isEmpty());
    EXPECT_TRUE(decodeCfEmail("4").isEmpty());
}

TEST(PageScanner, ReadsAddressesFromMarkupAndResolvesSameSiteLinks)
{
    // One address each in an entity, a mailto link, a data attribute and a meta tag. The image
    // name in the style block must not become a fifth.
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
    EXPECT_EQ(scan.addresses.size(), 4) << scan.addresses.join(", ").toStdString();
    // Fatal on a mismatch, because the next lines index into the list. The mailto anchor comes
    // first in the page, yet the first link is /contacto, resolved against the page address and
    // without its #form part.
    ASSERT_EQ(scan.links.size(), 2);
    EXPECT_EQ(scan.links[0].url.toString(), "http://bar.es/contacto");
    EXPECT_EQ(scan.links[0].text, "Contacto");
}

TEST(IgnoreList, DropsAddressesContainingAnEntry)
{
    const QStringList kept = withoutIgnored({"a@facebook.com", "b@shop.es", "c@gmail.com"}, {"@facebook.com", "gmail"});
    EXPECT_EQ(kept, QStringList{"b@shop.es"});
}

TEST(CommandLine, AcceptsOneTextOrSeparateArgumentsAndRejectsBadInput)
{
    Options a;
    EXPECT_TRUE(parseCommandLine({"URLBASE=http://x.es/ MAXPAGINAS=30 TIMEOUT=50000"}, a).isEmpty());
    EXPECT_EQ(a.urlBase, "http://x.es/");
    EXPECT_EQ(a.limits.maxPages, 30);
    EXPECT_EQ(a.limits.budgetMs, 50000);
    Options b;
    EXPECT_TRUE(parseCommandLine({"URLBASE=http://x.es/", "MAXPAGINAS=3", "TIMEOUT=900"}, b).isEmpty());
    EXPECT_EQ(b.limits.maxPages, 3);
    // In order: nothing at all, no URLBASE, a limit that isn't a number, a negative time, a bare
    // address without its key, and an unknown key.
    for (const QStringList& bad : {QStringList{}, QStringList{"MAXPAGINAS=3"}, QStringList{"URLBASE=x", "MAXPAGINAS=abc"},
                                   QStringList{"URLBASE=x", "TIMEOUT=-1"}, QStringList{"http://x.es"},
                                   QStringList{"URLBASE=x", "COLOR=red"}}) {
        // Fresh options in each round, so no value from an earlier case carries over.
        Options o;
        EXPECT_FALSE(parseCommandLine(bad, o).isEmpty()) << bad.join(' ').toStdString();
    }
}
