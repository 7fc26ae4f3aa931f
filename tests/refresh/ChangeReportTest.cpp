#include "refresh/ChangeReport.h"
#include "refresh/ChangesFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::refresh;

namespace {

PlaceRecord place(const QString& id, const QString& name, const QString& address, const QString& phone = "600 111 222")
{
    PlaceRecord record;
    record.placeId = id;
    record.name = name;
    record.address = address;
    record.phone = phone;
    record.website = "https://" + name.toLower().remove(' ') + ".example";
    record.category = "Bakery";
    record.rating = "4.5";
    record.reviewCount = "120";
    record.openingHours = "9-14";
    return record;
}

const PlaceChange& entry(const std::vector<PlaceChange>& report, const QString& name)
{
    for (const PlaceChange& change : report)
        if (change.name == name)
            return change;
    ADD_FAILURE() << "no entry for " << name.toStdString();
    static const PlaceChange none;
    return none;
}

QStringList fieldsOf(const std::vector<FieldChange>& changes)
{
    QStringList fields;
    for (const FieldChange& change : changes)
        fields << change.field + '=' + change.oldValue + '>' + change.newValue;
    return fields;
}

} // namespace

// Every status from one pair of states, matched on the place id.
TEST(ChangeReport, GivesEachPlaceItsStatus)
{
    std::vector<PlaceRecord> previous = {
        place("0x1:0xa", "Kept", "Calle 1"),          place("0x2:0xb", "Phone", "Calle 2"),
        place("0x3:0xc", "Closing", "Calle 3"),       place("0x4:0xd", "Gone", "Calle 4"),
        place("0x5:0xe", "Old Name", "Calle 5"),      place("0x6:0xf", "Rated", "Calle 6"),
        place("0x8:0x11", "Still Closed", "Calle 8"), place("0x9:0x12", "Reopened", "Calle 9"),
    };
    previous[6].businessStatus = "temporarily_closed";
    previous[7].businessStatus = "temporarily_closed";
    std::vector<PlaceRecord> refreshed = {previous[0], previous[1], previous[2],
                                          previous[4], previous[5], place("0x7:0x10", "Brand New", "Calle 7"),
                                          previous[6], previous[7]};
    refreshed[0].businessStatus = "open"; // read where the project had nothing: no change
    refreshed[7].businessStatus = "open";
    refreshed[1].phone = "600 999 000";
    refreshed[2].businessStatus = "permanently_closed";
    refreshed[3].name = "New Name"; // renamed and moved, the same id
    refreshed[3].address = "Plaza 9";
    refreshed[4].rating = "4.7";
    refreshed[4].reviewCount = "131";

    const auto report = compareStates(previous, refreshed);
    ASSERT_EQ(report.size(), 9u);
    const struct
    {
        const char* name;
        Status status;
        QStringList changes;
        QStringList ratingChanges;
    } cases[] = {
        {"Kept", Status::Unchanged, {}, {}},
        {"Phone", Status::Changed, {"phone=600 111 222>600 999 000"}, {}},
        {"Closing", Status::Closed, {"businessStatus=>permanently_closed"}, {}},
        {"New Name", Status::Changed, {"name=Old Name>New Name", "address=Calle 5>Plaza 9"}, {}},
        {"Rated", Status::Unchanged, {}, {"rating=4.5>4.7", "reviewCount=120>131"}},
        {"Brand New", Status::New, {}, {}},
        {"Still Closed", Status::Closed, {}, {}},
        {"Reopened", Status::Changed, {"businessStatus=temporarily_closed>open"}, {}},
        {"Gone", Status::NotSeen, {}, {}},
    };
    for (const auto& expected : cases) {
        const PlaceChange& got = entry(report, expected.name);
        EXPECT_EQ(got.status, expected.status) << expected.name;
        EXPECT_EQ(fieldsOf(got.changes), expected.changes) << expected.name;
        EXPECT_EQ(fieldsOf(got.ratingChanges), expected.ratingChanges) << expected.name;
    }
    EXPECT_EQ(report.back().name, "Gone"); // the places not seen come last
    EXPECT_EQ(countsLine(report), "changes: new 1, changed 3, unchanged 2, closed 2, not_seen 1");
}

