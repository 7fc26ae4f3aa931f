// The workbook layer: round trips of text cells through XLSX and XLS, checked with our own
// readers and with independent ones (openpyxl, xlrd), reading files other producers write,
// and bad input.

#include "WorkbookTestSupport.h"

#include "project/workbook/SheetRowReader.h"
#include "project/workbook/StreamingSheetWriter.h"
#include "project/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::workbook;
using namespace workbooktest;

namespace {

// Writes the shared samples either as a whole through Workbook or row by row through
// StreamingSheetWriter, then reads the file back through Workbook, SheetRowReader and external
// scripts. The write helpers return an empty string on success and the error text otherwise; the
// expect helpers count on row r holding sample r. FormatTest runs its cases once per format, and
// the file extension carries that format to the code that opens a path. The plain tests after it
// cover the choice of format, workbooks made by scripts, and broken files.
QString extension(Format format)
{
    return format == Format::Xls ? QStringLiteral("xls") : QStringLiteral("xlsx");
}

QString show(const QString& text)
{
    QString out;
    for (QChar c : text.left(60)) {
        if (c.unicode() < 0x20 || c.isSurrogate() || c.unicode() >= 0xFFFE)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + (text.size() > 60 ? QStringLiteral("... (%1 chars)").arg(text.size()) : QString());
}

// Googletest builds a new fixture for each test and parameter, so each run has its own folder,
// which is deleted with the fixture.
class FormatTest : public ::testing::TestWithParam<Format>
{
protected:
    QTemporaryDir dir;
    // The parameter picks the extension: in the Xls run the base name "many" becomes many.xls, and
    // functions that go by the file name then choose the matching format.
    QString file(const QString& base) const { return dir.filePath(base + QLatin1Char('.') + extension(GetParam())); }
};

// Row r holds sample r in column 1 and its label in column 0.
QString writeSamplesWithWorkbook(const QString& path)
{
    auto book = Workbook::createForFile(path);
    Sheet* sheet = book->addSheet(QStringLiteral("sheet1"));
    // Without a sheet the error text has to come from the book; a failed cell write below reports
    // through the sheet.
    if (!sheet)
        return book->errorMessage();
    // Passing a format with each cell sends the samples through the styled write path; the
    // streaming helper writes them without one.
    CellFormat* format = book->addFormat();
    format->setWrap(false);
    const auto all = samples();
    for (int r = 0; r < int(all.size()); ++r) {
        if (!sheet->writeStr(r, 0, QString::fromLatin1(all[size_t(r)].label), format) ||
            !sheet->writeStr(r, 1, all[size_t(r)].text, format))
            return sheet->errorMessage();
    }
    return book->save(path) ? QString() : book->errorMessage();
}

QString writeSamplesStreaming(const QString& path)
{
    QString error;
    // When creation fails there is no writer to ask, so the reason comes back through the error
    // argument.
    auto writer = StreamingSheetWriter::create(path, QStringLiteral("sheet1"), &error);
    if (!writer)
        return error;
    const auto all = samples();
    for (int r = 0; r < int(all.size()); ++r) {
        if (!writer->writeRow(r, {QString::fromLatin1(all[size_t(r)].label), all[size_t(r)].text}))
            return writer->errorMessage();
    }
    // The result of finish() counts as much as that of the rows: a file whose rows were accepted
    // can still fail to be completed.
    return writer->finish() ? QString() : writer->errorMessage();
}

void expectSamplesInWorkbook(const QString& path)
{
    // A new Workbook is loaded from disk, so nothing the writing object still holds in memory can
    // make the check pass.
    auto book = Workbook::createForFile(path);
    ASSERT_TRUE(book->load(path)) << book->errorMessage().toStdString();
    Sheet* sheet = book->getSheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name(), QStringLiteral("sheet1"));
    const auto all = samples();
    // lastRow() and lastCol() are counts, one past the last used index: samples in columns 0 and 1
    // give a last column of 2.
    EXPECT_EQ(sheet->lastRow(), int(all.size()));
    EXPECT_EQ(sheet->lastCol(), 2);
    for (int r = 0; r < int(all.size()); ++r) {
        EXPECT_EQ(sheet->cellType(r, 1), CellType::String) << all[size_t(r)].label;
        // The comparison is with the stored form of the sample, not with the text that was handed
        // to the writer.
        EXPECT_EQ(sheet->readStr(r, 1), all[size_t(r)].stored)
            << all[size_t(r)].label << ": " << show(sheet->readStr(r, 1)).toStdString();
    }
    // Column 5 lies beyond the two written columns, so this asks for a cell that was never set.
    EXPECT_TRUE(sheet->readStr(0, 5).isNull()) << "an empty cell reads as no text";
    EXPECT_EQ(sheet->cellType(0, 5), CellType::Empty);
}

void expectSamplesInRowReader(const QString& path)
{
    QString error;
    auto reader = SheetRowReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    const auto all = samples();
    EXPECT_EQ(reader->lastRow(), int(all.size()));
    EXPECT_EQ(reader->lastCol(), 2);
    Row row;
    int count = 0;
    while (reader->next(row)) {
        // These two checks stop the function on a mismatch, because the lines after them use count
        // and the fixed cell positions as indexes.
        ASSERT_EQ(row.index, count);
        ASSERT_EQ(row.cells.size(), 2);
        EXPECT_EQ(row.cells[0], QString::fromLatin1(all[size_t(count)].label));
        EXPECT_EQ(row.cells[1], all[size_t(count)].stored) << all[size_t(count)].label;
        ++count;
    }
    // A reader that stopped early would pass the loop without a failed comparison; the row count
    // and the empty error message rule that out.
    EXPECT_EQ(count, int(all.size()));
    EXPECT_TRUE(reader->errorMessage().isEmpty()) << reader->errorMessage().toStdString();
}

// openpyxl 3.0 strips every "x005F_" from shared strings before anything else, so a literal
// "_x0041_" (stored as "_x005F_x0041_", as Excel does) comes out of it decoded once too often.
void expectSamplesExternally(const QString& path, Format format, bool sharedStrings)
{
    QString error;
    QString sheetName;
    // The cells come back keyed by row and column, both counted from 0, so {r, 1} is the text of
    // sample r.
    const auto cells =
        readExternally(format == Format::Xls ? QStringLiteral("read_xls.py") : QStringLiteral("read_xlsx.py"), path,
                       &error, &sheetName);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(sheetName, QStringLiteral("sheet1"));
    const auto all = samples();
    for (int r = 0; r < int(all.size()); ++r) {
        // The flag limits this exception to XLSX files with shared strings. Calls that pass false,
        // as for the streaming writer, compare these samples too.
        if (format == Format::Xlsx && sharedStrings && all[size_t(r)].text.contains(QLatin1String("_x0")))
            continue;
        auto found = cells.find({r, 1});
        ASSERT_NE(found, cells.end()) << all[size_t(r)].label;
        // The type name is Python's: a text that arrived as a number would fail here even if its
        // digits matched.
        EXPECT_EQ(found->second.type, QStringLiteral("str"));
        EXPECT_EQ(found->second.text, all[size_t(r)].stored)
            << all[size_t(r)].label << ": " << show(found->second.text).toStdString();
    }
}

} // namespace

