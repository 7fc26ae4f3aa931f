// Which parts a project holds, as the export tool and the project see the same folders: the
// export goes through the parts up to the one --continue (and the Projects window) open, and
// names a lost part below it instead of leaving the parts after it out.

#include "project/ProjectFixture.h"

#include "export_tool/testkit/ProjectGenerator.h"
#include "project/ContinueProject.h"
#include "project/files/ProjectFormat.h"

#include <QProcess>
#include <QRegularExpression>

using namespace phv;

namespace {

constexpr int kRecordsPerPart = 2;

// The names of part `part`'s records.
QStringList namesOfPart(int part)
{
    QStringList names;
    for (int k = 0; k < kRecordsPerPart; ++k)
        names << exporttest::sampleRecord(part * 10 + k).name;
    return names;
}

// A part per letter: R two records, H the header row only, T a file too small to hold
// anything, - no file.
void writeParts(const QString& folder, const QString& layout)
{
    for (int part = 1; part <= layout.size(); ++part) {
        const QString path = projectformat::partPath(folder, part);
        const QChar kind = layout.at(part - 1);
        if (kind == QLatin1Char('T')) {
            ASSERT_TRUE(phv_test::writeAll(path, "PK\x03\x04"));
        } else if (kind != QLatin1Char('-')) {
            std::vector<PlaceRecord> records;
            for (int k = 0; kind == QLatin1Char('R') && k < kRecordsPerPart; ++k)
                records.push_back(exporttest::sampleRecord(part * 10 + k));
            QString error;
            ASSERT_TRUE(exporttest::writePart(path, exporttest::headerTexts(), records, &error)) << error.toStdString();
        }
    }
}

struct ExportRun
{
    QStringList names; // the records in the CSV (one line each), in order
    QString lastLine;  // the final text
};

ExportRun exportCsv(const QString& home, const QString& folder, const QString& output)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLACEHARVEST_HOME"), home);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(PHV_DIST_DIR "/phvexport_v2.dat"),
               {QStringLiteral("IDIOMA=spanish"), QStringLiteral("FUNCION=C"), QStringLiteral("RUTAPROYECTO=") + folder,
                QStringLiteral("OPINIONESEN1FILA=1"), QStringLiteral("SALIDA=") + output});
    ExportRun run;
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << "the export tool did not end";
        return run;
    }
    EXPECT_EQ(tool.exitCode(), 1) << tool.readAllStandardError().toStdString();
    const QStringList out =
        QString::fromUtf8(tool.readAllStandardOutput()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    run.lastLine = out.value(out.size() - 1);
    const QString csv = QString::fromUtf8(phv_test::readFile(output));
    auto names = QRegularExpression(QStringLiteral("Cafe Number \\d+")).globalMatch(csv);
    while (names.hasNext())
        run.names << names.next().captured();
    return run;
}

} // namespace

TEST(PartsAgreement, TheExportGoesThroughThePartsUpToTheOneTheProjectOpens)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(PHV_DIST_DIR "/phvexport_v2.dat")).isExecutable())
        << "build the phvexport_v2 target first";
    const struct
    {
        const char* layout;
        int announced;   // the data file's last part
        int last;        // the part the project opens
        QList<int> lost; // parts below it the export names as skipped
    } cases[] = {
        {"RR", 2, 2, {}},   // every part there
        {"RR", 3, 2, {}},   // the announced part was never written
        {"R-R", 3, 3, {2}}, // a middle part gone: the parts after it still count
        {"RRT", 3, 2, {}},  // a last part too small to hold anything is none
        {"RTR", 3, 3, {2}}, // nor is a middle one, but it is named
        {"RH", 2, 2, {}},   // a last part with its header only is the project's part
        {"RRR", 2, 2, {}},  // a part beyond the data file's is not the project's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        test::ProgramHome home;
        const QString folder = home.path() + QStringLiteral("proyecto/");
        ASSERT_TRUE(QDir().mkpath(folder));
        writeParts(folder, QString::fromLatin1(c.layout));
        QString error;
        ASSERT_TRUE(exporttest::writeDataFile(folder, c.announced, QStringLiteral("spanish"), &error))
            << error.toStdString();

        AppContext context;
        test::prepareContext(context);
        context.proyecto.rutaPROYECTO = folder;
        RecordLines lines;
        ASSERT_TRUE(project::loadProjectToContinue(context, lines));
        EXPECT_EQ(context.proyecto.xlsParteNumero, c.last);
        QStringList opened;
        for (const PlaceRecord& record : lines.records)
            opened << record.name;

        const ExportRun exported = exportCsv(home.path(), folder, home.path() + QStringLiteral("out.csv"));
        QStringList expected;
        QStringList skipped;
        for (int part = 1; part <= c.last; ++part) {
            if (c.layout[part - 1] == 'R')
                expected << namesOfPart(part);
            if (c.lost.contains(part))
                skipped << projectformat::partPath(folder, part);
        }
        // The project's last part ends the export.
        EXPECT_EQ(exported.names, expected);
        EXPECT_EQ(opened, c.layout[c.last - 1] == 'R' ? namesOfPart(c.last) : QStringList());
        if (skipped.isEmpty())
            EXPECT_EQ(exported.lastLine, QStringLiteral("Archivo CSV creado correctamente"));
        else
            EXPECT_TRUE(exported.lastLine.contains(QStringLiteral("no se pudieron leer: ") + skipped.join(", ") + "."))
                << exported.lastLine.toStdString();
    }
}
