// The export buttons: the tool's parameters, running the real export tool on a project
// whose folder holds blanks (CSV and XLSX), the progress text with its spinner, the exit
// code, and a missing tool.

#include "ProjectFixture.h"

#include "core/Settings.h"
#include "project/ExportLaunch.h"
#include "project/workbook/SheetRowReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace phv;
using namespace phv::project;

namespace {

// Runs the export functions against a script placed in a temporary program folder. Tests install
// the script first, then call an export, and afterwards check three traces of it: the returned
// exit code, the texts gathered in statuses, and the trace file opened in SetUp.
class ExportLaunchTest : public ::testing::Test
{
protected:
    // Declared before context, so the variable already points at the temporary folder while
    // context is built and still does while it is destroyed.
    test::ProgramHome home;
    AppContext context;
    QStringList statuses;
    std::function<void(const QString&)> status = [this](const QString& text) { statuses << text; };

    void SetUp() override
    {
        test::prepareContext(context);
        // Each test starts its own trace file, so the searches in traceText() find nothing from an
        // earlier test.
        trace::openNew(QStringLiteral("FECHA DE CREACION:"));
    }
    void TearDown() override { trace::close(); }

    QString traceText() const { return QString::fromUtf8(test::fileBytes(trace::currentFile())); }