TEST_P(FormatTest, WorkbookSaveRoundTripsEveryTextExactly)
{
    const QString path = file(QStringLiteral("samples"));
    // Comparing with an empty string instead of testing a flag makes a failure print the error
    // text itself.
    ASSERT_EQ(writeSamplesWithWorkbook(path), QString());
    expectSamplesInWorkbook(path);
    expectSamplesInRowReader(path);
    expectSamplesExternally(path, GetParam(), true);
}

TEST_P(FormatTest, StreamingWriterRoundTripsEveryTextExactly)
{
    const QString path = file(QStringLiteral("streamed"));
    ASSERT_EQ(writeSamplesStreaming(path), QString());
    expectSamplesInWorkbook(path);
    expectSamplesInRowReader(path);
    expectSamplesExternally(path, GetParam(), false);
}

TEST_P(FormatTest, LoadEditSaveKeepsOtherCellsAndReplacesTheEditedOne)
{
    const QString path = file(QStringLiteral("edit"));
    ASSERT_EQ(writeSamplesWithWorkbook(path), QString());
    auto book = Workbook::createForFile(path);
    ASSERT_TRUE(book->load(path));
    Sheet* sheet = book->getSheet(0);
    ASSERT_TRUE(sheet->writeStr(2, 1, QStringLiteral("replaced")));
    // As lastRow() is a count, it is also the index of the first free row. Writing there in column
    // 3 raises the row count by one and the column count from 2 to 4, as checked below.
    ASSERT_TRUE(sheet->writeStr(sheet->lastRow(), 3, QStringLiteral("new row")));
    ASSERT_TRUE(book->save(path)) << book->errorMessage().toStdString();

    auto again = Workbook::createForFile(path);
    ASSERT_TRUE(again->load(path));
    Sheet* reread = again->getSheet(0);
    const auto all = samples();
    EXPECT_EQ(reread->readStr(2, 1), QStringLiteral("replaced"));
    // Row 3 follows the edited row, so a replacement that spilled over or shifted the rows would
    // show here.
    EXPECT_EQ(reread->readStr(3, 1), all[3].stored);
    EXPECT_EQ(reread->readStr(int(all.size()), 3), QStringLiteral("new row"));
    EXPECT_EQ(reread->lastRow(), int(all.size()) + 1);
    EXPECT_EQ(reread->lastCol(), 4);
}

