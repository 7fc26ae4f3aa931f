// FUNCION=D through the built phvexport_v2.dat: a refresh's changes.jsonl to CSV, XLSX, XLS and
// JSON Lines, read back by LibreOffice, openpyxl, xlrd and a JSON reader.

#include "BookRows.h"
#include "support/RealParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using exporttest::readAll;
using exporttest::readBook;
using exporttest::readThroughLibreOffice;

// A closed place, a renamed one with a rating change, a new and a not-seen one; texts with
// the characters a CSV or a cell must keep.
const char* const kReport =
    "{\"status\":\"closed\",\"placeId\":\"0x1:0xa\",\"name\":\"Café Ñandú, \\\"Co\\\"\",\"address\":\"Calle 1\","
    "\"changes\":{\"businessStatus\":[\"open\",\"permanently_closed\"]}}\n"
    "{\"status\":\"changed\",\"placeId\":\"0x2:0xb\",\"name\":\"Nuevo\",\"address\":\"Plaza 2\","
    "\"changes\":{\"name\":[\"Viejo\",\"Nuevo\"],\"phone\":[\"+34 1\",\"+34 2\"],\"address\":[\"Calle 2\\nBajo\","
    "\"Plaza 2\"]},\"ratingChanges\":{\"rating\":[\"4,3\",\"4,5\"]}}\n"
    "{\"status\":\"new\",\"placeId\":\"0x3:0xc\",\"name\":\"Recién\",\"address\":\"Calle 3\"}\n"
    "{\"status\":\"not_seen\",\"placeId\":\"\",\"name\":\"Ido\",\"address\":\"Calle 4\"}\n";

// Each test starts with the four-line report as changes.jsonl in the project folder and differs in
// the output name it hands to exportTo(), whose ending picks the format. In the runs below an exit
// code of 1 means the export was done and 0 that it was refused, the reverse of the usual shell
// convention.
class ChangesExport : public exporttest::ToolFolders
{
protected:
    void SetUp() override
    {
        // This override hides the base version, so it has to be called by hand, and before
        // m_project is used for the path below.
        ToolFolders::SetUp();
        QFile file(m_project + "changes.jsonl");
        // A fatal failure in SetUp makes gtest skip the test body, so no export runs without its
        // report. The file is flushed and closed when it goes out of scope, before the tool is
        // started.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kReport);
    }

    Run exportTo(const QString& output) { return exportRun("D", output); }
};

// A row's cell by its column's name; "" for an empty cell.
QString cell(const QJsonArray& rows, int row, const QString& column)
{
    // Row 0 is the header, so data rows count from 1. Looking columns up by name keeps the tests
    // independent of the column order.
    const QJsonArray header = rows.at(0).toArray();
    for (int c = 0; c < header.size(); ++c)
        if (header.at(c).toString() == column)
            return rows.at(row).toArray().at(c).toString();
    // Recorded as a failure so that a missing column can't pass for an empty cell, which gives ""
    // as well.
    ADD_FAILURE() << "no column " << column.toStdString();
    return {};
}

void expectReportRows(const QJsonArray& rows, const std::string& label)
{
    SCOPED_TRACE(label);
    // Four report lines plus the header. The assertion leaves only this function, not the calling
    // test, and keeps the lookups below away from a short table.
    ASSERT_EQ(rows.size(), 5);
    const QStringList statuses = {cell(rows, 1, "status"), cell(rows, 2, "status"), cell(rows, 3, "status"),
                                  cell(rows, 4, "status")};
    EXPECT_EQ(statuses, QStringList({"closed", "changed", "new", "not_seen"}));
    EXPECT_EQ(cell(rows, 1, "name"), "Café Ñandú, \"Co\"");
    EXPECT_EQ(cell(rows, 1, "businessStatus (new)"), "permanently_closed");
    EXPECT_EQ(cell(rows, 2, "placeId"), "0x2:0xb");
    EXPECT_EQ(cell(rows, 2, "name (old)"), "Viejo");
    EXPECT_EQ(cell(rows, 2, "name (new)"), "Nuevo");
    EXPECT_EQ(cell(rows, 2, "phone (new)"), "+34 2");
    EXPECT_EQ(cell(rows, 2, "address (old)"), "Calle 2\nBajo");
    EXPECT_EQ(cell(rows, 2, "rating (old)"), "4,3");
    EXPECT_EQ(cell(rows, 2, "rating (new)"), "4,5");
    // This also proves that the column exists, since cell() fails on an unknown one: a field that
    // no line of the report changed still has its columns.
    EXPECT_EQ(cell(rows, 2, "website (old)"), "") << "a field that did not change stays empty";
    EXPECT_EQ(cell(rows, 4, "name"), "Ido");
}

} // namespace

