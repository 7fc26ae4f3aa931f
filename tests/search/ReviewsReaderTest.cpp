// Reading the reviews of an open place on the local map site in a real browser: main reviews
// only, the full list with its load-more, the hotel rule, only-with-comment with a limit,
// stars from the image and from the score text, escaping, and the 32700-character cap.
#include "SearchHarness.h"

#include "common/PlaceRecord.h"
#include "search/PlaceHarvester.h"
#include "search/ReviewsReader.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QXmlStreamReader>

using nlohmann::json;
using phv::testing::resultItem;
using namespace phv::search;

namespace {

// The breaks are \n here but \r in the block the reader returns. Tests on the raw block swap them
// first; tests on the parsed block need not, because an XML parser reads a bare \r as \n.
const char* const kLongText = "Una cena estupenda con amigos.\nEl cordero, perfecto.\nVolveremos en otoño sin duda.";
const char* const kEscapedText = "Precio & calidad: 10 < 5.\nVolveremos seguro.";

// Gives exactly 3000 characters for each number used: 7 starts "Reseña 07. " and the rest is
// filled with a, so the reviews can be told apart and their sizes added up.
QString bigText(int number)
{
    return QStringLiteral("Reseña %1. ").arg(number, 2, 10, QLatin1Char('0')).leftJustified(3000, QLatin1Char('a'));
}

// The order in results fixes the index that tests pass to openPlace, counted from 1: r01 is 1, h01
// is 2, b01 is 3.
json siteData()
{
    json reviews = json::array({
        {{"user", "Ana García"}, {"stars", 5}, {"text", "Muy buena comida."}},
        {{"user", "José Pérez"}, {"stars", 4}, {"text", ""}},
        {{"user", "Núria Puig"}, {"scoreText", "4/5"}, {"text", kEscapedText}},
        {{"user", "O'Connor"}, {"stars", 2}, {"text", ""}},
        {{"user", "Zoë Müller"}, {"stars", 3}, {"text", kLongText}},
        {{"user", "Iñaki"}, {"stars", 1}, {"text", "Fin."}},
    });
    json big = json::array();
    for (int i = 1; i <= 14; ++i)
        big.push_back({{"user", "Usuario " + std::to_string(i)}, {"stars", 5}, {"text", bigText(i).toStdString()}});
    json places = json::array();
    places.push_back({{"id", "r01"},
                      {"name", "Casa Lucio"},
                      {"address", "Calle Cava Baja, 35, 28005 Madrid"},
                      {"rating", "4,5"},
                      {"reviews", reviews}});
    places.push_back({{"id", "h01"},
                      {"name", "Hotel Alfonso XIII"},
                      {"category", "Hotel"},
                      {"hotel", true},
                      {"hotelDetails", "Hotel de cinco estrellas."},
                      {"address", "Calle San Fernando, 2, 41004 Sevilla"},
                      {"reviewCount", 15},
                      {"hoursForm", "none"}});
    places.push_back(
        {{"id", "b01"}, {"name", "Bodega Grande"}, {"address", "Calle Mayor, 1, 28013 Madrid"}, {"reviews", big}});
    return json{{"switches", {{"batch", 0}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}, {"reviewsBatch", 10}}},
                {"places", places},
                {"searches", json::array({{{"q", "reviews"}, {"results", {"r01", "h01", "b01"}}}})}};
}

// Nothing is escaped here, so callers pass the comment already escaped and with \r between its
// lines.
QString element(const char* user, const char* stars, const QString& comment)
{
    return QStringLiteral("<review><user>") + QString::fromUtf8(user) + QStringLiteral("</user><stars>") +
           QString::fromUtf8(stars) + QStringLiteral("</stars><userComment>") + comment +
           QStringLiteral("</userComment></review>");
}

// (user, stars, comment) of every review of a block, read back as XML.
QList<QStringList> parseBlock(const QString& block, QString* error)
{
    QList<QStringList> reviews;
    QXmlStreamReader reader(block);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A review tag starts a new row, and the text of each tag inside it is added in document
        // order: user, stars, comment.
        if (reader.name() == QLatin1String("review"))
            reviews.append(QStringList());
        else if (reader.name() != QLatin1String("reviews") && !reviews.isEmpty())
            reviews.last().append(reader.readElementText());
    }
    // error is written only on failure, so callers pass in an empty string and test whether it
    // stayed empty.
    if (reader.hasError())
        *error = reader.errorString();
    return reviews;
}

class ReviewsReader : public phv::testing::HarnessSuite<siteData>
{
protected:
    // The browser and site are shared by the suite, so settings, keys and page are put back before
    // each test. allOptionsOn also returns the review limit to 0, with which the full list gives
    // all six reviews of r01.
    void SetUp() override
    {
        ASSERT_TRUE(started) << startError;
        harness->allOptionsOn();
        harness->app.config.iframe = 0;
        harness->app.config.urlFicha = 0;
        harness->app.config.horario = 0;
        harness->app.config.descripcion = 0;
        // Several tests harvest r01, so keys from an earlier harvest must not remain.
        harness->keys.clearKeys();
        ASSERT_TRUE(harness->openSearch("reviews"));
        // Comes after the search so that the counts and events a test reads start with its own
        // actions.
        harness->site->resetState();
    }

    // Opens result `index` the way the search run does before it reads the reviews.
    void openPlace(int index)
    {
        PlaceHarvester harvester(*harness->context);
        PlaceRecord record;
        ASSERT_EQ(harvester.harvestPlace(index, resultItem(index), false, false, record), HarvestResult::Ok);
    }

    json state() const { return harness->site->state(); }

};