TEST_P(FormatTest, ManyRowsStreamAndReadBackInOrder)
{
    // For XLS about 10 MB: more FAT sectors than the compound file header can list.
    const bool xls = GetParam() == Format::Xls;
    const int rows = xls ? 12000 : 5000;
    const QString padding = repeated(QStringLiteral("ñandú 😀 "), xls ? 400 : 40);
    // Rebuilds the expected text from the row number, so the reading loop can check each row
    // without keeping a copy of what was written.
    auto valueOf = [&](int r) { return QStringLiteral("row %1 ").arg(r) + padding; };
    const QString path = file(QStringLiteral("many"));
    auto writer = StreamingSheetWriter::create(path);
    ASSERT_TRUE(writer);
    for (int r = 0; r < rows; ++r) {
        // The fourth cell is left empty on purpose of the count below: the row reader returns it
        // as an empty text, while the external reader lists no cell for it.
        ASSERT_TRUE(writer->writeRow(
            r, {QString::number(r), valueOf(r), QStringLiteral("Sí"), QString(), QStringLiteral("x%1y").arg(r * 7)}))
            << writer->errorMessage().toStdString();
    }
    ASSERT_TRUE(writer->finish()) << writer->errorMessage().toStdString();
    EXPECT_FALSE(writer->writeRow(rows, {QStringLiteral("late")})) << "a finished writer refuses rows";
    if (xls) {
        // The compound file header lists 109 FAT sectors, each covering 128 sectors of 512 bytes.
        // That makes 7,143,424 bytes; only a larger file needs the further sector lists this test
        // is after.
        EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512);
    }

    QString error;
    auto reader = SheetRowReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->lastRow(), rows);
    EXPECT_EQ(reader->lastCol(), 5);
    Row row;
    int count = 0;
    while (reader->next(row)) {
        // ASSERT ends the test at the first wrong row; with EXPECT one shifted row could print
        // thousands of failures.
        ASSERT_EQ(row.index, count);
        ASSERT_EQ(row.cells[0], QString::number(count));
        ASSERT_EQ(row.cells[1], valueOf(count));
        ASSERT_EQ(row.cells[2], QStringLiteral("Sí"));
        ASSERT_EQ(row.cells[3], QString());
        ASSERT_EQ(row.cells[4], QStringLiteral("x%1y").arg(count * 7));
        ++count;
    }
    EXPECT_EQ(count, rows);
    EXPECT_TRUE(reader->errorMessage().isEmpty());

    const auto cells =
        readExternally(xls ? QStringLiteral("read_xls.py") : QStringLiteral("read_xlsx.py"), path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Four of the five columns hold text, so 12000 rows give 48000 cells for XLS and 5000 rows
    // give 20000 for XLSX.
    EXPECT_EQ(cells.size(), size_t(rows) * 4);
    EXPECT_EQ(cells.at({rows - 1, 1}).text, valueOf(rows - 1));
    // The division comes first: for 12000 rows this is row 6000 and the text x42000y.
    EXPECT_EQ(cells.at({rows / 2, 4}).text, QStringLiteral("x%1y").arg(rows / 2 * 7));
}

