// Files we write open in a real spreadsheet program: LibreOffice converts our XLSX and XLS
// to XLSX of its own, and every cell arrives. (LibreOffice shows line breaks as LF and
// turns a NUL into "?"; the comparison allows for exactly that.)

#include "WorkbookTestSupport.h"

#include "project/workbook/SheetRowReader.h"
#include "project/workbook/Workbook.h"
#include "support/RealParts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::workbook;
using namespace workbooktest;

namespace {

// Writes the shared samples with Workbook in both formats, has a single LibreOffice run convert
// the two files, and reads the results with SheetRowReader. Row r holds sample r throughout, so
// the row index read back picks the sample to compare with. This helper brings line breaks to LF
// on both sides of the comparison; it replaces CR LF pairs first, since otherwise one break would
// turn into two.
QString asSpreadsheetShowsIt(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TEST(LibreOffice, OpensOurXlsxAndXlsWithEveryCell)
{
    const QString soffice = QStringLiteral("/usr/bin/soffice");
    if (!QFileInfo::exists(soffice))
        PHV_MISSING_PART("LibreOffice (/usr/bin/soffice) is not installed; install libreoffice-calc-nogui to run "
                         "this test");

    QTemporaryDir dir;
    const auto all = samples();
    // The base names differ because both results land in one folder as .xlsx: ours_xlsx.xlsx and
    // ours_xls.xlsx. With equal names one would overwrite the other.
    const QStringList sources = {dir.filePath(QStringLiteral("ours_xlsx.xlsx")),
                                 dir.filePath(QStringLiteral("ours_xls.xls"))};
    for (const QString& path : sources) {
        auto book = Workbook::createForFile(path);
        Sheet* sheet = book->addSheet(QStringLiteral("sheet1"));
        for (int r = 0; r < int(all.size()); ++r) {
            ASSERT_TRUE(sheet->writeStr(r, 0, QString::fromLatin1(all[size_t(r)].label)));
            ASSERT_TRUE(sheet->writeStr(r, 1, all[size_t(r)].text));
        }
        ASSERT_TRUE(book->save(path)) << book->errorMessage().toStdString();
    }

    const QString outDir = dir.filePath(QStringLiteral("out"));
    QProcess process;
    process.setProgram(soffice);
    // A profile inside the temporary folder keeps the run apart from the user's own settings and
    // from a LibreOffice that is already open.
    process.setArguments(
        QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                    QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                    QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), outDir} +
        sources);
    process.start();
    // Allows four minutes, as a first start also has to build the new profile. The wait also fails
    // when the program could not be started.
    ASSERT_TRUE(process.waitForFinished(240000)) << "LibreOffice did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        const QString converted =
            outDir + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".xlsx");
        QString error;
        auto reader = SheetRowReader::open(converted, &error);
        ASSERT_TRUE(reader) << error.toStdString() << "\n" << process.readAllStandardError().toStdString();
        ASSERT_EQ(reader->lastRow(), int(all.size()));
        Row row;
        while (reader->next(row)) {
            const Sample& sample = all[size_t(row.index)];
            EXPECT_EQ(row.cells.value(0), QString::fromLatin1(sample.label));
            QString expected = asSpreadsheetShowsIt(sample.stored);
            // The NUL allowance is tied to this one label, so a "?" in place of a character in
            // another sample still fails.
            if (QLatin1String(sample.label) == QLatin1String("nul"))
                expected.replace(QChar(0), QLatin1Char('?'));
            QString got = asSpreadsheetShowsIt(row.cells.value(1));
            if (QLatin1String(sample.label) == QLatin1String("nul"))
                got.replace(QChar(0), QLatin1Char('?'));
            EXPECT_EQ(got, expected) << sample.label;
        }
    }
}