TEST_F(ReviewsReader, MainReviewsOnlyAndTheFullList)
{
    openPlace(1);
    // Three of the six reviews come back, including the one without text, and the site records no
    // opening of the list.
    const QString main = readReviews(*harness->context, true, false);
    EXPECT_EQ(main,
              QStringLiteral("<reviews>") + element("Ana García", "5", QStringLiteral("Muy buena comida.")) +
                  element("José Pérez", "4", QString()) +
                  element("Núria Puig", "4/5", QStringLiteral("Precio &amp; calidad: 10 &lt; 5.\rVolveremos seguro.")) +
                  QStringLiteral("</reviews>"));
    EXPECT_TRUE(state()["reviewsOpened"].empty());

    // The full list: every review, the long one expanded, the block well-formed.
    const QString all = readReviews(*harness->context, false, false);
    EXPECT_TRUE(harness->waitFor([&] { return state()["counts"].value("closeReviews", 0) == 1; }, 5000));
    EXPECT_EQ(state()["reviewsOpened"], json::array({"r01"}));
    QString error;
    const QList<QStringList> reviews = parseBlock(all, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(reviews.size(), 6);
    EXPECT_EQ(reviews[2], (QStringList{"Núria Puig", "4/5", QString::fromUtf8(kEscapedText)}));
    EXPECT_EQ(reviews[3], (QStringList{"O'Connor", "2", ""}));
    EXPECT_EQ(reviews[4], (QStringList{"Zoë Müller", "3", QString::fromUtf8(kLongText)}));
    EXPECT_TRUE(all.contains(QStringLiteral("<user>O&apos;Connor</user>")) ||
                all.contains(QStringLiteral("<user>O&#39;Connor</user>")));
    EXPECT_TRUE(all.contains(QStringLiteral("perfecto.\rVolveremos en otoño")));
}

TEST_F(ReviewsReader, OnlyWithCommentCountsSkippedReviewsAgainstTheLimit)
{
    // The limit counts reviews looked at, not reviews kept. Of the first five, the second and
    // fourth are skipped for having no text, which leaves three; the sixth has a comment but is
    // not reached.
    harness->app.config.opinionesLimite = 5;
    openPlace(1);
    const QString block = readReviews(*harness->context, false, true);
    QString long5 = QString::fromUtf8(kLongText);
    long5.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    EXPECT_EQ(block,
              QStringLiteral("<reviews>") + element("Ana García", "5", QStringLiteral("Muy buena comida.")) +
                  element("Núria Puig", "4/5", QStringLiteral("Precio &amp; calidad: 10 &lt; 5.\rVolveremos seguro.")) +
                  element("Zoë Müller", "3", long5) + QStringLiteral("</reviews>"));
    EXPECT_EQ(harness->app.config.opinionesLimite, 5);
}

TEST_F(ReviewsReader, HotelMainReviewsComeFromTheFullListThreeAtMost)
{
    // Seven is above the hotel's three, so the result shows that the three wins over the setting,
    // and the check further down that the setting is still 7 afterwards.
    harness->app.config.opinionesLimite = 7;
    openPlace(2);
    const QString block = readReviews(*harness->context, true, false);
    QString error;
    EXPECT_EQ(parseBlock(block, &error).size(), 3);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(harness->waitFor([&] { return state()["counts"].value("closeReviews", 0) == 1; }, 5000));
    EXPECT_EQ(state()["reviewsOpened"], json::array({"h01"}));
    EXPECT_EQ(harness->app.config.opinionesLimite, 7);
    // The list is closed again: the place overview is back.
    EXPECT_TRUE(harness->context->page.exists(QStringLiteral("//div[@class='overview']"), QStringLiteral("xpath")));
}

TEST_F(ReviewsReader, BlockStopsBeforeThe32700CharacterCap)
{
    // Each review takes 72 characters of tags, the user name, one star digit and 3000 of text:
    // 3082 for the first nine, 3083 from the tenth on. Ten make 30821; an eleventh would make
    // 33904 and pass the cap.
    openPlace(3);
    const QString block = readReviews(*harness->context, false, false);
    QString error;
    const QList<QStringList> reviews = parseBlock(block, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Ten reviews of 3000 characters fit; the eleventh is read and dropped, the twelfth never examined.
    ASSERT_EQ(reviews.size(), 10);
    EXPECT_EQ(reviews[9][2], bigText(10));
    // The cap applies to the reviews alone, so the enclosing tags are subtracted first.
    EXPECT_LE(block.size() - int(qstrlen("<reviews></reviews>")), phv::place::MaxReviewsTextLength);
    QSet<int> expanded;
    // Indexes count from 0, so 10 is the eleventh review. The set is rebuilt on each poll, and its
    // last contents serve the check on 11 after the wait.
    const auto collectExpanded = [&] {
        expanded.clear();
        const json s = state();
        for (const json& event : s["events"])
            if (event.value("type", "") == "expandReview")
                expanded.insert(event.value("index", -1));
        return expanded.contains(10);
    };
    EXPECT_TRUE(harness->waitFor(collectExpanded, 5000));
    EXPECT_FALSE(expanded.contains(11));
    EXPECT_GE(state()["counts"].value("reviewsLoading", 0), 1); // the list had to load more
}

TEST_F(ReviewsReader, PlaceWithoutReviewsGivesAnEmptyText)
{
    // SetUp has already loaded the page, so the search is opened again with the switch set. The
    // result must then be empty text, without even the reviews tags.
    harness->site->setSwitch("mainReviews", 0);
    ASSERT_TRUE(harness->openSearch("reviews"));
    openPlace(1);
    EXPECT_EQ(readReviews(*harness->context, true, false), QString());
    // The site outlives this test, so the switch must not carry over to the next one.
    harness->site->resetSwitches();
}

} // namespace
