// A whole batch run against the local map site: every place of two keywords times two
// provinces lands in the project once, with every column as the site shows it.
#include "RunData.h"

#include "project/files/DuplicateKeys.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace phv::runtest;

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

TEST(BatchRun, TwoKeywordsTimesTwoProvincesGiveEveryPlaceOnceWithEveryColumn)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_FALSE(result.crashed) << result.errors.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    ASSERT_TRUE(result.lines.last().startsWith(QStringLiteral("project: "))) << result.lines.last().toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: ")).size(), 4);
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("place: ")).size(), 19);

    const std::vector<PlaceRecord> records = readProject(result.projectFolder());
    ASSERT_EQ(records.size(), 19u);
    const QStringList order = twoByTwoOrder();
    const auto& data = home.site().data();
    const QString host = QString::fromStdString(home.site().origin()).mid(7);
    for (size_t row = 0; row < records.size(); ++row) {
        const PlaceRecord& r = records[row];
        const auto* p = data.place(order.at(int(row)).toStdString());
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->id);
        EXPECT_EQ(r.name, text(p->name));
        EXPECT_EQ(r.category, text(p->category));
        EXPECT_EQ(r.rating, text(p->rating));
        EXPECT_EQ(r.reviewCount, p->reviewCount > 0 ? QString::number(p->reviewCount) : QString());
        EXPECT_EQ(r.address, text(p->address));
        EXPECT_EQ(r.locality, text(p->locality));
        EXPECT_EQ(r.province, text(p->province));
        EXPECT_EQ(r.plusCode, text(p->plusCode));
        EXPECT_EQ(r.phone, text(p->phone));
        EXPECT_EQ(r.website, text(p->website));
        EXPECT_EQ(r.description, text(p->description));
        EXPECT_TRUE(r.claimStatus == QStringLiteral("Sí") || r.claimStatus == QStringLiteral("Yes"))
            << r.claimStatus.toStdString();
        EXPECT_EQ(r.latitude, text(p->lat));
        EXPECT_EQ(r.longitude, text(p->lng));
        EXPECT_EQ(r.placeLink, text(p->shareLinkText()));
        EXPECT_EQ(r.embedCode, text(p->embedText()));
        EXPECT_EQ(r.mainImageUrl,
                  QStringLiteral("http://") + host + QStringLiteral("/images/") + text(p->id) + QStringLiteral(".png"));
        EXPECT_TRUE(r.openingHours.contains(QStringLiteral("9:00"))) << r.openingHours.toStdString();
        for (const auto& review : p->reviews)
            EXPECT_TRUE(r.reviewsText.contains(text(review.text))) << r.reviewsText.toStdString();
        if (p->reviews.empty()) {
            EXPECT_TRUE(r.reviewsText.isEmpty()) << r.reviewsText.toStdString();
        }
        EXPECT_EQ(r.rowNumber, int(row));
        EXPECT_EQ(r.harvestWeekday, QDate::currentDate().dayOfWeek() % 7);
        EXPECT_EQ(r.hash, DuplicateKeys::keyFor(r.name, r.address));
    }

    // Every key once in the key file, written only for rows that are in the workbook.
    const std::optional<QStringList> keyLines = readKeyLines(result.projectFolder());
    ASSERT_TRUE(keyLines);
    EXPECT_EQ(keyLines->size(), 19);

    // The site saw both pages of every search and the duplicates were opened, not stored.
    const auto state = home.site().state();
    EXPECT_EQ(state["placesOpened"].size(), 24u);
}

// The bakeries of the local map site's lifecycle data: every stored place carries the site's
// id from its address and what its header says; closed words in reviews and a description
// do not make a place closed.
TEST(BatchRun, PlacesAreStoredWithTheSiteIdAndTheirStatus)
{
    RunHome home(lifecycleData(), fullOptions(), {QStringLiteral("panaderias")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const std::vector<PlaceRecord> records = readProject(result.projectFolder());
    EXPECT_EQ(records.size(), home.site().data().places().size());
    EXPECT_EQ(identityMismatches(records, home.site().data()), QStringList()) << result.projectFolder().toStdString();
}

// Batch start: the settings still name the last project's second workbook part, but a run
// without --continue loads no project and must start a new one.
TEST(BatchRun, ANewRunAfterAProjectWithSeveralWorkbookPartsStartsANewProject)
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(twoByTwoData(), config, {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    STRProyecto previous;
    previous.xlsParteNumero = 2;
    home.writeSettings(config, previous);
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(readProject(result.projectFolder()).size(), 11u);
}

// Keyword addresses: one typed with blanks, "|" and a lone "%" is opened as an address bar
// would open it; one that no browser can open is a search without results, and the run goes
// on with the next keyword instead of retrying for ever.
TEST(BatchRun, KeywordAddressesAreTakenAsTheAddressBarTakesThem)
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(twoByTwoData(), config, {});
    ASSERT_TRUE(home.ok());
    const QString typed = QString::fromStdString(home.site().typedSearchUrl("es", "Taberna Madrid 1 |%"));
    const QString unusable = QStringLiteral("https://bad host/maps?q=x");
    const QString plain = QString::fromStdString(home.site().typedSearchUrl("es", "Bodega Sevilla 2"));
    ASSERT_TRUE(typed.contains(QLatin1Char(' ')));
    home.writeKeywords({typed, unusable, plain});
    const BatchResult result = home.run(false, 90000);
    ASSERT_FALSE(result.crashed) << result.lines.join('\n').toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    QStringList names;
    for (const auto& record : readProject(result.projectFolder()))
        names << record.name;
    EXPECT_EQ(names, QStringList({QStringLiteral("Taberna Madrid 1"), QStringLiteral("Bodega Sevilla 2")}));
    // Message 27, the keyword, " -> ", message 77 (in the language of the run).
    EXPECT_EQ(home.traceText().count(unusable + QStringLiteral(" -> ")), 1)
        << home.traceText().toStdString();
}