TEST_P(FormatTest, LimitsAreRefusedWithATextNotACorruptFile)
{
    auto book = Workbook::create(GetParam());
    Sheet* sheet = book->addSheet(QStringLiteral("sheet1"));
    ASSERT_TRUE(sheet);
    // One character over the limit is refused outright, with a message, rather than shortened
    // silently.
    EXPECT_FALSE(sheet->writeStr(0, 0, QString(MaxCellTextLength + 1, QLatin1Char('a'))));
    EXPECT_TRUE(sheet->errorMessage().contains(QStringLiteral("longer")));
    const int maxRows = GetParam() == Format::Xls ? XlsMaxRows : XlsxMaxRows;
    // Row indexes run from 0 to maxRows - 1, so maxRows itself is the first one refused and the
    // write at maxRows - 1 has to work.
    EXPECT_FALSE(sheet->writeStr(maxRows, 0, QStringLiteral("x")));
    EXPECT_FALSE(sheet->writeStr(-1, 0, QStringLiteral("x")));
    EXPECT_TRUE(sheet->writeStr(maxRows - 1, 0, QStringLiteral("last row")));
    // The book already has "sheet1", so names are compared without regard to case.
    EXPECT_EQ(book->addSheet(QStringLiteral("SHEET1")), nullptr) << "duplicate names are refused";
    // Excel allows 31 characters in a sheet name; 32 is the shortest name that is too long.
    EXPECT_EQ(book->addSheet(QString(32, QLatin1Char('n'))), nullptr);
    EXPECT_EQ(book->getSheet(5), nullptr);

    const QString path = file(QStringLiteral("limits"));
    // The refused calls above must leave the book usable: it still saves, and the last allowed row
    // comes back after loading.
    ASSERT_TRUE(book->save(path)) << book->errorMessage().toStdString();
    auto again = Workbook::createForFile(path);
    ASSERT_TRUE(again->load(path));
    EXPECT_EQ(again->getSheet(0)->readStr(maxRows - 1, 0), QStringLiteral("last row"));

    auto writer = StreamingSheetWriter::create(GetParam(), file(QStringLiteral("stream-limits")));
    ASSERT_TRUE(writer);
    // Rows may start late and leave gaps: 3 is accepted as the first row. From then on a lower
    // index such as 2 is refused.
    EXPECT_TRUE(writer->writeRow(3, {QStringLiteral("a")}));
    EXPECT_FALSE(writer->writeRow(2, {QStringLiteral("back")})) << "rows must ascend";
    EXPECT_FALSE(writer->writeRow(4, {QStringLiteral("ok"), QString(MaxCellTextLength + 1, QLatin1Char('b'))}));
    EXPECT_FALSE(writer->writeRow(maxRows, {QStringLiteral("beyond")}));
    ASSERT_TRUE(writer->finish());
    auto reader = SheetRowReader::open(file(QStringLiteral("stream-limits")));
    ASSERT_TRUE(reader);
    // The count of 5 means that row 4 is in the file although writeRow returned false for it,
    // while the refused row at maxRows is not.
    EXPECT_EQ(reader->lastRow(), 5);
}

TEST_P(FormatTest, SaveThatFailsLeavesTheOldFileAndNoLeftovers)
{
    const QString path = file(QStringLiteral("kept"));
    ASSERT_EQ(writeSamplesWithWorkbook(path), QString());
    // The file is read inside a lambda so that it is closed again before the failing saves run.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // A folder cannot be replaced by a file: the save fails after the data was built.
    const QString folderTarget = dir.filePath(QStringLiteral("folder.") + extension(GetParam()));
    // The inner folder keeps the target from being empty, so it cannot simply be removed or
    // renamed over.
    ASSERT_TRUE(QDir().mkpath(folderTarget + QStringLiteral("/inner")));
    auto book = Workbook::create(GetParam());
    book->addSheet(QStringLiteral("sheet1"))->writeStr(0, 0, QStringLiteral("x"));
    EXPECT_FALSE(book->save(folderTarget));
    EXPECT_FALSE(book->errorMessage().isEmpty());
    // The second way to fail: the parent folder does not exist, and save() is expected to report
    // that instead of creating it.
    EXPECT_FALSE(book->save(dir.filePath(QStringLiteral("missing-folder/a.") + extension(GetParam()))));
    EXPECT_FALSE(book->errorMessage().isEmpty());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Hidden entries are listed too, so a temporary file whose name starts with a dot is also
    // found.
    const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        EXPECT_FALSE(name.endsWith(QStringLiteral(".part"))) << name.toStdString();
}

