// How a run's keywords and localities become the ordered job list.

#include "queue/JobList.h"

#include <gtest/gtest.h>

using namespace phv::queue;

namespace {

const QString kAlone = QStringLiteral("-ListaVacia-");

LocalityEntry entry(const char* locality, const char* province)
{
    LocalityEntry e;
    e.locality = locality;
    e.province = province;
    e.region = "Madrid";
    e.country = "Spain";
    e.population = 3300000;
    return e;
}

// "keyword index:keyword line@locality index:locality name or province".
QStringList describe(const QVector<JobSpec>& jobs)
{
    QStringList out;
    for (const JobSpec& job : jobs) {
        LocalityEntry e;
        EXPECT_TRUE(localityEntryFromText(job.locality, &e)) << job.locality.toStdString();
        out << QStringLiteral("%1:%2@%3:%4")
                   .arg(job.keywordIndex)
                   .arg(job.keywordLine)
                   .arg(job.localityIndex)
                   .arg(e.locality.isEmpty() ? e.province : e.locality);
    }
    return out;
}

TEST(JobList, KeywordsTimesLocalitiesInTheRunsOrder)
{
    const QVector<LocalityEntry> localities = {entry("Getafe", "Madrid"), entry("Leganés", "Madrid")};
    struct Case
    {
        const char* name;
        QString keywords;
        QVector<LocalityEntry> localities;
        QStringList expected;
    };
    const Case cases[] = {
        {"loop off: each keyword alone", "pizza\r\nsushi", {}, {"0:pizza@0:-ListaVacia-", "1:sushi@0:-ListaVacia-"}},
        {"loop on: keyword, then locality",
         "pizza\nsushi",
         localities,
         {"0:pizza@0:Getafe", "0:pizza@1:Leganés", "1:sushi@0:Getafe", "1:sushi@1:Leganés"}},
        {"blank lines make no job; lines are counted in the trimmed box, as the run counts them",
         "\n  \npizza\n\n  sushi  \nramen\n",
         localities.mid(0, 1),
         {"0:pizza@0:Getafe", "2:  sushi  @0:Getafe", "3:ramen@0:Getafe"}},
        {"an address keyword is opened once",
         "HTTPS://maps.example/place/1\nbar e restaurante",
         localities,
         {"0:HTTPS://maps.example/place/1@0:Getafe", "1:bar e restaurante@0:Getafe", "1:bar e restaurante@1:Leganés"}},
        {"no keywords, no jobs", "  \n ", localities, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(buildJobList(c.keywords, c.localities, kAlone)).join(" | ").toStdString(),
                  c.expected.join(" | ").toStdString())
            << c.name;
}

TEST(JobList, LocalityEntryTextKeepsEveryField)
{
    LocalityEntry original = entry("Alcalá de Henares / Complutum", "Madrid \"centro\"");
    original.country = "España\tES";
    LocalityEntry back;
    ASSERT_TRUE(localityEntryFromText(localityEntryText(original), &back));
    EXPECT_EQ(back.locality, original.locality);
    EXPECT_EQ(back.province, original.province);
    EXPECT_EQ(back.region, original.region);
    EXPECT_EQ(back.country, original.country);
    EXPECT_EQ(back.population, original.population);
    EXPECT_FALSE(localityEntryFromText("Getafe|Madrid", &back));
    EXPECT_FALSE(localityEntryFromText("[1,2]", &back));
}

// A located entry keeps its coordinates (a worker makes its area of them); the same entry stored
// by a queue made before they were kept is still this run's job, another entry is not.
TEST(JobList, AnEntryKeepsItsCoordinatesAndMatchesItsOlderForm)
{
    LocalityEntry located = entry("Getafe", "Madrid");
    located.located = true;
    located.latitude = 40.305;
    located.longitude = -3.732;
    LocalityEntry back;
    ASSERT_TRUE(localityEntryFromText(localityEntryText(located), &back));
    EXPECT_TRUE(back.located);
    EXPECT_DOUBLE_EQ(back.latitude, 40.305);
    EXPECT_DOUBLE_EQ(back.longitude, -3.732);
    ASSERT_TRUE(localityEntryFromText(localityEntryText(entry("Getafe", "Madrid")), &back));
    EXPECT_FALSE(back.located);

    const JobSpec given{0, "pizza", 0, localityEntryText(located)};
    const JobSpec older{0, "pizza", 0, localityEntryText(entry("Getafe", "Madrid"))};
    LocalityEntry elsewhere = located;
    elsewhere.latitude = 41.0;
    JobSpec moved = given;
    moved.locality = localityEntryText(elsewhere);
    JobSpec otherTown = older;
    otherTown.locality = localityEntryText(entry("Leganés", "Madrid"));
    JobSpec overViews = older;
    overViews.view = "{\"area\":\"1,2,3\"}";
    EXPECT_TRUE(sameJob(given, given));
    EXPECT_TRUE(sameJob(older, given)) << "stored without coordinates";
    EXPECT_FALSE(sameJob(moved, given)) << "stored with other coordinates";
    EXPECT_FALSE(sameJob(otherTown, given));
    EXPECT_FALSE(sameJob(overViews, older));
}

} // namespace

namespace {

TEST(JobTitle, NamesTheSearchAsTheUserChoseIt)
{
    const QVector<JobSpec> looped = buildJobList("pizza", {entry("Getafe", "Madrid"), entry("", "Toledo")}, kAlone);
    ASSERT_EQ(looped.size(), 2);
    EXPECT_EQ(jobTitle(looped[0], kAlone), "pizza -> Getafe");
    EXPECT_EQ(jobTitle(looped[1], kAlone), "pizza -> Toledo") << "a province searched as a whole";
    const QVector<JobSpec> alone = buildJobList("pizza", {}, kAlone);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(jobTitle(alone[0], kAlone), "pizza") << "loop off: the keyword alone";
}

} // namespace
