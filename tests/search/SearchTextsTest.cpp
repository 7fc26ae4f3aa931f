// The text rules of the place readers, without a browser: field clean-up, the consent
// locators and cookies, the coordinate patterns and the typed excerpt, the reviews block.
#include "common/Endpoints.h"
#include "search/CoordinatesReader.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceIdentity.h"
#include "search/ReviewsReader.h"
#include "search/SiteEntry.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

using namespace phv::search;

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(SearchTexts, FieldRules)
{
    // The part after the last comma counts, less a leading postcode and outer blanks: "28012
    // Madrid " gives "Madrid". A part that is nothing but a postcode stays, as "28013" does, and a
    // trailing comma gives an empty province.
    const struct
    {
        const char* address;
        const char* province;
    } provinces[] = {
        {"Calle Cava Baja, 35, 28005 Madrid", "Madrid"},
        {"Plaza Mayor, 1, 28012  Madrid ", "Madrid"},
        {"28012 Madrid", "Madrid"},
        {"Calle Mayor, 28013", "28013"},
        {"Rúa do Villar, 15001 A Coruña", "A Coruña"},
        {"Sevilla", "Sevilla"},
        {"Calle Mayor,", ""},
    };
    for (const auto& c : provinces)
        EXPECT_EQ(s(provinceFromAddress(QString::fromUtf8(c.address))), c.province) << c.address;

    EXPECT_EQ(s(reviewCountFromText(QStringLiteral("(48)"))), "48");
    EXPECT_EQ(s(reviewCountFromText(QStringLiteral("12 reseñas"))), "12");
    // The count stays text, so the thousands dot survives.
    EXPECT_EQ(s(reviewCountFromText(QStringLiteral("(1.234) opiniones"))), "1.234");
    // A lone parenthesis comes back as it is, not as an empty count.
    EXPECT_EQ(s(reviewCountFromText(QStringLiteral("("))), "(");
    EXPECT_EQ(s(reviewCountFromText(QString())), "");

    EXPECT_EQ(s(localityFromPlusCode(QStringLiteral("8CGR+9X Madrid"))), "Madrid");
    EXPECT_EQ(s(localityFromPlusCode(QStringLiteral("8CGR+9X San Lorenzo de El Escorial"))),
              "San Lorenzo de El Escorial");
    // Without a blank after the code there is no locality, and the code itself must not be taken
    // for one.
    EXPECT_EQ(s(localityFromPlusCode(QStringLiteral("8CGR+9X"))), "");

    // Days come separated by tabs and leave separated by carriage returns; the closing sentence
    // about hiding the timetable is cut together with its full stop.
    EXPECT_EQ(s(hoursFromLabel(QStringLiteral("lunes, 9:00\tmartes, Cerrado. Ocultar el horario"))),
              "lunes, 9:00\rmartes, Cerrado");
    EXPECT_EQ(s(hoursFromLabel(QStringLiteral("Abierto las 24 horas"))), "");

    // A tab becomes four blanks, and both "\r\n" and "\n" become a single "\r", so a Windows line
    // end does not leave an empty line. Outer blanks and line ends are dropped.
    EXPECT_EQ(s(cleanMultilineText(QStringLiteral("  Uno\tdos\r\ntres\nfin\r\n\r\n "))), "Uno    dos\rtres\rfin");
}

TEST(SearchTexts, SitePlaceIdAndClosedHeaders)
{
    // The id is the pair of hexadecimal numbers after "!1s", with both "0x" prefixes kept and
    // letters lowered: 0x9A1b becomes 0x9a1b. Percent-encoded addresses must give the same id as
    // plain ones.
    const struct
    {
        const char* address;
        const char* id;
    } ids[] = {
        {"https://h/maps/place/Casa+Lucio/@40.41,-3.70,17z/data=!3m1!4b1!4m6!3m5!1s0x0d4227e:0x9A1b!8m2!3d40.41!4d-3.70"
         "?hl=es",
         "0x0d4227e:0x9a1b"},
        {"/maps/place/Bar/data=!4m2!3m1!1s0xab12:0xcd34!5m1!1e1?hl=es", "0xab12:0xcd34"},
        {"/maps/place/Bar/data=%214m2%213m1%211s0xab12%3A0xcd34%215m1", "0xab12:0xcd34"}, // encoded
        {"/maps/place/Bar/data=!4m2!3m1!1sChIJabc!5m1", ""},                              // another kind of id
        {"/maps?hl=es&q=bares", ""},
    };
    for (const auto& c : ids)
        EXPECT_EQ(s(sitePlaceId(QString::fromUtf8(c.address))), c.id) << c.address;

    const QStringList builtIn = Endpoints::defaults().closedTexts;
    // A header text must equal a listed text as a whole, ignoring case and extra blanks. A listed
    // text with the "temporarily_closed:" prefix means temporarily closed, one without a prefix
    // means permanently closed, and with an empty list the place counts as open.
    const struct
    {
        QStringList header;
        QStringList closedTexts;
        QString status;
    } statuses[] = {
        {{QStringLiteral("4,5"), QStringLiteral("(7)")}, builtIn, StatusOpen},
        {{QStringLiteral("Cerrado permanentemente"), QStringLiteral("4,5")}, builtIn, StatusPermanentlyClosed},
        {{QStringLiteral("  temporarily   CLOSED ")}, builtIn, StatusTemporarilyClosed},
        {{QStringLiteral("Cerrado temporalmente por obras")}, builtIn, StatusOpen}, // the whole text only
        {{QStringLiteral("Vorübergehend geschlossen")},
         {QStringLiteral("temporarily_closed:Vorübergehend geschlossen"), QStringLiteral("Dauerhaft geschlossen")},
         StatusTemporarilyClosed},
        {{QStringLiteral("Dauerhaft geschlossen")}, {QStringLiteral("Dauerhaft geschlossen")}, StatusPermanentlyClosed},
        {{QStringLiteral("Cerrado permanentemente")}, {}, StatusOpen},
    };
    for (const auto& c : statuses)
        EXPECT_EQ(businessStatusFromHeader(c.header, c.closedTexts), c.status) << s(c.header.join(QLatin1Char('|')));
}