// The naming function ends the test names in /Xlsx or /Xls instead of /0 or /1, which makes a
// failing format visible and easy to filter.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::Values(Format::Xlsx, Format::Xls),
                         [](const auto& info) { return info.param == Format::Xls ? "Xls" : "Xlsx"; });

TEST(WorkbookFormat, ExtensionDecidesTheFormat)
{
    EXPECT_EQ(formatForFileName(QStringLiteral("/p/tmp_0001.xlsx")), Format::Xlsx);
    EXPECT_EQ(formatForFileName(QStringLiteral("/p/OUT.XLS")), Format::Xls);
    EXPECT_EQ(formatForFileName(QStringLiteral("/p/out.xls")), Format::Xls);
    // XLSX is the fallback: a name without an extension, or with one such as .xlsm, gets it, and
    // just .xls in either case selects XLS.
    EXPECT_EQ(formatForFileName(QStringLiteral("/p/out")), Format::Xlsx);
    EXPECT_EQ(formatForFileName(QStringLiteral("/p/out.xlsm")), Format::Xlsx);
}

TEST(WorkbookReading, FileWrittenByOpenpyxlReadsTextNumbersAndBooleans)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    QString error;
    runScript(QStringLiteral("write_xlsx.py"), {path}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    auto book = Workbook::createForFile(path);
    ASSERT_TRUE(book->load(path)) << book->errorMessage().toStdString();
    Sheet* sheet = book->getSheet(0);
    EXPECT_EQ(sheet->name(), QStringLiteral("Data"));
    EXPECT_EQ(sheet->readStr(0, 0), QStringLiteral("text one"));
    EXPECT_EQ(sheet->cellType(0, 1), CellType::Number);
    EXPECT_TRUE(sheet->readStr(0, 1).isNull()) << "a number is not a text cell";
    // readText() turns a number cell into its text, where readStr() above gives a null string for
    // the same cell.
    EXPECT_EQ(sheet->readText(0, 1), QStringLiteral("42"));
    EXPECT_EQ(sheet->readText(0, 2), QStringLiteral("2.5"));
    EXPECT_EQ(sheet->cellType(0, 3), CellType::Boolean);
    EXPECT_EQ(sheet->readStr(2, 0), QStringLiteral("line\nbreak"));
    EXPECT_EQ(sheet->lastRow(), 3);
    EXPECT_EQ(sheet->lastCol(), 5);

    auto reader = SheetRowReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    Row row;
    ASSERT_TRUE(reader->next(row));
    // Rows are filled up to the sheet's last column, so this one has five entries although its
    // fifth cell is empty. The boolean arrives as TRUE.
    EXPECT_EQ(row.cells, (QStringList{"text one", "42", "2.5", "TRUE", ""}));
    // types() runs parallel to the cells of the row just read, which is how a caller can tell the
    // number 42 from the text "42".
    EXPECT_EQ(reader->types()[1], CellType::Number);
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.index, 1);
    EXPECT_EQ(row.cells, (QStringList{"", "", "", "", ""})) << "a row without cells comes back empty";
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.cells, (QStringList{"line\nbreak", "", "", "", "last column"}));
    EXPECT_FALSE(reader->next(row));
}