// A project stored before ids were read: the duplicate key (name + address) matches, so a
// renamed place without an id is not-seen + new, while an unchanged one stays unchanged.
TEST(ChangeReport, PlacesWithoutIdMatchOnTheirDuplicateKey)
{
    const std::vector<PlaceRecord> previous = {place("", "Same", "Calle 1"), place("", "Before", "Calle 2"),
                                               place("", "Phone", "Calle 3")};
    std::vector<PlaceRecord> refreshed = {place("0x1:0xa", "Same", "Calle 1"), place("0x2:0xb", "After", "Calle 2"),
                                          place("0x3:0xc", "Phone", "Calle 3", "611")};
    const auto report = compareStates(previous, refreshed);
    EXPECT_EQ(entry(report, "Same").status, Status::Unchanged);
    EXPECT_EQ(entry(report, "Same").placeId, "0x1:0xa");
    EXPECT_EQ(entry(report, "Phone").status, Status::Changed);
    EXPECT_EQ(entry(report, "After").status, Status::New);
    EXPECT_EQ(entry(report, "Before").status, Status::NotSeen);

    // The same with ids on neither side.
    for (PlaceRecord& record : refreshed)
        record.placeId.clear();
    const auto withoutIds = compareStates(previous, refreshed);
    EXPECT_EQ(countsLine(withoutIds), "changes: new 1, changed 1, unchanged 1, closed 0, not_seen 1");
}

// Two places of one name and address but different ids are two places, not one.
TEST(ChangeReport, IdsKeepPlacesOfOneNameApart)
{
    const std::vector<PlaceRecord> previous = {place("0x1:0xa", "Twin", "Calle 1")};
    const std::vector<PlaceRecord> refreshed = {place("0x2:0xb", "Twin", "Calle 1")};
    EXPECT_EQ(countsLine(compareStates(previous, refreshed)),
              "changes: new 1, changed 0, unchanged 0, closed 0, not_seen 1");
}

TEST(ChangesFile, WritesOneObjectPerPlaceAndReadsItBack)
{
    std::vector<PlaceRecord> previous = {place("0x1:0xa", "Caf\u00e9 \"Sol\"", "Calle 1\rBajo"),
                                         place("0x2:0xb", "Gone", "Calle 2")};
    std::vector<PlaceRecord> refreshed = {previous[0]};
    refreshed[0].website = "https://sol.example/new";
    refreshed[0].rating = "4.6";
    const auto report = compareStates(previous, refreshed);

    const QByteArray text = reportText(report);
    const QList<QByteArray> lines = text.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(),
              "{\"status\":\"changed\",\"placeId\":\"0x1:0xa\",\"name\":\"Caf\u00e9 \\\"Sol\\\"\",\"address\":"
              "\"Calle 1\\rBajo\",\"changes\":{\"website\":[\"https://caf\u00e9\\\"sol\\\".example\","
              "\"https://sol.example/new\"]},\"ratingChanges\":{\"rating\":[\"4.5\",\"4.6\"]}}");
    EXPECT_EQ(lines[1].toStdString(),
              "{\"status\":\"not_seen\",\"placeId\":\"0x2:0xb\",\"name\":\"Gone\",\"address\":\"Calle 2\"}");

    QTemporaryDir folder;
    const QString path = folder.filePath(changesFileName());
    ASSERT_TRUE(writeReport(path, report));
    std::vector<PlaceChange> back;
    QString error;
    ASSERT_TRUE(readReport(path, &back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, report[0].name);
    EXPECT_EQ(back[0].address, report[0].address);
    EXPECT_EQ(fieldsOf(back[0].changes), fieldsOf(report[0].changes));
    EXPECT_EQ(fieldsOf(back[0].ratingChanges), fieldsOf(report[0].ratingChanges));
    EXPECT_EQ(back[1].status, Status::NotSeen);
}

TEST(ChangesFile, RefusesWhatIsNotAReport)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"status\":\"new\"}\nnot json\n", "line 2 is not a change of the report"},
        {"{\"status\":\"moved\"}\n", "line 1 is not a change of the report"},
        {"{\"status\":\"changed\",\"changes\":{\"phone\":[\"1\"]}}\n", "line 1 is not a change of the report"},
        {"[1,2]\n", "line 1 is not a change of the report"},
    };
    for (const auto& bad : cases) {
        std::vector<PlaceChange> report = {PlaceChange()};
        QString error;
        EXPECT_FALSE(parseReport(bad.text, &report, &error)) << bad.text;
        EXPECT_EQ(error.toStdString(), bad.error) << bad.text;
        EXPECT_EQ(report.size(), 1u) << "a failed reading leaves the report as it was";
    }
    std::vector<PlaceChange> empty;
    EXPECT_TRUE(parseReport("\n\n", &empty));
    EXPECT_TRUE(empty.empty());
}
