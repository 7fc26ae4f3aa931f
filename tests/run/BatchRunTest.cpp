// A whole batch run against the local map site: every place of two keywords times two
// provinces lands in the project once, with every column as the site shows it.
#include "RunData.h"

#include "common/DuplicateKeys.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

using namespace phv::runtest;

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

// The site data, the options and the two keywords go into RunHome, and run(false) does the batch.
// The test then compares three results with the site's data: the printed lines, the workbook rows
// that readProject gives back, and the lines of hash.txt.
TEST(BatchRun, TwoKeywordsTimesTwoProvincesGiveEveryPlaceOnceWithEveryColumn)
{
    RunHome home(twoByTwoData(), fullOptions(), {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_FALSE(result.crashed) << result.errors.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    ASSERT_TRUE(result.lines.last().startsWith(QStringLiteral("project: "))) << result.lines.last().toStdString();
    // Two keywords times two provinces make 4 searches. A "place: " line is printed for a stored
    // place, so a place that a later search shows again adds no line and the count equals the 19
    // rows.
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: ")).size(), 4);
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("place: ")).size(), 19);

    const std::vector<PlaceRecord> records = readProject(result.projectFolder());
    ASSERT_EQ(records.size(), 19u);
    const QStringList order = twoByTwoOrder();
    const auto& data = home.site().data();
    const QString host = QString::fromStdString(home.site().origin()).mid(7);
    for (size_t row = 0; row < records.size(); ++row) {
        const PlaceRecord& r = records[row];
        // Row n is compared with entry n of the expected order, so the order of harvesting is
        // checked too, not just the set of places.
        const auto* p = data.place(order.at(int(row)).toStdString());
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->id);
        EXPECT_EQ(r.name, text(p->name));
        EXPECT_EQ(r.category, text(p->category));
        EXPECT_EQ(r.rating, text(p->rating));
        // A count of zero is expected as an empty cell, not as "0".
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
        // Looks for each review's text inside the column, so the layout around the texts stays
        // free to change.
        for (const auto& review : p->reviews)
            EXPECT_TRUE(r.reviewsText.contains(text(review.text))) << r.reviewsText.toStdString();
        if (p->reviews.empty()) {
            EXPECT_TRUE(r.reviewsText.isEmpty()) << r.reviewsText.toStdString();
        }
        EXPECT_EQ(r.rowNumber, int(row));
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday. The remainder turns Sunday into 0
        // and leaves the other days as they are.
        EXPECT_EQ(r.harvestWeekday, QDate::currentDate().dayOfWeek() % 7);
        // The key is worked out again from the stored name and address, so it fails if either
        // column differs from what the key was made of.
        EXPECT_EQ(r.hash, DuplicateKeys::keyFor(r.name, r.address));
    }

    // Every key once in the key file, written only for rows that are in the workbook.
    QFile keys(result.projectFolder() + QStringLiteral("hash.txt"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    // Splitting on runs of CR and LF and dropping empty parts accepts either line ending and
    // ignores the one after the last key.
    const QStringList keyLines =
        QString::fromUtf8(keys.readAll()).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    EXPECT_EQ(keyLines.size(), 19);

    // The site saw both pages of every search and the duplicates were opened, not stored.
    const auto state = home.site().state();
    // 24 openings less 19 stored places leave 5 that were duplicates.
    EXPECT_EQ(state["placesOpened"].size(), 24u);
}
