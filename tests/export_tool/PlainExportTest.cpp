// PLANO=1 through the built phvexport_v2.dat, read back the way a user's spreadsheet reads
// it: the CSV opened by LibreOffice with its default import (a double-click), the XLSX by
// openpyxl and the XLS by xlrd, numbers as numbers. Without the parameter the classic format
// stays byte for byte what the tool wrote before. The same for the place id and status
// columns of COLUMNASEXTRA=1.

#include "export_tool/testkit/ProjectGenerator.h"
#include "support/RealParts.h"
#include "BookRows.h"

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

// Hours in one column, reviews in one cell: the columns of a data row.
enum Column {
    Name = 0,
    Rating = 2,
    ReviewCount = 3,
    Reviews = 4,
    Description = 6,
    Phone = 12,
    Latitude = 15,
    Longitude = 16,
    EmbedCode = 18,
    RowNumber = 20,
    ColumnCount = 23
};

PlaceRecord cafe()
{
    PlaceRecord r;
    r.name = QStringLiteral("Café Ñandú & Co");
    r.category = QStringLiteral("Cafetería");
    r.rating = QStringLiteral("4,6");
    r.reviewCount = QStringLiteral("1.234");
    r.reviewsText =
        exporttest::reviewsBlock({{QStringLiteral("O'Brien"), QStringLiteral("5"), QStringLiteral("¡Sí!")}});
    r.openingHours = exporttest::hoursText(1);
    r.description = QStringLiteral("Tapas, vino y \"más\"\rSegunda línea");
    r.address = QStringLiteral("Calle Mayor 1, 28013 Madrid");
    r.phone = QStringLiteral("+34 91 000 00 00");
    r.latitude = QStringLiteral("40.4168");
    r.longitude = QStringLiteral("-3.7038");
    r.embedCode = QStringLiteral("<iframe title='map'></iframe>");
    r.rowNumber = 0;
    r.harvestWeekday = 1;
    r.writtenMark = 1;
    return r;
}

PlaceRecord osteria()
{
    PlaceRecord r;
    r.name = QStringLiteral("L'Ostería");
    r.category = QStringLiteral("Restaurante italiano");
    r.rating = QStringLiteral("4.8");
    r.reviewCount = QStringLiteral("87");
    r.address = QStringLiteral("Plaza Ñ 3");
    r.latitude = QStringLiteral("41.3851");
    r.longitude = QStringLiteral("2.1734");
    r.rowNumber = 1;
    r.harvestWeekday = 1;
    r.writtenMark = 1;
    return r;
}

class PlainExport : public exporttest::ToolFolders
{
protected:
    void SetUp() override
    {
        ToolFolders::SetUp();
        QString error;
        ASSERT_TRUE(exporttest::writePart(m_project + "tmp_0001.xlsx", exporttest::headerTexts("english"),
                                          {cafe(), osteria()}, &error))
            << error.toStdString();
        ASSERT_TRUE(exporttest::writeDataFile(m_project, 1, "english", &error)) << error.toStdString();
    }

    // The tool's exit code; extra parameters (PLANO=...) go after the main program's five.
    int exportTo(const QString& function, const QString& output, const QStringList& extra = {})
    {
        return exportRun(function, output, extra).code;
    }
};

// The cells a spreadsheet must show, whichever way the plain file reached it.
void expectPlainRows(const QJsonArray& rows, const std::string& label)
{
    SCOPED_TRACE(label);
    ASSERT_EQ(rows.size(), 3);
    const QJsonArray header = rows.at(0).toArray();
    const QJsonArray first = rows.at(1).toArray();
    const QJsonArray second = rows.at(2).toArray();
    EXPECT_EQ(header.at(Name).toString(), exporttest::headerTexts("english").first());
    ASSERT_GE(first.size(), ColumnCount - 3);
    EXPECT_EQ(first.at(Name).toString(), "Café Ñandú & Co");
    EXPECT_EQ(second.at(Name).toString(), "L'Ostería");
    // Figures are numbers, not texts.
    EXPECT_TRUE(first.at(Rating).isDouble());
    EXPECT_DOUBLE_EQ(first.at(Rating).toDouble(), 4.6);
    EXPECT_DOUBLE_EQ(first.at(ReviewCount).toDouble(), 1234);
    EXPECT_DOUBLE_EQ(second.at(Rating).toDouble(), 4.8);
    EXPECT_DOUBLE_EQ(second.at(ReviewCount).toDouble(), 87);
    EXPECT_DOUBLE_EQ(first.at(Latitude).toDouble(), 40.4168);
    EXPECT_DOUBLE_EQ(first.at(Longitude).toDouble(), -3.7038);
    EXPECT_DOUBLE_EQ(second.at(Longitude).toDouble(), 2.1734);
    EXPECT_DOUBLE_EQ(second.at(RowNumber).toDouble(), 1);
    // Texts as harvested, commas and quotes kept inside their cell.
    EXPECT_EQ(first.at(Description).toString(), "Tapas, vino y \"más\"\nSegunda línea");
    EXPECT_EQ(first.at(Phone).toString(), "+34 91 000 00 00");
    EXPECT_EQ(first.at(EmbedCode).toString(), "<iframe title='map'></iframe>");
    EXPECT_TRUE(first.at(Reviews).toString().contains("O'Brien")) << first.at(Reviews).toString().toStdString();
}

