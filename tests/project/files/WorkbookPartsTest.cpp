// Which parts a project holds, and reading a part back into record lines.

#include "project/files/WorkbookParts.h"
#include "common/PlaceRecord.h"
#include "project/workbook/Workbook.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::project;

// Checks how part files are named and found on disk, and how a workbook part turns into records.
// Each test makes its own temporary folder, so no files pass from one test to the next. The number
// searches run on small filler files, while the loading test builds real XLS and XLSX workbooks
// and compares records, joined lines and progress calls.
TEST(WorkbookParts, NamesAndTheLastPart)
{
    EXPECT_EQ(partFileName(1), QStringLiteral("tmp_0001.xlsx"));
    EXPECT_EQ(partFileName(42), QStringLiteral("tmp_0042.xlsx"));
    // Four digits is a minimum width, not a limit: 42 is padded to 0042, while 12345 keeps its
    // five digits.
    EXPECT_EQ(partFileName(12345), QStringLiteral("tmp_12345.xlsx"));
    EXPECT_EQ(partPath(QStringLiteral("/p/x/"), 3), QStringLiteral("/p/x/tmp_0003.xlsx"));

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto make = [&](int n, int bytes) {
        QFile f(partPath(folder, n));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(bytes, 'x'));
    };
    make(1, 100);
    make(2, 100);
    // Part 3 is left out and part 4 has just 9 bytes, so a search from above has to get past a gap
    // and a stub.
    make(4, 9);
    struct Case
    {
        int start;
        int expected;
    };
    // The results fit a search downwards from start: from 9 it passes the 9-byte part 4 and the
    // missing part 3 and stops at 2. Starting at 0 gives 0, so the fallback to part 1 does not
    // apply there.
    for (const Case& c : {Case{3, 2}, Case{2, 2}, Case{4, 2}, Case{9, 2}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(findLastPartNumber(folder, c.start), c.expected);
    }
    QTemporaryDir empty;
    EXPECT_EQ(findLastPartNumber(empty.path() + QLatin1Char('/'), 3), 1) << "part 1 is chosen even when missing";
}