TEST(SearchTexts, ConsentLocatorsAndCookies)
{
    EXPECT_EQ(s(consentHostStem(QStringLiteral("consent.google.com"))), "consent.google");
    // The last dotted part is dropped together with any port: "localhost:8080" goes and "consent"
    // remains.
    EXPECT_EQ(s(consentHostStem(QStringLiteral("consent.localhost:8080"))), "consent");
    const QStringList xpaths = consentButtonXPaths(QStringLiteral("consent.google.com"));
    // The size is asserted first because the lines below index into the list; the order matters
    // too, since they check fixed positions.
    ASSERT_EQ(xpaths.size(), 7);
    EXPECT_EQ(s(xpaths[2]), "(//form[contains(@action,'consent.google.com')]//input[@type='submit'])[1]");
    EXPECT_EQ(s(xpaths[3]), "(//form[contains(@action,'consent.google.com/s')]//input[@type='submit'])");
    EXPECT_EQ(s(xpaths[6]), "(//form[contains(@action,'consent.google')]//button)[3]");
    // The whole list is compared, so the order and the repeated first button are both part of the
    // rule.
    EXPECT_EQ(genericConsentButtons(),
              (QStringList{"(//button)[1]", "(//button)[1]", "(//button)[3]", "(//button)[6]"}));

    Endpoints endpoints;
    endpoints.consentHost = QStringLiteral("c.example");
    endpoints.accountsHost = QStringLiteral("a.example");
    endpoints.mainWebHost = QStringLiteral("w.example");
    const auto deletions = consentCookieDeletions(endpoints);
    ASSERT_EQ(deletions.size(), 12);
    const QStringList names{"CONSENT", "NID", "OGPC", "OTZ"};
    const QStringList origins{"https://c.example", "https://a.example", "https://w.example"};
    // Names run fastest within each host: i = 6 is origin 6 / 4 = 1, a.example, with name 6 % 4 =
    // 2, OGPC.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(deletions[i].first, origins[i / 4]) << i;
        EXPECT_EQ(deletions[i].second, names[i % 4]) << i;
    }
}

