#include "core/FilterLists.h"
#include "support/TestFiles.h"

#include <QFileInfo>

using phv::filters::ListKind;
using phv::filters::listMatches;

TEST(FilterLists, BuiltInDefaults)
{
    const QString web = phv::filters::defaultList(ListKind::Web);
    const QString mail = phv::filters::defaultList(ListKind::Mail);
    EXPECT_EQ(web, "blogspot.\rbooking.\rfacebook.\rfindhotel.\rbusiness.site\rsnaptravel.\rtripadvisor\r"
                   "wordpress.\rwordpress.\r");
    EXPECT_EQ(mail, "@blogspot.com\r@facebook.com\r@business.site\r@tripadvisor\r@wordpress.com\r@wordpress.org\r");
    EXPECT_EQ(web, web.toLower());
    EXPECT_FALSE(web.contains('\n') || mail.contains('\n'));
}

TEST(FilterLists, Matching)
{
    const QString web = phv::filters::defaultList(ListKind::Web);
    const QString mail = phv::filters::defaultList(ListKind::Mail);
    struct Case
    {
        QString text;
        QString list;
        bool matches;
    };
    const Case cases[] = {
        {"https://www.Facebook.com/lapizzeria", web, true},
        {"https://mybar.business.site/", web, true},
        {"https://www.tripadvisor.es/Restaurant", web, true},
        {"https://example.com/wordpress.html", web, true}, // anywhere, the path too
        {"https://www.pizzeria-roma.es/", web, false},
        {"https://facebookish.example/", web, false}, // "facebook." needs the dot
        {"www.facebook.com", mail, false},            // "@" entries never match a host
        {"info@facebook.com", mail, true},
        {"https://bookings.example/", "ookin\r", true}, // a fragment of a word
        {"SHOP.EXAMPLE", "Shop.\r", true},              // both sides compared in lower case
        {"anything", "\r", false},                      // the empty list
        {"anything", "", false},
        {"no trailing cr", "trailing", false}, // an entry counts only when a CR ends it
    };
    for (const Case& c : cases)
        EXPECT_EQ(listMatches(c.text, c.list), c.matches) << qPrintable(c.text) << " / " << qPrintable(c.list);
}

TEST(FilterLists, LoadingFromFiles)
{
    phv_test::TemporaryProgramHome home;
    FilterLists lists;
    lists.loadIgnoreLists(); // no files: the defaults, no file is created
    EXPECT_EQ(lists.list(ListKind::Web), phv::filters::defaultList(ListKind::Web));
    EXPECT_EQ(lists.list(ListKind::Mail), phv::filters::defaultList(ListKind::Mail));
    EXPECT_FALSE(QFileInfo::exists(home.path("webstoignore.txt")));

    home.write("webstoignore.txt", "  Spam.\r\n\r\njunk\n"); // other line ends are accepted
    home.write("mailstoignore.txt", "");                     // 0 bytes: an empty list, not the default
    lists.loadIgnoreLists();
    EXPECT_EQ(lists.list(ListKind::Web), "Spam.\rjunk\r");
    EXPECT_EQ(lists.list(ListKind::Mail), "\r");

    STRconfig config;
    config.FiltroWebEmails = 1;
    EXPECT_TRUE(lists.ignoresWebsite("http://spam.example", config));
    EXPECT_FALSE(lists.ignoresMailHost("facebook.com", config));
    EXPECT_FALSE(lists.ignoresWebsite("", config));
    config.FiltroWebEmails = 0;
    EXPECT_FALSE(lists.ignoresWebsite("http://spam.example", config));

    EXPECT_TRUE(phv::filters::kindFromName("WEB") == ListKind::Web);
    EXPECT_TRUE(phv::filters::kindFromName("Mail") == ListKind::Mail);
    EXPECT_FALSE(phv::filters::kindFromName("other").has_value());
}

TEST(FilterLists, ButtonsApplyRestoreAndDefault)
{
    phv_test::TemporaryProgramHome home;
    FilterLists lists;
    lists.loadIgnoreLists();

    // Apply: two entries with an empty line between them and CR LF ends.
    lists.apply("first.example\r\n\r\nsecond.example\r\n", "  @spam.example \n");
    EXPECT_EQ(home.read("webstoignore.txt"), "first.example\rsecond.example\r");
    EXPECT_EQ(home.read("mailstoignore.txt"), "@spam.example\r");
    EXPECT_EQ(lists.list(ListKind::Web), "first.example\rsecond.example\r");

    // Default shows the built-in list but saves nothing; restore brings the files back.
    lists.useDefault(ListKind::Web);
    EXPECT_EQ(lists.list(ListKind::Web), phv::filters::defaultList(ListKind::Web));
    EXPECT_EQ(home.read("webstoignore.txt"), "first.example\rsecond.example\r");
    lists.useDefault(ListKind::Mail);
    lists.restore();
    EXPECT_EQ(lists.list(ListKind::Web), "first.example\rsecond.example\r");
    EXPECT_EQ(lists.list(ListKind::Mail), "@spam.example\r");

    // Apply with empty editors stores empty lists, which match nothing.
    lists.apply("  ", "");
    EXPECT_EQ(home.read("webstoignore.txt"), "\r");
    lists.restore();
    EXPECT_FALSE(listMatches("first.example", lists.list(ListKind::Web)));
}

TEST(FilterLists, FailedSaveKeepsTheListInMemory)
{
    phv_test::TemporaryProgramHome home;
    QDir().mkpath(home.path("webstoignore.txt")); // a folder where the file should be
    FilterLists lists;
    lists.setList(ListKind::Web, "kept.example\n");
    EXPECT_FALSE(lists.save(ListKind::Web));
    EXPECT_EQ(lists.list(ListKind::Web), "kept.example\r");
    lists.load(ListKind::Web, false); // cannot be read as a file: the default
    EXPECT_EQ(lists.list(ListKind::Web), phv::filters::defaultList(ListKind::Web));
}

TEST(FilterLists, LinesOfBlanksAreDroppedAndNeverMatch)
{
    phv_test::TemporaryProgramHome home;
    STRconfig config;
    config.FiltroWebEmails = 1;
    home.write("webstoignore.txt", "spam.\r   \r  junk.  \r");
    FilterLists lists;
    lists.loadIgnoreLists();
    EXPECT_EQ(lists.list(ListKind::Web), "spam.\rjunk.\r");
    EXPECT_FALSE(lists.ignoresWebsite("https://shop.example/a b", config));
    EXPECT_TRUE(lists.ignoresWebsite("http://junk.example", config));

    lists.apply("one.\n \t \n two.", " \n@x.example \n");
    EXPECT_EQ(home.read("webstoignore.txt"), "one.\rtwo.\r");
    EXPECT_EQ(home.read("mailstoignore.txt"), "@x.example\r");
    EXPECT_FALSE(lists.ignoresMailHost("a host with blanks", config));

    // A list set directly, blanks and all: the blank entry still matches nothing.
    EXPECT_FALSE(listMatches("a b", " \r"));
    EXPECT_TRUE(listMatches("a b", " b \r"));
}