TEST_F(PlainExport, SpreadsheetsHoldPlainTextAndNumbers)
{
    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        const QString path = m_dir.path() + "/places" + type;
        ASSERT_EQ(exportTo("X", path, {"PLANO=1"}), 1) << type.toStdString();
        expectPlainRows(readBook(path), type.toStdString());
    }
}

TEST_F(PlainExport, CsvOpensByDoubleClick)
{
    const QString csv = m_dir.path() + "/places.csv";
    ASSERT_EQ(exportTo("C", csv, {"PLANO=1"}), 1);
    const QByteArray bytes = readAll(csv);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no UTF-8 byte-order mark";
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).startsWith("Café Ñandú & Co,Cafetería,4.6,1234,")) << lines.at(1).toStdString();
    EXPECT_TRUE(bytes.contains(",\"Tapas, vino y \"\"más\"\"\nSegunda línea\","));

    const QString soffice = QStringLiteral("/usr/bin/soffice");
    if (!QFileInfo::exists(soffice))
        PHV_MISSING_PART("LibreOffice (/usr/bin/soffice) is not installed; install libreoffice-calc-nogui");
    auto convert = [&](const QString& folder, const QStringList& filter) {
        QProcess process;
        process.setProgram(soffice);
        process.setArguments(QStringList{"-env:UserInstallation=file://" + m_dir.path() + "/profile", "--headless"} +
                             filter + QStringList{"--convert-to", "xlsx", "--outdir", folder, csv});
        process.start();
        EXPECT_TRUE(process.waitForFinished(180000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return readBook(folder + "/places.xlsx");
    };
    // The default import, as without any choice: the commas and quotes give the columns and
    // the figures are numbers. (Headless, LibreOffice takes the text as Windows-1252 whatever
    // the mark says, so the accents are checked below with the character set its import
    // dialog shows for a file with a UTF-8 mark.)
    const QJsonArray guessed = convert(m_dir.path() + "/default", {});
    ASSERT_EQ(guessed.size(), 3);
    for (const QJsonValue& row : guessed)
        EXPECT_EQ(row.toArray().size(), ColumnCount + 1) << "one column per field, hash included";
    const QJsonArray first = guessed.at(1).toArray();
    EXPECT_DOUBLE_EQ(first.at(Rating).toDouble(), 4.6);
    EXPECT_DOUBLE_EQ(first.at(ReviewCount).toDouble(), 1234);
    EXPECT_DOUBLE_EQ(first.at(Latitude).toDouble(), 40.4168);
    EXPECT_TRUE(first.at(Description).toString().startsWith("Tapas, vino y \""));
    EXPECT_EQ(first.at(Phone).toString(), "+34 91 000 00 00");

    expectPlainRows(convert(m_dir.path() + "/utf8", {"--infilter=Text - txt - csv (StarCalc):44,34,76"}),
                    "LibreOffice, UTF-8");
}

// The classic format of the same project: every XML escape and "$0027" where they were,
// TAB separated UTF-8 without a mark, and PLANO=0 the same bytes as no PLANO at all.
TEST_F(PlainExport, ClassicFormatStaysAsBefore)
{
    const QString before = QStringLiteral(PHV_SOURCE_DIR "/tests/export_tool/classic_accents.csv");
    ASSERT_EQ(exportTo("C", m_dir.path() + "/classic.csv"), 1);
    ASSERT_EQ(exportTo("C", m_dir.path() + "/zero.csv", {"PLANO=0"}), 1);
    const QByteArray classic = readAll(m_dir.path() + "/classic.csv");
    EXPECT_EQ(classic.toStdString(), readAll(before).toStdString());
    EXPECT_EQ(readAll(m_dir.path() + "/zero.csv"), classic);

    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        SCOPED_TRACE(type.toStdString());
        ASSERT_EQ(exportTo("X", m_dir.path() + "/classic" + type), 1);
        ASSERT_EQ(exportTo("X", m_dir.path() + "/zero" + type, {"PLANO=0"}), 1);
        const QJsonArray rows = readBook(m_dir.path() + "/classic" + type);
        EXPECT_EQ(rows, readBook(m_dir.path() + "/zero" + type));
        ASSERT_EQ(rows.size(), 3);
        const QJsonArray first = rows.at(1).toArray();
        EXPECT_EQ(first.at(Name).toString(), "Café Ñandú &amp; Co");
        EXPECT_EQ(rows.at(2).toArray().at(Name).toString(), "L&apos;Ostería");
        EXPECT_EQ(first.at(Rating).toString(), "4,6");
        EXPECT_EQ(first.at(Latitude).toString(), "40.4168");
        EXPECT_EQ(first.at(EmbedCode).toString(), "<iframe title=$0027map$0027></iframe>");
    }
}