TEST(WorkbookReading, InlineStringsRichRunsAndCellsWithoutReferences)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("variants.xlsx"));
    QString error;
    runScript(QStringLiteral("make_xlsx_variants.py"), {path}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    auto reader = SheetRowReader::open(path, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->lastRow(), 4) << "the dimension element is not trusted";
    EXPECT_EQ(reader->lastCol(), 4) << "a styled cell without value holds nothing";
    std::vector<QStringList> rows;
    Row row;
    while (reader->next(row))
        rows.push_back(row.cells);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"plain & simple", "bold and plain", "", "inline"}));
    EXPECT_EQ(rows[1], (QStringList{"12", "0.5", "TRUE", "formula text"}));
    EXPECT_EQ(rows[2], (QStringList{"", "", "", ""}));
    // Escapes are decoded once: CR and LF become real characters, while the escaped literal stays
    // as the text _x0041_. The two runs of the rich text are joined without a gap.
    EXPECT_EQ(rows[3], (QStringList{"", "cr\rlf\nesc_x0041_", "run1run2", ""}));

    auto book = Workbook::createForFile(path);
    ASSERT_TRUE(book->load(path)) << book->errorMessage().toStdString();
    EXPECT_EQ(book->getSheet(0)->name(), QStringLiteral("Hoja"));
    EXPECT_EQ(book->getSheet(0)->cellType(1, 0), CellType::Number);
    EXPECT_EQ(book->getSheet(0)->cellType(3, 2), CellType::String);
}

TEST(WorkbookReading, BadInputGivesAClearErrorNeverACrash)
{
    QTemporaryDir dir;
    // Returns the path so that a file can be made right inside the case table. The file is closed,
    // and so flushed, when the lambda ends.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return dir.filePath(name);
    };
    // A real workbook of each type, cut in half.
    const QString goodXlsx = dir.filePath(QStringLiteral("good.xlsx"));
    const QString goodXls = dir.filePath(QStringLiteral("good.xls"));
    ASSERT_EQ(writeSamplesWithWorkbook(goodXlsx), QString());
    ASSERT_EQ(writeSamplesWithWorkbook(goodXls), QString());
    // A zip archive keeps its directory at the end, so the first half of an XLSX file has lost the
    // list of its entries.
    auto halfOf = [&](const QString& path, const QString& name) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        return write(name, all.left(all.size() / 2));
    };
    // A zip archive that holds no workbook.
    QString error;
    const QString notBook = dir.filePath(QStringLiteral("plain.xlsx"));
    {
        QProcess zip;
        zip.setProgram(QStringLiteral("/usr/bin/python3"));
        zip.setArguments({QStringLiteral("-c"),
                          QStringLiteral("import zipfile,sys; zipfile.ZipFile(sys.argv[1],'w').writestr('a.txt','hi')"),
                          notBook});
        zip.start();
        // The archive has to be complete before the case table below is run, hence the wait of up
        // to 30 seconds.
        ASSERT_TRUE(zip.waitForFinished(30000));
    }

    struct Case
    {
        const char* label;
        QString path;
        // A piece of text the error must contain. The empty string is contained in any text, so
        // those cases ask just for some message.
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"missing", dir.filePath(QStringLiteral("nothing.xlsx")), "not found"},
        {"text file", write(QStringLiteral("text.xlsx"), "name;city\nBar;Madrid\n"), "not"},
        {"empty", write(QStringLiteral("empty.xlsx"), QByteArray()), "empty"},
        {"truncated xlsx", halfOf(goodXlsx, QStringLiteral("half.xlsx")), ""},
        {"truncated xls", halfOf(goodXls, QStringLiteral("half.xls")), ""},
        {"zip without workbook", notBook, "not an XLSX workbook"},
        {"fake compound file",
         write(QStringLiteral("fake.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x07')),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto reader = SheetRowReader::open(c.path, &error);
        EXPECT_FALSE(reader);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
        // Each bad file is loaded as both formats, whatever its extension, so a file of the wrong
        // kind has to be refused as well.
        for (Format format : {Format::Xlsx, Format::Xls}) {
            auto book = Workbook::create(format);
            EXPECT_FALSE(book->load(c.path));
            EXPECT_FALSE(book->errorMessage().isEmpty());
            // After a failed load the book holds no sheets, so a half-read file leaves nothing
            // behind that could be taken for data.
            EXPECT_EQ(book->sheetCount(), 0);
        }
    }
}
