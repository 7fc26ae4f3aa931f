// The order a place goes into a project (row, then key, then position): each step finds the
// one before on disk, and a failed step stops the ones after it.

#include "ProjectFixture.h"
#include "common/ProgramEnvironment.h"

#include "project/files/RowStore.h"

using namespace phv;
using namespace phv::project;

namespace {

class RowStoreTest : public ::testing::Test
{
protected:
    test::ProgramHome home;
    AppContext context;
    test::DialogLog boxes{*context.dialogs};
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    QString part;

    void SetUp() override
    {
        test::prepareContext(context);
        part = partPath(home.path() + QStringLiteral("proyecto/"), 1);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(part).path()));
        ASSERT_TRUE(writer.create(part, place::headerTexts(context.language)));
    }

    int rowsOnDisk() const
    {
        int rows = 0;
        EXPECT_TRUE(readPartRecordLines(part, FirstRecordRow, false, [&rows](int, const QString&) {
            ++rows;
            return true;
        }));
        return rows;
    }
};

} // namespace

TEST_F(RowStoreTest, KeysFindTheRowsSavedAndThePositionFindsTheKeys)
{
    QStringList steps;
    const AfterRows after{[&] {
                              steps << QStringLiteral("keys, rows on disk: %1").arg(rowsOnDisk());
                              return true;
                          },
                          [&] {
                              steps << QStringLiteral("position");
                              return true;
                          }};

    // One place: saved with the book left open for the next.
    EXPECT_EQ(storeRow(writer, test::sampleRecord(0, 0), after), StoreStep::Done);
    EXPECT_TRUE(writer.isOpen());
    // A batch: saved once by closing the book.
    const QVector<PlaceRecord> batch{test::sampleRecord(1, 1), test::sampleRecord(2, 2), test::sampleRecord(3, 3)};
    EXPECT_EQ(storeRows(writer, batch, after), StoreStep::Done);
    EXPECT_FALSE(writer.isOpen());

    EXPECT_EQ(steps, (QStringList{QStringLiteral("keys, rows on disk: 1"), QStringLiteral("position"),
                                  QStringLiteral("keys, rows on disk: 4"), QStringLiteral("position")}));
    QStringList names;
    readPartRecordLines(part, FirstRecordRow, false, [&names](int, const QString& line) {
        names << place::recordFromLine(line).name;
        return true;
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bar número 0"), QStringLiteral("Bar número 1"),
                                  QStringLiteral("Bar número 2"), QStringLiteral("Bar número 3")}));
}

TEST_F(RowStoreTest, AFailedStepStopsTheStepsAfterIt)
{
    const struct
    {
        const char* name;
        bool keysSucceed;
        bool positionSucceeds;
        StoreStep expected;
        int positionCalls;
    } cases[] = {
        {"all succeed", true, true, StoreStep::Done, 1},
        {"keys fail", false, true, StoreStep::WriteKeys, 0},
        {"position fails", true, false, StoreStep::MovePosition, 1},
    };
    for (const auto& c : cases) {
        int keyCalls = 0;
        int positionCalls = 0;
        const AfterRows after{[&] { return ++keyCalls, c.keysSucceed; },
                              [&] { return ++positionCalls, c.positionSucceeds; }};
        ASSERT_TRUE(writer.isOpen() || writer.append(part)) << c.name;
        EXPECT_EQ(storeRow(writer, test::sampleRecord(0, 0), after), c.expected) << c.name;
        EXPECT_EQ(keyCalls, 1) << c.name;
        EXPECT_EQ(positionCalls, c.positionCalls) << c.name;
    }

    // No book to write into: neither keys nor position.
    int calls = 0;
    const AfterRows counting{[&] { return ++calls, true; }, [&] { return ++calls, true; }};
    TemporaryWorkbook closed{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    EXPECT_EQ(storeRow(closed, test::sampleRecord(0, 0), counting), StoreStep::WriteRow);
    EXPECT_EQ(storeRows(closed, {test::sampleRecord(0, 0)}, counting), StoreStep::WriteRow);

    // The rows are in the book but the part cannot be saved: nothing follows either.
    ASSERT_TRUE(writer.isOpen() || writer.append(part));
    ASSERT_TRUE(QDir(QFileInfo(part).path()).removeRecursively());
    EXPECT_EQ(storeRows(writer, {test::sampleRecord(9, 9)}, counting), StoreStep::SaveRows);
    EXPECT_EQ(calls, 0);
}