// A project whose parts hold place ids exports without COLUMNASEXTRA byte for byte as the
// same project without them (what the tool wrote before); with it, CSV, XLSX and XLS have the
// id and the status after the 24 header columns, as LibreOffice, openpyxl and xlrd read them.
TEST_F(PlainExport, PlaceIdColumnsOnlyOnRequest)
{
    const QString withoutIds = m_project;
    const QString withIds = m_dir.path() + "/ids/";
    QDir().mkpath(withIds);
    PlaceRecord known = cafe();
    known.placeId = "0x0d4227e1:0x9a1b2c3d";
    known.businessStatus = "temporarily_closed";
    QString error;
    ASSERT_TRUE(exporttest::writePart(withIds + "tmp_0001.xlsx", exporttest::headerTexts("english"), {known, osteria()},
                                      &error))
        << error.toStdString();
    ASSERT_TRUE(exporttest::writeDataFile(withIds, 1, "english", &error)) << error.toStdString();

    const auto exportOf = [&](const QString& project, const QString& function, const QString& name,
                              const QStringList& extra = {}) {
        m_project = project;
        const QString path = m_dir.path() + "/" + name;
        EXPECT_EQ(exportTo(function, path, extra), 1) << name.toStdString();
        m_project = withoutIds;
        return path;
    };
    for (const auto& [function, type] : {std::pair{"C", ".csv"}, {"X", ".xlsx"}, {"X", ".xls"}}) {
        SCOPED_TRACE(type);
        for (const QStringList& extra : {QStringList{}, QStringList{"PLANO=1"}, QStringList{"COLUMNASEXTRA=0"}}) {
            const QString label = extra.join(' ');
            EXPECT_EQ(readAll(exportOf(withIds, function, "ids" + label + type, extra)),
                      readAll(exportOf(withoutIds, function, "before" + label + type, extra.mid(0, 1))))
                << label.toStdString();
        }
    }

    const auto expectColumns = [](const QJsonArray& rows, const std::string& label) {
        SCOPED_TRACE(label);
        ASSERT_EQ(rows.size(), 3);
        const QJsonArray header = rows.at(0).toArray();
        ASSERT_GE(header.size(), 26);
        EXPECT_EQ(header.at(23).toString(), "hash");
        EXPECT_EQ(header.at(24).toString(), "placeId");
        EXPECT_EQ(header.at(25).toString(), "businessStatus");
        const QJsonArray first = rows.at(1).toArray();
        ASSERT_GE(first.size(), 26);
        EXPECT_EQ(first.at(Name).toString(), "Café Ñandú &amp; Co");
        EXPECT_TRUE(first.at(23).isNull() || first.at(23).toString().isEmpty()) << "the hash is never exported";
        EXPECT_EQ(first.at(24).toString(), "0x0d4227e1:0x9a1b2c3d");
        EXPECT_EQ(first.at(25).toString(), "temporarily_closed");
        const QJsonArray second = rows.at(2).toArray();
        EXPECT_EQ(second.at(Name).toString(), "L&apos;Ostería");
        EXPECT_TRUE(second.at(24).isNull() || second.at(24).toString().isEmpty()) << "stored without an id";
    };
    for (const char* type : {".xlsx", ".xls"})
        expectColumns(readBook(exportOf(withIds, "X", QString("extra") + type, {"COLUMNASEXTRA=1"})), type);

    // JSON Lines and GeoJSON name them as their other fields, with or without the option.
    const QList<QByteArray> objects = readAll(exportOf(withIds, "J", "places.jsonl")).split('\n');
    ASSERT_GE(objects.size(), 2);
    const QJsonObject line = QJsonDocument::fromJson(objects.at(0)).object();
    EXPECT_EQ(line["placeId"].toString(), "0x0d4227e1:0x9a1b2c3d");
    EXPECT_EQ(line["businessStatus"].toString(), "temporarily_closed");
    EXPECT_EQ(QJsonDocument::fromJson(objects.at(1)).object()["placeId"], QJsonValue(""));
    const QJsonArray features =
        QJsonDocument::fromJson(readAll(exportOf(withIds, "G", "places.geojson"))).object()["features"].toArray();
    ASSERT_EQ(features.size(), 2);
    EXPECT_EQ(features.at(0)["properties"]["businessStatus"].toString(), "temporarily_closed");

    const QString csv = exportOf(withIds, "C", "extra.csv", {"COLUMNASEXTRA=1"});
    const QList<QByteArray> lines = readAll(csv).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).endsWith("\"hash\"\t\"placeId\"\t\"businessStatus\"\r")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith("\"1\"\t\t\"\"\t\"\"\r")) << lines.at(2).toStdString();
    const QString soffice = QStringLiteral("/usr/bin/soffice");
    if (!QFileInfo::exists(soffice))
        PHV_MISSING_PART("LibreOffice (/usr/bin/soffice) is not installed; install libreoffice-calc-nogui");
    expectColumns(readThroughLibreOffice(m_dir.path() + "/profile", csv, "Text - txt - csv (StarCalc):9,34,76",
                                         m_dir.path() + "/libreoffice", "extra.xlsx"),
                  "LibreOffice");
}

} // namespace