    // The program folder's "phvexport_v2.dat": a script standing in for the tool.
    void installTool(const QByteArray& script)
    {
        const QString path = home.path() + QStringLiteral("phvexport_v2.dat");
        QFile tool(path);
        // WriteOnly truncates, so a test can call this again to replace the script with another
        // one.
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n" + script);
        tool.close();
        // A freshly created file has no execute permission, and without it the script could not be
        // started as a program.
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    // The real tool, given the destination with SALIDA= so that it shows no dialog; the
    // arguments it received are kept in "args.txt", one per line.
    void installRealTool(const QString& output)
    {
        // The arguments are recorded before SALIDA= is added, so "args.txt" holds just what the
        // launcher passed. "$@" in quotes keeps an argument with blanks whole, and exec replaces
        // the shell, so the exit code the test sees is the tool's own.
        installTool("printf '%s\\n' \"$@\" > \"" + home.path().toUtf8() + "args.txt\"\nexec \"" +
                    QByteArray(PHV_DIST_DIR) + "/phvexport_v2.dat\" \"$@\" \"SALIDA=" + output.toUtf8() + "\"\n");
    }
};

} // namespace

TEST_F(ExportLaunchTest, ParametersComeInTheirOrderEachAsOneArgument)
{
    context.proyecto.idiomaProyecto = QStringLiteral("English");
    // Blanks and quotes in the folder must arrive unchanged: the expected argument has no added
    // quoting or escaping.
    context.proyecto.rutaPROYECTO = QStringLiteral("/home/ana/mis proyectos/\"raro\" uno/");
    // The two switches get opposite values here and are swapped below, so a mix-up between them
    // would fail in one of the two rounds.
    context.config.CSVhorariosEn1Columna = 1;
    context.config.CSVopinionesEn1Fila = 0;
    EXPECT_EQ(exportToolArguments(context, QStringLiteral("X")),
              (QStringList{QStringLiteral("IDIOMA=English"), QStringLiteral("FUNCION=X"),
                           QStringLiteral("RUTAPROYECTO=/home/ana/mis proyectos/\"raro\" uno/"),
                           QStringLiteral("HORARIOEN1COL=1"), QStringLiteral("OPINIONESEN1FILA=0")}));
    context.config.CSVhorariosEn1Columna = 0;
    context.config.CSVopinionesEn1Fila = 1;
    // mid(1) leaves out the language argument, which has not changed since the first comparison.
    EXPECT_EQ(
        exportToolArguments(context, QStringLiteral("C")).mid(1),
        (QStringList{QStringLiteral("FUNCION=C"), QStringLiteral("RUTAPROYECTO=/home/ana/mis proyectos/\"raro\" uno/"),
                     QStringLiteral("HORARIOEN1COL=0"), QStringLiteral("OPINIONESEN1FILA=1")}));
}

TEST_F(ExportLaunchTest, TheRealToolExportsAProjectWhoseFolderHoldsBlanks)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(PHV_DIST_DIR "/phvexport_v2.dat")).isExecutable())
        << "build the phvexport_v2 target first";
    const QString folder = home.path() + QStringLiteral("Projects/mi proyecto con blancos/");
    test::buildProject(context, folder, 3);
    context.config.CSVhorariosEn1Columna = 1;

    const QString csv = home.path() + QStringLiteral("salida dir/lista.csv");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(csv).path()));
    installRealTool(csv);
    EXPECT_EQ(exportToCsv(context, status), 1) << traceText().toStdString();
    // The script prints a line break after every argument, hence the extra one after the join. A
    // path split at its blanks would show up here as additional lines.
    EXPECT_EQ(QString::fromUtf8(test::fileBytes(home.path() + QStringLiteral("args.txt"))),
              exportToolArguments(context, QStringLiteral("C")).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    const QString csvText = QString::fromUtf8(test::fileBytes(csv));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(csvText.contains(QStringLiteral("Bar número %1").arg(i))) << csvText.toStdString();
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_FALSE(statuses.last().isEmpty());
    // Backspaces and carriage returns belong to console output and must be removed before a text
    // reaches the window.
    EXPECT_FALSE(statuses.last().contains(QChar(0x08)));
    EXPECT_FALSE(statuses.last().contains(QLatin1Char('\r')));
    const QString trace = traceText();
    EXPECT_TRUE(trace.contains(QStringLiteral("Disco_CSV_EXPORT()")));
    EXPECT_TRUE(trace.contains(QStringLiteral("EXPORT_EXTERNO(\"C\", \"") + folder + QStringLiteral("\")")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Export result: Exitcode: 1")));

    const QString xlsx = home.path() + QStringLiteral("salida dir/lista.xlsx");
    installRealTool(xlsx);
    statuses.clear();
    EXPECT_EQ(exportToSpreadsheet(context, status), 1) << traceText().toStdString();
    EXPECT_TRUE(traceText().contains(QStringLiteral("Disco_XLS_EXPORT()")));
    QString error;
    auto reader = workbook::SheetRowReader::open(xlsx, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    // Collects the first cell of every row that has one. The sheet also holds rows that are not
    // records, so the check looks for the names among the cells and does not compare counts.
    workbook::Row row;
    QStringList names;
    while (reader->next(row))
        if (!row.cells.isEmpty())
            names << row.cells.first();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(names.contains(QStringLiteral("Bar número %1").arg(i)))
            << names.join(QLatin1Char('|')).toStdString();

    // The open formats go the same way, with their own letters.
    const QString jsonl = home.path() + QStringLiteral("salida dir/lista.jsonl");
    installRealTool(jsonl);
    EXPECT_EQ(exportToJsonLines(context, status), 1) << traceText().toStdString();
    EXPECT_TRUE(traceText().contains(QStringLiteral("EXPORT_EXTERNO(\"J\", \"") + folder + QStringLiteral("\")")));
    // Three records give three line breaks: one line per record, the last one ended too, and no
    // header line.
    EXPECT_EQ(QString::fromUtf8(test::fileBytes(jsonl)).count(QLatin1Char('\n')), 3);
    const QString geojson = home.path() + QStringLiteral("salida dir/lista.geojson");
    installRealTool(geojson);
    EXPECT_EQ(exportToGeoJson(context, status), 1) << traceText().toStdString();
    EXPECT_TRUE(traceText().contains(QStringLiteral("EXPORT_EXTERNO(\"G\", \"") + folder + QStringLiteral("\")")));
    EXPECT_TRUE(test::fileBytes(geojson).startsWith("{\"type\":\"FeatureCollection\""));
}

// The configuration's plain choice goes to the tool as PLANO=1 after the five parameters,
// and the tool then writes the CSV a spreadsheet opens: a byte-order mark and commas.
TEST_F(ExportLaunchTest, ThePlainChoiceReachesTheTool)
{
    const QString folder = home.path() + QStringLiteral("Projects/plano/");
    test::buildProject(context, folder, 2);
    context.config.exportarPlano = 1;
    const QStringList arguments = exportToolArguments(context, QStringLiteral("C"));
    // Five fixed parameters plus one: the optional argument is appended at the end, so the
    // positions of the others do not move.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.last(), QStringLiteral("PLANO=1"));

    const QString csv = home.path() + QStringLiteral("plano.csv");
    installRealTool(csv);
    EXPECT_EQ(exportToCsv(context, status), 1) << traceText().toStdString();
    const QByteArray bytes = test::fileBytes(csv);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(80).toStdString();
    // The ordinary CSV separates its columns with tabs, so a single tab here would mean the plain
    // choice was ignored.
    EXPECT_FALSE(bytes.contains('\t'));
    EXPECT_TRUE(bytes.contains("Bar número 1,")) << bytes.toStdString();
}

// The place id and status columns choice goes to the tool as COLUMNASEXTRA=1, and the CSV then
// holds the two column names after the 24.
TEST_F(ExportLaunchTest, ThePlaceColumnsChoiceReachesTheTool)
{
    const QString folder = home.path() + QStringLiteral("Projects/columnas/");
    test::buildProject(context, folder, 2);
    // With the choice off the argument is left out altogether; it is not sent with a 0.
    EXPECT_FALSE(exportToolArguments(context, QStringLiteral("C")).contains(QStringLiteral("COLUMNASEXTRA=1")));
    context.config.exportarColumnasExtra = 1;
    const QStringList arguments = exportToolArguments(context, QStringLiteral("C"));
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.last(), QStringLiteral("COLUMNASEXTRA=1"));

    const QString csv = home.path() + QStringLiteral("columnas.csv");
    installRealTool(csv);
    EXPECT_EQ(exportToCsv(context, status), 1) << traceText().toStdString();
    const QByteArray bytes = test::fileBytes(csv);
    // Cutting at the line feed leaves the header line with its carriage return, which is why the
    // expected ending includes "\r".
    EXPECT_TRUE(bytes.left(bytes.indexOf('\n')).endsWith("\t\"placeId\"\t\"businessStatus\"\r")) << bytes.toStdString();
}

// A plain choice changed in the tool's dialog comes back as its line "PLANO=1": it is not
// shown as progress, and the settings keep it for the next export.
TEST_F(ExportLaunchTest, APlainChoiceMadeInTheDialogIsRemembered)
{
    context.proyecto.rutaPROYECTO = home.path();
    // The PLANO line stands between two progress lines, so the test shows that it is taken out
    // without losing the text that follows it.
    installTool("printf 'Writing line: 2\\r\\nPLANO=1\\r\\nCSV file created successfully\\r\\n'\nexit 1\n");
    EXPECT_EQ(runExportTool(context, QStringLiteral("C"), status), 1);
    EXPECT_EQ(context.config.exportarPlano, 1);
    for (const QString& text : std::as_const(statuses))
        EXPECT_FALSE(text.contains(QStringLiteral("PLANO"))) << text.toStdString();
    EXPECT_EQ(statuses.last(), QStringLiteral("CSV file created successfully"));
    STRconfig saved;
    STRProyecto project;
    // Reads the settings file into fresh structures, because the value in context alone would not
    // prove that it was saved.
    ASSERT_TRUE(phv::settings::read(phv::settings::defaultPath(), saved, project));
    EXPECT_EQ(saved.exportarPlano, 1);
    EXPECT_EQ(exportToolArguments(context, QStringLiteral("X")).last(), QStringLiteral("PLANO=1"));
}

TEST_F(ExportLaunchTest, ProgressLinesAreCleanedAndSpunUntilTheToolEnds)
{
    context.proyecto.rutaPROYECTO = home.path();
    // The pauses leave time for the spinner to turn between the lines. The first text carries
    // backspaces and the second has blanks around it, and both must come out trimmed.
    installTool("printf 'Leyendo 1\\b\\b\\r\\n'\nsleep 0.4\nprintf '  Leyendo 2  \\r\\n'\n"
                "echo 'aviso del programa' >&2\nsleep 0.4\nexit 3\n");
    // The window stays responsive while the tool runs; a second export meanwhile is refused.
    int nested = -1;
    // Tries the second export from inside the first status call, while the tool is still running.
    // The inner call gets the plain status function, since passing this lambda would let it call
    // itself while nested is still -1.
    auto statusAndSecondPress = [&](const QString& text) {
        statuses << text;
        if (nested == -1)
            nested = runExportTool(context, QStringLiteral("X"), status);
    };
    EXPECT_EQ(runExportTool(context, QStringLiteral("C"), statusAndSecondPress), 3);
    // A refused export returns 0, the same value as a missing tool.
    EXPECT_EQ(nested, 0);
    ASSERT_GE(statuses.size(), 3);
    EXPECT_EQ(statuses.last(), QStringLiteral("Leyendo 2"));
    // A line of progress, one blank, and one of the four spinner marks: "Leyendo 1 --" matches.
    const QRegularExpression spinning(QStringLiteral("^Leyendo [12] (--|\\\\|\\||/)$"));
    QStringList marks;
    // The last text is left out because it is the final one, shown without a mark. Texts that do
    // not begin with "Leyendo", such as a bare spinner, are skipped.
    for (const QString& text : statuses.mid(0, statuses.size() - 1)) {
        if (text.startsWith(QStringLiteral("Leyendo"))) {
            EXPECT_TRUE(spinning.match(text).hasMatch()) << text.toStdString();
            marks << text.section(QLatin1Char(' '), -1);
        }
    }
    // The marks turn in order: "--", "\", "|", "/", "--", ...
    const QStringList turn{QStringLiteral("--"), QStringLiteral("\\"), QStringLiteral("|"), QStringLiteral("/")};
    ASSERT_FALSE(marks.isEmpty());
    // The first mark seen can be any of the four, as the spinner may have turned before the first
    // line arrived. Starting at "|" (2), the next expected are "/" (3) and then "--", since (2 +
    // 2) % 4 is 0.
    const int start = turn.indexOf(marks.first());
    for (int i = 0; i < marks.size(); ++i)
        EXPECT_EQ(marks[i], turn[(start + i) % 4]);
    EXPECT_TRUE(traceText().contains(QStringLiteral("Export result: Exitcode: 3")));
    EXPECT_TRUE(traceText().contains(QStringLiteral("aviso del programa")));

    // A tool that prints nothing: only the spinner, then the empty text.
    statuses.clear();
    installTool("sleep 0.3\nexit 0\n");
    EXPECT_EQ(runExportTool(context, QStringLiteral("X"), status), 0);
    ASSERT_GE(statuses.size(), 2);
    // Empty text, the separating blank and the first mark.
    EXPECT_EQ(statuses.first(), QStringLiteral(" --"));
    EXPECT_EQ(statuses.last(), QString());
}

TEST_F(ExportLaunchTest, AMissingToolGivesZeroWithoutAnything)
{
    // No script is installed, so the program folder holds no tool. The launch has to end before
    // any status text or result line is written.
    context.proyecto.rutaPROYECTO = home.path();
    EXPECT_EQ(exportToCsv(context, status), 0);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_FALSE(traceText().contains(QStringLiteral("Export result")));
}
