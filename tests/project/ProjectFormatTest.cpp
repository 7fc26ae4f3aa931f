// The project format has one owner: a part the run's writer makes is what the export tool
// reads, a project the export tool's generator makes is what project/ opens, and a part too
// small to hold anything counts as missing for all of them.

#include "ProjectFixture.h"
#include "common/ProgramEnvironment.h"

#include "project/files/ProjectFormat.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"
#include "export_tool/testkit/ProjectGenerator.h"

using namespace phv;

// Writes one part with the run's writer and reads it back with the export tool's reader, so a
// change of layout on one side alone fails here.
TEST(ProjectFormatTest, TheRunsPartIsWhatTheExportToolReads)
{
    test::ProgramHome home;
    AppContext context;
    test::prepareContext(context);
    const QString folder = home.path() + QStringLiteral("proyecto/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString part = projectformat::partPath(folder, 1);
    project::TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    const QStringList headers = place::headerTexts(context.language);
    ASSERT_TRUE(writer.create(part, headers));
    ASSERT_TRUE(writer.write(test::sampleRecord(0, 7)));
    ASSERT_TRUE(writer.close());

    EXPECT_EQ(projectformat::partPath(folder, 1), part);
    // The search starts at part 5 and goes down; parts 5 to 2 do not exist, so it ends at 1.
    EXPECT_EQ(project::lastPresentPart(folder, 5), 1);
    ExportLog log;
    QString error;
    auto reader = PartReader::open(part, log, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    QVector<QStringList> rows;
    int index = 0;
    QStringList cells;
    while (reader->next(index, cells, nullptr))
        rows << cells;
    // Row numbers start at 0 and there is a single record, so the first record row is also the
    // last row.
    ASSERT_EQ(rows.size(), projectformat::FirstRecordRow + 1);
    EXPECT_EQ(rows[projectformat::MarkerRow].value(0), projectformat::startMarker());
    // Compares as many cells as there are headers; cells after them would not matter.
    EXPECT_EQ(rows[projectformat::HeaderRow].mid(0, headers.size()), headers);
    EXPECT_EQ(rows[projectformat::FirstRecordRow].value(0), QStringLiteral("Bar número 7"));
}

TEST(ProjectFormatTest, TheGeneratorsProjectIsWhatProjectOpens)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/generado");
    QString error;
    // Five records in parts of two give three parts holding records 0-1, 2-3 and 4. Part 2
    // therefore begins with "Cafe Number 2".
    ASSERT_TRUE(exporttest::generateProject(folder, 5, 2, exporttest::RecordShape(), &error)) << error.toStdString();

    for (int part = 1; part <= 3; ++part)
        EXPECT_TRUE(projectformat::partIsPresent(projectformat::partPath(folder, part))) << part;
    // The search starts above the real number of parts and must skip the missing ones down to 3.
    EXPECT_EQ(project::findLastPartNumber(folder, 9), 3);
    RecordLines lines;
    ASSERT_TRUE(project::loadPartIntoRecords(projectformat::partPath(folder, 2), lines, true, {}, &error))
        << error.toStdString();
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.records[0].name, QStringLiteral("Cafe Number 2"));
    EXPECT_EQ(lines.records[1].name, QStringLiteral("Cafe Number 3"));
}

TEST(ProjectFormatTest, APartTooSmallToHoldAnythingCountsAsMissing)
{
    QTemporaryDir root;
    const QString folder = root.path() + QLatin1Char('/');
    // The limit lies between 9 and 10 bytes. The content is just the letter x, so presence is
    // decided by size and kind of entry, not by whether the part is a readable workbook.
    const struct
    {
        int part;
        int bytes; // -1: no file, -2: a folder under the part's name
        bool present;
    } cases[] = {{1, 9, false}, {2, 10, true}, {3, -1, false}, {4, -2, false}};
    for (const auto& c : cases) {
        const QString path = projectformat::partPath(folder, c.part);
        if (c.bytes >= 0) {
            ASSERT_TRUE(phv_test::writeAll(path, QByteArray(c.bytes, 'x')));
        } else if (c.bytes == -2) {
            // A folder can carry a part's name, and must not be taken for a part.
            ASSERT_TRUE(QDir().mkpath(path));
        }
        EXPECT_EQ(projectformat::partIsPresent(path), c.present) << c.part;
    }
    // Counting down from part 4, the last present part is 2.
    EXPECT_EQ(project::findLastPartNumber(folder, 4), 2);
}