TEST(SearchTexts, CoordinatesFromAddressAndExcerpts)
{
    // With an empty excerpt the coordinates can come only from the address itself.
    const auto noExcerpt = [](const QString&) { return QString(); };
    // Longitude followed by "!", "?" or the end of the address.
    for (const char* tail : {"!16s%2fg", "?hl=es", ""}) {
        const QString address = QStringLiteral("https://x/maps/place/a/data=!4m5!3m4!1s0x1:0x2!8m2!3d40.41!4d-3.70") +
                                QString::fromLatin1(tail);
        // The numbers are passed on as text, so the final zero of -3.70 is kept.
        EXPECT_EQ(s(coordinatesFromAddress(address, noExcerpt)), "40.41|-3.70") << tail;
    }
    // Any other character after the longitude: no match, so the excerpt is asked for (three times).
    int asked = 0;
    const auto counting = [&](const QString&) {
        ++asked;
        return QString();
    };
    EXPECT_EQ(s(coordinatesFromAddress(QStringLiteral("x!3d40.41!4d-3.70&y"), counting)), "");
    EXPECT_EQ(asked, 3);
    // An empty address ends before the excerpt is asked for, so the counter must stay at 3.
    EXPECT_EQ(s(coordinatesFromAddress(QString(), counting)), "");
    EXPECT_EQ(asked, 3);

    // The excerpt types are read with the near-id pattern, type and "|" included.
    EXPECT_EQ(s(coordinatesFromAddress(
                  QStringLiteral("x/data=!1s0xab:0xcd!5m1"),
                  [](const QString&) { return QStringLiteral("tipo1|padding\",[null,null,37.38,-5.99],\"0x"); })),
              "37.38|-5.99");
    // In a tipo2 excerpt the pair stands after the id, so it is found behind the quote and comma
    // that close the id's string, not in front of the next "0x".
    EXPECT_EQ(s(coordinatesFromAddress(QStringLiteral("x"),
                                       [](const QString&) { return QStringLiteral("tipo2|!5\",37.38,-5.99],[\"p"); })),
              "37.38|-5.99");
    // A latitude with nothing the pattern takes for a longitude after it.
    EXPECT_EQ(s(coordinatesFromAddress(QStringLiteral("x"),
                                       [](const QString&) { return QStringLiteral("tipo2|,37.38,null]"); })),
              "");

    // Unlike sitePlaceId(), this drops the first "0x" and keeps the second. That is why the
    // sources built below write "0x" just before the id.
    EXPECT_EQ(s(placeIdFromAddress(QStringLiteral("/data=!4m2!3m1!1s0xab12:0xcd34!5m1!1e1?hl=es"))), "ab12:0xcd34");
    EXPECT_EQ(s(placeIdFromAddress(QStringLiteral("/maps?q=bares"))), "");

    const QString id = QStringLiteral("ab12:0xcd34");
    // Seventy characters are more than the 60 an excerpt takes, so padding alone can fill it on
    // either side.
    const QString padding(70, QLatin1Char('p'));
    const QString before = padding + QStringLiteral(",[null,40.5,-3.5],\"0x") + id + QStringLiteral("!5\"]");
    const QString after = padding + QStringLiteral("\"0x") + id + QStringLiteral("!5\",\n40.5,-3.5]") + padding;
    // The first source gives the 60 characters just before the id. The coordinate text up to "0x"
    // is 21 characters long, so the excerpt starts with 39 of the padding.
    EXPECT_EQ(s(typedExcerptFrom(id, before, after)),
              s(QStringLiteral("tipo1|") + before.mid(before.indexOf(id) - 60, 60)));
    // With an empty first source the second one is used, reading forward from the end of the id;
    // the line feed in it comes back as a blank.
    const QString second = typedExcerptFrom(id, QString(), after);
    EXPECT_TRUE(second.startsWith(QStringLiteral("tipo2|!5\", 40.5,-3.5]"))) << s(second);
    // Six characters for "tipo2|" and 60 of excerpt.
    EXPECT_EQ(second.size(), 6 + 60);
    // An id found at position 30 of the detail source has no 60 characters before it.
    const QString early = QString(29, QLatin1Char('p')) + id + QString(100, QLatin1Char('q'));
    EXPECT_EQ(s(typedExcerptFrom(id, early, QString())), "");
    // Too little text before the id in the first source must lead on to the second, not end the
    // search.
    EXPECT_TRUE(typedExcerptFrom(id, early, after).startsWith(QStringLiteral("tipo2|")));
    // An empty string is found at the start of any text, so an empty id needs its own answer.
    EXPECT_EQ(s(typedExcerptFrom(QString(), before, after)), "");

    // Outer blanks go, percent codes are decoded and letters are lowered, but "+" is not turned
    // into a blank.
    EXPECT_EQ(s(normalisedAddress(QStringLiteral(" https://X/maps/place/Caf%C3%A9+Ni%C3%B1o/%40 "))),
              "https://x/maps/place/café+niño/@");
}

TEST(SearchTexts, ReviewElementsStayWellFormed)
{
    // Only the whole number at the start is kept, so "4,0" gives "4"; a label without a number
    // gives "0".
    EXPECT_EQ(s(starsFromLabel(QStringLiteral(" 4 estrellas "))), "4");
    EXPECT_EQ(s(starsFromLabel(QStringLiteral("4,0 estrellas"))), "4");
    EXPECT_EQ(s(starsFromLabel(QStringLiteral("estrellas"))), "0");

    const QString element =
        reviewElement(QStringLiteral("O'Connor & Co"), QStringLiteral("5"), QStringLiteral("10 < 5 & \"bien\"\rfin"));
    QXmlStreamReader reader(QStringLiteral("<reviews>") + element + QStringLiteral("</reviews>"));
    QStringList texts;
    while (!reader.atEnd()) {
        // The two containers are skipped because readElementText() reports an error when it meets
        // a child element, which would end the reading.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != QLatin1String("reviews") &&
            reader.name() != QLatin1String("review"))
            texts << reader.readElementText();
    }
    ASSERT_FALSE(reader.hasError()) << s(reader.errorString());
    // Markup characters and quotes must survive the round trip unchanged, while the carriage
    // return comes back as a line feed.
    EXPECT_EQ(texts, (QStringList{"O'Connor & Co", "5", "10 < 5 & \"bien\"\nfin"}));
}