TEST_F(ChangesExport, SpreadsheetsShowAStatusAndTheOldAndNewValues)
{
    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        const QString path = m_dir.path() + "/changes" + type;
        const Run run = exportTo(path);
        ASSERT_EQ(run.code, 1) << run.out.toStdString();
        EXPECT_TRUE(run.out.endsWith("Change report exported: " + path)) << run.out.toStdString();
        expectReportRows(readBook(path), type.toStdString());
    }
}

TEST_F(ChangesExport, CsvOpensInLibreOffice)
{
    const QString csv = m_dir.path() + "/changes.csv";
    ASSERT_EQ(exportTo(csv).code, 1);
    const QByteArray bytes = readAll(csv);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no UTF-8 byte-order mark";
    // The name holds a comma and quotes, so it is wrapped and its quotes doubled, while the plain
    // fields beside it stay bare. The leading CRLF ties the match to the start of the first data
    // row.
    EXPECT_TRUE(bytes.contains("\r\nclosed,0x1:0xa,\"Café Ñandú, \"\"Co\"\"\",Calle 1,")) << bytes.toStdString();

    const QString soffice = QStringLiteral("/usr/bin/soffice");
    // The byte checks come first so that they still count where LibreOffice is absent.
    if (!QFileInfo::exists(soffice))
        PHV_MISSING_PART("LibreOffice (/usr/bin/soffice) is not installed; install libreoffice-calc-nogui");
    // The import options are spelled out instead of left to LibreOffice's defaults. Values such as
    // "4,3" and "+34 2" have to come back as the same text, not as numbers.
    expectReportRows(readThroughLibreOffice(m_dir.path() + "/profile", csv, "Text - txt - csv (StarCalc):44,34,76",
                                            m_dir.path() + "/lo", "changes.xlsx"),
                     "LibreOffice");
}

TEST_F(ChangesExport, JsonLinesKeepTheReportsObjects)
{
    const QString path = m_dir.path() + "/copy.jsonl";
    ASSERT_EQ(exportTo(path).code, 1);
    // Without trimming, the final line break would give a fifth, empty element.
    const QList<QByteArray> lines = readAll(path).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject changed = QJsonDocument::fromJson(lines.at(1)).object();
    EXPECT_EQ(changed.value("status").toString(), "changed");
    EXPECT_EQ(changed.value("changes").toObject().value("name").toArray(), QJsonArray({"Viejo", "Nuevo"}));
    // Ratings stay strings with their decimal comma; they are not turned into JSON numbers.
    EXPECT_EQ(changed.value("ratingChanges").toObject().value("rating").toArray(), QJsonArray({"4,3", "4,5"}));
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(3)).object().value("status").toString(), "not_seen");
}

TEST_F(ChangesExport, RefusesAMissingReportOrAnUnknownType)
{
    Run run = exportTo(m_dir.path() + "/changes.txt");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains("must end in .csv, .xlsx, .xls or .jsonl")) << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + "/changes.txt"));
    // Removed only now: the first refusal happened with the report in place, so the type caused
    // it, and the second run has a valid type, so only the missing report can cause that one.
    QFile::remove(m_project + "changes.jsonl");
    run = exportTo(m_dir.path() + "/changes.csv");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.startsWith("The change report could not be exported:")) << run.out.toStdString();
}