TEST(WorkbookParts, PartsReadBackAsNormalisedShortenedRecordLines)
{
    QTemporaryDir dir;
    // A part as another program may leave it: numbers in number cells, TAB and CR LF inside
    // cells, blanks around values, escaped entities.
    for (const QString& name : {QStringLiteral("tmp_0001.xlsx"), QStringLiteral("xls_content.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        auto book = phv::workbook::Workbook::create(
            name.startsWith(QLatin1String("xls")) ? phv::workbook::Format::Xls : phv::workbook::Format::Xlsx);
        auto* sheet = book->addSheet(QStringLiteral("sheet1"));
        sheet->writeStr(0, 0, QStringLiteral("[DATOS_INICIO]"));
        sheet->writeStr(1, 0, QStringLiteral("Nombre"));
        // The index in this list is the column: 20 entries fill columns 0 to 19, and columns 20 to
        // 23 are set one by one below.
        const QStringList fields = {QStringLiteral("  Bar\tUno  "),
                                    QStringLiteral("Bar"),
                                    QStringLiteral("4,5"),
                                    QStringLiteral("10"),
                                    QStringLiteral("<reviews>") + QString(50, QLatin1Char('r')) +
                                        QStringLiteral("</reviews>"),
                                    QStringLiteral("lunes\r\n9-14"),
                                    QStringLiteral("a\nb"),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QStringLiteral("Tom &amp; Jerry"),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QStringLiteral("<iframe src=x></iframe>"),
                                    QString()};
        for (int c = 0; c < fields.size(); ++c)
            sheet->writeStr(2, c, fields[c]);
        // Columns 21 to 23 hold 2, 1 and -5, so a shift by one column would show in the weekday,
        // mark and hash checks.
        sheet->setCell(2, 20, {phv::workbook::CellType::Number, QStringLiteral("0")});
        sheet->setCell(2, 21, {phv::workbook::CellType::Number, QStringLiteral("2")});
        sheet->writeStr(2, 22, QStringLiteral("1"));
        sheet->writeStr(2, 23, QStringLiteral("-5"));
        sheet->writeStr(3, 0, QStringLiteral("Second"));
        sheet->setCell(3, 20, {phv::workbook::CellType::Number, QStringLiteral("1")});
        ASSERT_TRUE(book->save(path)) << book->errorMessage().toStdString();

        RecordLines lines;
        std::vector<int> progress;
        QString error;
        ASSERT_TRUE(loadPartIntoRecords(
            path, lines, true, [&](int row) { progress.push_back(row); }, &error))
            << error.toStdString();
        ASSERT_EQ(lines.recordCount(), 2);
        const PlaceRecord& r = lines.records[0];
        EXPECT_EQ(r.name, QStringLiteral("Bar Uno")) << "TAB -> blank, trimmed";
        // LF separates the fields of a record line, so breaks inside a field become a lone CR:
        // from CR LF here, from a bare LF in the description.
        EXPECT_EQ(r.openingHours, QStringLiteral("lunes\r9-14"));
        EXPECT_EQ(r.description, QStringLiteral("a\rb"));
        EXPECT_EQ(r.website, QStringLiteral("Tom & Jerry"));
        // 69 characters go in; the first 30 stay, 9 for the opening tag plus 21 letters, and three
        // dots follow. The embed code is cut harder, after its first 7 characters.
        EXPECT_EQ(r.reviewsText, QStringLiteral("<reviews>") + QString(21, QLatin1Char('r')) + QStringLiteral("..."));
        EXPECT_EQ(r.embedCode, QStringLiteral("<iframe..."));
        EXPECT_EQ(r.harvestWeekday, 2) << "a number cell reads as its text";
        EXPECT_EQ(r.writtenMark, 1);
        EXPECT_EQ(r.hash, -5);
        EXPECT_EQ(lines.records[1].name, QStringLiteral("Second"));
        EXPECT_EQ(lines.records[1].rowNumber, 1);
        // The stored line has to match the shortened record, not the raw cells.
        EXPECT_EQ(lines.lines[0], phv::place::buildRecordLine(r));
        EXPECT_EQ(progress, (std::vector<int>{3}));

        // The export side reads the header row too, untrimmed.
        QStringList raw;
        ASSERT_TRUE(readPartRecordLines(path, 1, false, [&](int, const QString& line) {
            raw << line;
            return true;
        }));
        ASSERT_EQ(raw.size(), 3);
        EXPECT_TRUE(raw[0].startsWith(QStringLiteral("Nombre\n")));
        // With trimming off the outer blanks stay, but the TAB still becomes a blank.
        EXPECT_TRUE(raw[1].startsWith(QStringLiteral("  Bar Uno  \nBar\n")));
    }

    RecordLines untouched;
    untouched.appendRecord(PlaceRecord());
    QString error;
    EXPECT_FALSE(loadPartIntoRecords(dir.filePath(QStringLiteral("missing.xlsx")), untouched, true, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not found")));
    EXPECT_EQ(untouched.recordCount(), 1) << "a failed load leaves the list as it was";
}

TEST(WorkbookParts, NoPartsWithoutAFolderOrAnAnnouncedPart)
{
    // A part under the working folder's name is no project's part.
    QTemporaryDir working;
    ASSERT_TRUE(phv_test::writeAll(working.filePath(partFileName(1)), QByteArray(100, 'x')));
    const QString before = QDir::currentPath();
    // With an empty folder the part path is a bare file name, which resolves against the working
    // folder, so this switch puts a real candidate within reach.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // Results are kept in variables and the working folder is set back before they are checked,
    // because it belongs to the whole process and the temporary folder is removed at the end.
    const int lastWithoutFolder = lastPresentPart(QString(), 3);
    const int goOnWithoutFolder = findLastPartNumber(QString(), 3);
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(lastWithoutFolder, 0);
    EXPECT_EQ(goOnWithoutFolder, 1) << "part 1, which a run makes";

    const QString folder = working.path() + QLatin1Char('/');
    // Part 1 is on disk in these cases. Announcing 3 falls back to 1, while 0 or a negative number
    // gives 0 despite the file.
    const struct
    {
        int announced;
        int last;
    } cases[] = {{1, 1}, {3, 1}, {0, 0}, {-2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(lastPresentPart(folder, c.announced), c.last) << c.announced;
}
