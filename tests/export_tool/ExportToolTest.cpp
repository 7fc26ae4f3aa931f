// The built phvexport_v2.dat run as a process with SALIDA=, as scripts and the main
// program run it: every layout in CSV, XLSX and XLS, exit codes, messages and bad input.

#include "ExportFixture.h"

#include "export_tool/testkit/ProjectGenerator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// Result of one finished tool process, filled by run(). The exit code stays at -1 when the process
// did not end in time, so a check against 0 or 1 fails as well instead of passing by chance.
struct ToolRun
{
    int exitCode = -1;
    QStringList out; // standard output lines (CR LF removed)
    QString err;
    // The guard matters because last() must not be called on an empty list. A run that printed
    // nothing gives an empty string, and the comparison in the test then fails normally. Empty
    // lines are dropped in run(), so this is the last line that has text.
    QString lastLine() const { return out.isEmpty() ? QString() : out.last(); }
};

// GoogleTest builds a new fixture object for each test, so every test gets its own temporary
// folder with a home for the logs and a project folder. Nothing carries over between tests, but
// several runs inside one test share the logs and the project until the test removes them.
class ExportToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both folder names end in a slash because paths are built by plain concatenation, such as
        // m_home + "LOGS" or m_project + "tmp_0001.xlsx".
        m_home = m_dir.path() + "/home/";
        // The blank in the folder name makes each project path an argument that contains a space.
        // exportTo() passes it in double quotes and other tests pass it bare, and both forms must
        // work.
        m_project = m_dir.path() + "/project one/";
        QDir().mkpath(m_home);
        QDir().mkpath(m_project);
    }

    // Starts the tool, blocks until it ends and collects its exit code and both output streams.
    // The values in extra are applied after PLACEHARVEST_HOME, so a caller could replace the home
    // folder too. A run that does not end is recorded as a failure, but the calling test continues
    // with the default result.
    ToolRun run(const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        QProcess process;
        process.setProgram(QStringLiteral(PHV_DIST_DIR) + "/phvexport_v2.dat");
        process.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PLACEHARVEST_HOME", m_home);
        // An empty value removes the variable.
        for (const QString& key : extra.keys()) {
            if (extra.value(key).isEmpty())
                environment.remove(key);
            else
                environment.insert(key, extra.value(key));
        }
        process.setProcessEnvironment(environment);
        process.start();
        ToolRun result;
        // waitForFinished() returns false after 60 seconds and also when the program could not be
        // started. The second wait after kill() lets the process really end before the QProcess
        // object is destroyed.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the export tool did not end";
            return result;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        result.exitCode = process.exitCode();
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Only CR LF separates lines. A line ending in a bare LF would stay joined to the next one
        // and fail the text comparisons, so these checks also pin the line ending: "a\r\nb\r\n"
        // gives the two entries a and b.
        for (const QString& line : out.split("\r\n", Qt::SkipEmptyParts))
            result.out << line;
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Builds the usual argument list and hands it to run(). The defaults put the hours in one
    // column and the reviews in one cell, which is the layout {true, true} of the expected data.
    // QProcess uses no shell, so the quotes around the project path reach the tool as part of the
    // argument.
    ToolRun exportTo(const QString& function, const QString& output, int hours = 1, int reviews = 1,
                     const QString& language = "spanish")
    {
        return run({"IDIOMA=" + language, "FUNCION=" + function, "RUTAPROYECTO=\"" + m_project + "\"",
                    "HORARIOEN1COL=" + QString::number(hours), "OPINIONESEN1FILA=" + QString::number(reviews),
                    "SALIDA=" + output});
    }

    // Joins all export logs under the test's home into one text. The order of the files is not
    // defined, so tests should only look for fragments. A match may come from any run since the
    // LOGS folder was last removed, and a missing folder gives an empty text.
    QString logText()
    {
        QString text;
        QDirIterator it(m_home + "LOGS", {"LOGS_EXPORT_*.TPlogs"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // A file that is missing or cannot be opened gives the same empty result as an empty file, so
    // compare the result with content that is not empty.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_home;
    QString m_project;
};

TEST_F(ExportToolTest, EveryLayoutInCsvXlsxAndXls)
{
    exportfixture::writeSampleProject(m_project);
    // Four layouts with three formats each make twelve runs of the tool on the same project.
    for (int hours = 0; hours <= 1; ++hours) {
        for (int reviews = 0; reviews <= 1; ++reviews) {
            const exportfixture::Layout layout{hours == 1, reviews == 1};
            SCOPED_TRACE("hours in one column " + std::to_string(hours) + ", reviews in one cell " +
                         std::to_string(reviews));
            // The names run from "out 00" to "out 11", so the output path holds a blank too. The
            // CSV run gets the name without an extension and its result is read from base +
            // ".csv", which shows that the tool adds the extension itself.
            const QString base = m_dir.path() + QString("/out %1%2").arg(hours).arg(reviews);

            const ToolRun csv = exportTo("C", base, hours, reviews);
            // Success is exit code 1 in this tool and a failed export ends with 0, the reverse of
            // the shell convention. Scripts depend on these values.
            EXPECT_EQ(csv.exitCode, 1) << csv.err.toStdString();
            EXPECT_EQ(csv.lastLine(), "Archivo CSV creado correctamente");
            EXPECT_TRUE(csv.out.contains("Writing line: 4"));
            // Both sides are turned into std::string so that GoogleTest prints readable text when
            // they differ.
            EXPECT_EQ(QString::fromUtf8(readAll(base + ".csv")).toStdString(),
                      QString::fromUtf8(exportfixture::expectedCsv(layout)).toStdString());

            for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
                SCOPED_TRACE(type.toStdString());
                const ToolRun book = exportTo("X", base + type, hours, reviews);
                EXPECT_EQ(book.exitCode, 1) << book.err.toStdString();
                EXPECT_EQ(book.lastLine(), "Archivo Excel creado correctamente");
                // Four lines are read in every layout, but the written count depends on the
                // reviews. The sample holds three places with two, zero and one review: one cell
                // for all reviews gives 3 lines, while separate reviews give 2 + 1 + 1 = 4.
                EXPECT_TRUE(book.out.contains("Read lines: 4 Writing line: " + QString::number(reviews ? 3 : 4)));
                // Looks at the first bytes, not the extension, to prove that the format really
                // changed. An XLS book is a compound file with this four-byte signature, and an
                // XLSX book is a zip archive that starts with PK.
                EXPECT_TRUE(readAll(base + type)
                                .startsWith(type == ".xls" ? QByteArray("\xD0\xCF\x11\xE0", 4) : QByteArray("PK")));
                QString error;
                const QVector<QStringList> rows = exportfixture::readSheet(base + type, &error);
                // This must be an ASSERT because rows.first() below needs at least one row.
                ASSERT_FALSE(rows.isEmpty()) << error.toStdString();
                EXPECT_EQ(rows.first(), exportfixture::expectedSheetHeader(layout));
                EXPECT_EQ(rows.mid(1), exportfixture::expectedSheetRows(layout));
            }
        }
    }
}

// Reads both book formats with openpyxl and xlrd, so an error shared by the tool and the fixture's
// own reader cannot hide. Both Python modules must be installed, otherwise the script ends with an
// error code and the test fails with its error text.
TEST_F(ExportToolTest, OtherReadersSeeTheSameCells)
{
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    exportfixture::writeSampleProject(m_project);
    const QString base = m_dir.path() + "/check";
    ASSERT_EQ(exportTo("X", base + ".xlsx", 0, 0).exitCode, 1);
    ASSERT_EQ(exportTo("X", base + ".xls", 0, 0).exitCode, 1);
    // clean() brings the two libraries to one form: None becomes an empty string, values become
    // text and empty cells at the end of a row are dropped, since the readers may pad rows to the
    // sheet's width. Only the XLSX side decodes escapes, for example _x000D_ to character 13. The
    // expected rows are compared in that same trimmed form.
    const QString script = R"(
import json, re, sys
import openpyxl, xlrd
# openpyxl leaves the standard _xHHHH_ escapes (CR is stored as _x000D_) as they are;
# Excel decodes them.
def excel_text(v):
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), v)
def clean(row, decode=False):
    row = ['' if v is None else (excel_text(str(v)) if decode else str(v)) for v in row]
    while row and row[-1] == '':
        row.pop()
    return row
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
xlsx = [clean(r, True) for r in sheet.iter_rows(values_only=True)]
xb = xlrd.open_workbook(sys.argv[2])
xs = xb.sheet_by_index(0)
xls = [clean(xs.row_values(r)) for r in range(xs.nrows)]
json.dump({'names': [sheet.title, xs.name], 'xlsx': xlsx, 'xls': xls}, sys.stdout)
)";
    QProcess process;
    // With -c the script text is itself an argument, so the two paths after it arrive as
    // sys.argv[1] and sys.argv[2].
    process.start(python, {"-c", script, base + ".xlsx", base + ".xls"});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(result["names"].toArray().toVariantList(), (QVariantList{"sheet1", "sheet1"}));
    QVector<QStringList> expected{exportfixture::expectedSheetHeader({false, false})};
    expected += exportfixture::expectedSheetRows({false, false});
    for (const QString& key : {QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        QVector<QStringList> rows;
        for (const QJsonValue& row : result[key].toArray())
            rows << row.toVariant().toStringList();
        EXPECT_EQ(rows, expected) << key.toStdString();
    }
}

TEST_F(ExportToolTest, LanguagePartsAndNames)
{
    exportfixture::writeSampleProject(m_project);
    // A first parameter without "=" gives English texts; the Spanish part's "Horario" header
    // is still found for the weekday columns.
    ToolRun english = run({"spanish", "FUNCION=X", "RUTAPROYECTO=" + m_project, "HORARIOEN1COL=0", "OPINIONESEN1FILA=1",
                           "SALIDA=" + m_dir.path() + "/en.XLSX"});
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_EQ(english.lastLine(), "Excel file created correctly");
    // The extension is matched by case. ".XLSX" does not count as ".xlsx", so the tool appends its
    // own and the file is named en.XLSX.xlsx.
    ASSERT_TRUE(QFile::exists(m_dir.path() + "/en.XLSX.xlsx"));
    EXPECT_EQ(exportfixture::readSheet(m_dir.path() + "/en.XLSX.xlsx").first(),
              exportfixture::expectedSheetHeader({false, true}));

    // More parts announced than present: the two present are exported; a last part with
    // only its header row adds nothing and breaks nothing.
    QString error;
    // The data file now announces three parts while the folder holds only tmp_0001.xlsx and
    // tmp_0002.xlsx.
    ASSERT_TRUE(exporttest::writeDataFile(m_project, 3, "spanish", &error));
    ToolRun three = exportTo("C", m_dir.path() + "/three.csv");
    EXPECT_EQ(three.exitCode, 1);
    EXPECT_EQ(readAll(m_dir.path() + "/three.csv"), exportfixture::expectedCsv({true, true}));
    ASSERT_TRUE(exporttest::writePart(m_project + "tmp_0003.xlsx", exporttest::headerTexts(), {}, &error));
    // Writes to the same name again, so this run also covers replacing an existing export by a
    // successful one.
    three = exportTo("C", m_dir.path() + "/three.csv");
    EXPECT_EQ(three.exitCode, 1);
    EXPECT_EQ(readAll(m_dir.path() + "/three.csv"), exportfixture::expectedCsv({true, true}));

    const QString log = logText();
    // The heading must stand at the start of the text or directly after a CR LF. English and
    // Spanish headings are both present because the first run used English texts and the later
    // ones Spanish.
    EXPECT_TRUE(log.contains(QRegularExpression("(^|\r\n)DATE OF CREATION: \\d\\d/")));
    EXPECT_TRUE(log.contains(QRegularExpression("(^|\r\n)FECHA DE CREACION: \\d\\d/")));
    EXPECT_TRUE(log.contains("Disco_CSV_EXPORT()"));
    EXPECT_TRUE(log.contains("Disco_XLS_EXPORT()"));
    EXPECT_TRUE(log.contains(" =>  Cerrando/Abriendo LibXL\r\n"));
    EXPECT_TRUE(log.contains("Procesando 2 filas y 24 columnas..."));
}

// When the first part has no opening hours, there are no weekday names to use as headers. The
// seven day columns must still exist, so that the columns after them keep their place, and they
// carry the header "NoDay -".
TEST_F(ExportToolTest, NoHoursInTheFirstPartGiveNoDayColumns)
{
    exporttest::RecordShape shape;
    shape.hours = false;
    shape.reviews = 0;
    QString error;
    ASSERT_TRUE(exporttest::generateProject(m_project, 2, 10, shape, &error)) << error.toStdString();
    const QStringList noDay(7, "NoDay -");
    // The seven values are not alike: the first and the last day are empty strings and the five
    // between them hold one blank. CSV, XLSX and XLS must all show this same pattern.
    const QStringList emptyWeek{"", " ", " ", " ", " ", " ", ""};

    ASSERT_EQ(exportTo("C", m_dir.path() + "/noday.csv", 0, 1).exitCode, 1);
    const QList<QByteArray> lines = readAll(m_dir.path() + "/noday.csv").split('\n');
    // Splitting at LF gives the header, two records and the empty piece after the final line
    // break, so 4 pieces. The sheets below have no such tail and give 3 rows.
    ASSERT_EQ(lines.size(), 4);
    // The check stops at "Descripci", in the middle of a header, so it does not depend on how the
    // rest of that word is written.
    EXPECT_TRUE(lines[0].contains("\"ReviewsText\"\t\"NoDay -\"\t\"NoDay -\"\t\"NoDay -\"\t\"NoDay -\"\t\"NoDay -\"\t"
                                  "\"NoDay -\"\t\"NoDay -\"\t\"Descripci"));
    EXPECT_TRUE(lines[1].contains("\t\"\"\t\" \"\t\" \"\t\" \"\t\" \"\t\" \"\t\"\"\t"));

    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        ASSERT_EQ(exportTo("X", m_dir.path() + "/noday" + type, 0, 1).exitCode, 1);
        const auto rows = exportfixture::readSheet(m_dir.path() + "/noday" + type);
        ASSERT_EQ(rows.size(), 3);
        // The day columns start at index 5, right after ReviewsText, and take indexes 5 to 11.
        EXPECT_EQ(rows[0].mid(5, 7), noDay);
        EXPECT_EQ(rows[1].mid(5, 7), emptyWeek);
    }
}

TEST_F(ExportToolTest, WrongFunctionLettersEndWithZeroAndWriteNothing)
{
    exportfixture::writeSampleProject(m_project);
    // The letters are compared exactly. Lower case is refused, and so is a quoted "C", although
    // the project path is accepted in quotes. The last entry tests an empty value.
    for (const char* letter : {"c", "x", "j", "g", "Z", "\"C\"", ""}) {
        const QString output = m_dir.path() + "/wrong.csv";
        const ToolRun wrong = run(
            {"IDIOMA=spanish", QStringLiteral("FUNCION=") + letter, "RUTAPROYECTO=" + m_project, "SALIDA=" + output});
        EXPECT_EQ(wrong.exitCode, 0) << letter;
        EXPECT_TRUE(wrong.out.isEmpty()) << letter;
        EXPECT_FALSE(QFile::exists(output));
    }
    // The log repeats the arguments one per line, separated by a bare LF and not by CR LF. The
    // text searched for comes from the first round of the loop, with the letter c.
    EXPECT_TRUE(logText().contains("Error en parametros: IDIOMA=spanish\nFUNCION=c\nRUTAPROYECTO="));
}

TEST_F(ExportToolTest, HelpAndMissingDisplay)
{
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.join('\n').contains("SALIDA=<file>"));
    EXPECT_TRUE(help.out.join('\n').contains("RUTAPROYECTO"));

    exportfixture::writeSampleProject(m_project);
    QProcessEnvironment noDisplay;
    // The empty values make run() remove these variables from the child's environment.
    // PLACEHARVEST_NO_DIALOGS has to go as well, since a value inherited from the test machine
    // would lead to the cancelled case below. The offscreen platform lets Qt itself start without
    // a display.
    noDisplay.insert("DISPLAY", "");
    noDisplay.insert("WAYLAND_DISPLAY", "");
    noDisplay.insert("PLACEHARVEST_NO_DIALOGS", "");
    noDisplay.insert("QT_QPA_PLATFORM", "offscreen");
    // Without SALIDA= the tool has to ask for the output file in a dialog, which cannot be shown
    // here. It must end with 0 and explain the reason on standard error.
    const ToolRun headless = run({"IDIOMA=spanish", "FUNCION=C", "RUTAPROYECTO=" + m_project}, noDisplay);
    EXPECT_EQ(headless.exitCode, 0);
    EXPECT_TRUE(headless.out.isEmpty());
    EXPECT_TRUE(headless.err.contains("no display")) << headless.err.toStdString();

    // With dialogs switched off the dialog counts as cancelled.
    QProcessEnvironment noDialogs;
    noDialogs.insert("PLACEHARVEST_NO_DIALOGS", "1");
    const ToolRun cancelled = run({"IDIOMA=spanish", "FUNCION=X", "RUTAPROYECTO=" + m_project}, noDialogs);
    // A cancelled dialog ends with 1, the same code as a successful export. Only the empty
    // standard output and the hint about SALIDA on standard error tell the two apart.
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_TRUE(cancelled.out.isEmpty());
    EXPECT_TRUE(cancelled.err.contains("SALIDA")) << cancelled.err.toStdString();
}

// Writes a part with one record directly through libxlsxwriter, because this case needs a real
// number cell among the text cells. The layout is the marker in row 0, the headers in row 1 and
// the record in row 2, all counted from zero.
void writeNumberCellsPart(const QString& path)
{
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "sheet1");
    worksheet_write_string(sheet, 0, 0, "[DATOS_INICIO]", nullptr);
    const QStringList header = exporttest::headerTexts();
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), header.at(c).toUtf8().constData(), nullptr);
    const QStringList fields = phv::place::fieldTexts(exporttest::sampleRecord(5));
    for (int c = 0; c < fields.size(); ++c) {
        // Column 2 gets the number 4.5 in place of its text. Row and column are the same
        // zero-based indexes that the expected log line names: "Error en fila 2, columna 2". Empty
        // fields get no cell at all.
        if (c == 2)
            worksheet_write_number(sheet, 2, lxw_col_t(c), 4.5, nullptr);
        else if (!fields.at(c).isEmpty())
            worksheet_write_string(sheet, 2, lxw_col_t(c), fields.at(c).toUtf8().constData(), nullptr);
    }
    // workbook_close() is the call that writes the file, and it also frees the book, so no other
    // cleanup follows.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

TEST_F(ExportToolTest, BadInputEndsWithAClearMessage)
{
    // One row of the table: how to damage the project, the last output line for CSV and for both
    // book formats, the exit code shared by all three, and a fragment the log must hold.
    struct Case
    {
        const char* name;
        // Runs on a newly created, empty project folder. An ASSERT inside one of these lambdas
        // leaves only the lambda, so the failure is recorded and the exports still run on whatever
        // was prepared.
        std::function<void(const QString& project)> prepare;
        QString csvMessage; // "%1" is the project folder
        QString xlsxMessage;
        int exitCode;
        QString logLine;
    };
    const QString noData = "No hay datos a tratar";
    // The cases fall into two groups. Damage that leaves no record to export ends with 0 and an
    // error message, while a narrow sheet or a wrong cell type still ends with 1 and is mentioned
    // only in the log.
    const QVector<Case> cases{
        {"part 1 is not a workbook",
         [](const QString& p) {
             exportfixture::writeSampleProject(p);
             QFile file(p + "tmp_0001.xlsx");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("just some text, not a workbook");
         },
         "No se pudo leer archivo:%1tmp_0001.xlsx", "No se pudo leer archivo Excel", 0,
         "Error creando miBookOrigen\\sheet, code: "},
        {"a sheet with ten columns",
         [](const QString& p) {
             // Marker, headers and record are all cut to ten columns, against the 24 a full part
             // has.
             QVector<QStringList> rows{{"[DATOS_INICIO]"},
                                       exporttest::headerTexts().mid(0, 10),
                                       phv::place::fieldTexts(exporttest::sampleRecord(1)).mid(0, 10)};
             ASSERT_TRUE(exporttest::writeRawPart(p + "tmp_0001.xlsx", rows));
             ASSERT_TRUE(exporttest::writeDataFile(p, 1));
         },
         "Archivo CSV creado correctamente", "Archivo Excel creado correctamente", 1, "columnas de 24"},
        {"a number where text belongs",
         [](const QString& p) {
             writeNumberCellsPart(p + "tmp_0001.xlsx");
             ASSERT_TRUE(exporttest::writeDataFile(p, 1));
         },
         "Archivo CSV creado correctamente", "Archivo Excel creado correctamente", 1, "Error en fila 2, columna 2"},
        {"a data file with no parts",
         [](const QString& p) {
             // The part files are present and readable, but the data file decides how many are
             // exported, so a count of zero means no data.
             exportfixture::writeSampleProject(p);
             ASSERT_TRUE(exporttest::writeDataFile(p, 0));
         },
         noData, noData, 0, "Partes a exportar: 0"},
        {"no data file",
         [](const QString& p) {
             exportfixture::writeSampleProject(p);
             QFile::remove(p + "$phv_scrap.tmp");
         },
         noData, noData, 0, "No se pudo leer el archivo de datos: "},
        {"a project folder that does not exist", [](const QString& p) { QDir(p).removeRecursively(); }, noData, noData,
         0, "No existe la carpeta del proyecto: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_project).removeRecursively();
        QDir().mkpath(m_project);
        // Removing the logs ties the expected log line to this case. Without it, a line from an
        // earlier case could satisfy the check.
        QDir(m_home + "LOGS").removeRecursively();
        c.prepare(m_project);
        const ToolRun csv = exportTo("C", m_dir.path() + "/bad.csv");
        EXPECT_EQ(csv.exitCode, c.exitCode);
        // arg() is called only when the message has a place marker, because Qt prints a warning
        // for arg() on a text without one. The project path already ends in a slash, so the file
        // name follows it directly.
        EXPECT_EQ(csv.lastLine(), c.csvMessage.contains("%1") ? c.csvMessage.arg(m_project) : c.csvMessage);
        for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
            const ToolRun book = exportTo("X", m_dir.path() + "/bad" + type);
            EXPECT_EQ(book.exitCode, c.exitCode);
            EXPECT_EQ(book.lastLine(), c.xlsxMessage);
        }
        EXPECT_TRUE(logText().contains(c.logLine)) << logText().toStdString();
    }

    // Missing values of a short sheet or a number cell are exported empty.
    QDir(m_project).removeRecursively();
    QDir().mkpath(m_project);
    writeNumberCellsPart(m_project + "tmp_0001.xlsx");
    ASSERT_TRUE(exporttest::writeDataFile(m_project, 1));
    ASSERT_EQ(exportTo("X", m_dir.path() + "/numbers.xlsx").exitCode, 1);
    const auto rows = exportfixture::readSheet(m_dir.path() + "/numbers.xlsx");
    ASSERT_EQ(rows.size(), 2);
    // Only the number cell at index 2 is lost. Its neighbours keep their columns, with "15" still
    // at index 3.
    EXPECT_EQ(rows[1].mid(0, 4), (QStringList{"Cafe Number 5", "Coffee shop", "", "15"}));

    // An output that cannot be created.
    exportfixture::writeSampleProject(m_project);
    // The tool does not create the missing folder for the output. It reports that the file could
    // not be created and ends with 0.
    const ToolRun noFolder = exportTo("C", m_dir.path() + "/missing/out.csv");
    EXPECT_EQ(noFolder.exitCode, 0);
    EXPECT_EQ(noFolder.lastLine(), "No se pudo crear archivo CSV");
    const ToolRun noBook = exportTo("X", m_dir.path() + "/missing/out.xls");
    EXPECT_EQ(noBook.exitCode, 0);
    EXPECT_EQ(noBook.lastLine(), "No se pudo crear archivo Excel");
}

// Part 2 of the sample project (record C) as an XLS book under its XLSX name.
void writeXlsPartC(const QString& path)
{
    exportfixture::writeSamplePart(path, 2, phv::workbook::Format::Xls);
}

// Creates the file or replaces its whole content. The text is on disk when the function returns,
// because the QFile closes as it goes out of scope.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Part 1 is good in every case here, so the export succeeds with the readable parts. The tool must
// still name each skipped part in its last output line, or the user would take the export for
// complete.
TEST_F(ExportToolTest, UnreadableLaterPartsAreSkippedAndNamed)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& project)> prepare;
        QStringList skipped; // part numbers
        bool holdsRecordC;
    };
    // A zip archive keeps its directory at the end, so cutting the file in half makes it
    // unreadable although it still starts like a zip. An XLS book under an .xlsx name also counts
    // as unreadable.
    const QVector<Case> cases{
        {"part 2 is a truncated zip",
         [](const QString& p) { QFile::resize(p + "tmp_0002.xlsx", QFileInfo(p + "tmp_0002.xlsx").size() / 2); },
         {"0002"},
         false},
        {"part 2 is an XLS book", [](const QString& p) { writeXlsPartC(p + "tmp_0002.xlsx"); }, {"0002"}, false},
        {"parts 2 and 3 unreadable, part 4 good",
         [](const QString& p) {
             // The good part 2 must be copied to part 4 before it is overwritten on the next line.
             // Record C then arrives through part 4, which proves that reading goes on after two
             // bad parts in a row.
             ASSERT_TRUE(QFile::copy(p + "tmp_0002.xlsx", p + "tmp_0004.xlsx"));
             writeText(p + "tmp_0002.xlsx", "not a workbook");
             writeXlsPartC(p + "tmp_0003.xlsx");
             ASSERT_TRUE(exporttest::writeDataFile(p, 4));
         },
         {"0002", "0003"},
         true},
    };
    const QByteArray fullCsv = exportfixture::expectedCsv({true, true});
    // Cuts off the last row, which is record C. The final CR LF starts at size - 2, so searching
    // back from size - 3 finds the one before it, and + 2 keeps that one. With "H\r\nA\r\nC\r\n"
    // (9 bytes) the search from 6 finds 4, and left(6) is "H\r\nA\r\n". This needs C to be the
    // last row without a CR LF inside.
    const QByteArray csvWithoutC = fullCsv.left(fullCsv.lastIndexOf("\r\n", fullCsv.size() - 3) + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_project).removeRecursively();
        QDir().mkpath(m_project);
        exportfixture::writeSampleProject(m_project);
        c.prepare(m_project);
        QStringList paths;
        for (const QString& number : c.skipped)
            paths << m_project + "tmp_" + number + ".xlsx";
        // The notice is appended to the normal success message. The paths must appear in the order
        // of the part numbers, separated by a comma and a blank.
        const QString skippedText = ". Partes omitidas porque no se pudieron leer: " + paths.join(", ") +
                                    ". La exportación contiene las fichas de las demás partes.";

        // An older export under the same name is replaced: the export succeeded.
        writeText(m_dir.path() + "/partial.csv", "older export");
        const ToolRun csv = exportTo("C", m_dir.path() + "/partial.csv");
        EXPECT_EQ(csv.exitCode, 1);
        EXPECT_EQ(csv.lastLine(), "Archivo CSV creado correctamente" + skippedText);
        EXPECT_EQ(readAll(m_dir.path() + "/partial.csv").toStdString(),
                  (c.holdsRecordC ? fullCsv : csvWithoutC).toStdString());

        // With the reviews in one cell each record takes one row: A and B from part 1, then C if a
        // readable part holds it.
        const auto expectedRows = exportfixture::expectedSheetRows({true, true}).mid(0, c.holdsRecordC ? 3 : 2);
        for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
            SCOPED_TRACE(type.toStdString());
            const ToolRun book = exportTo("X", m_dir.path() + "/partial" + type);
            EXPECT_EQ(book.exitCode, 1);
            EXPECT_EQ(book.lastLine(), "Archivo Excel creado correctamente" + skippedText);
            EXPECT_EQ(exportfixture::readSheet(m_dir.path() + "/partial" + type).mid(1), expectedRows);
        }
    }
    // The logs are not removed between the cases, so one look after the loop is enough to find the
    // reason for the XLS parts.
    EXPECT_TRUE(logText().contains("an XLS book under a name for XLSX")) << logText().toStdString();
}

// A failed export must not touch a file that already has the output name, neither emptying nor
// replacing it. This holds for all five output types, and no temporary file may remain beside it.
TEST_F(ExportToolTest, AFailedExportLeavesAnExistingFileAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& project)> prepare;
        QStringList outputs; // function letter + ":" + file name
    };
    const QStringList every{"C:keep.csv", "X:keep.xlsx", "X:keep.xls", "J:keep.jsonl", "G:keep.geojson"};
    // An unreadable part 1 makes the whole export fail, unlike a later part, which is skipped. The
    // other two cases have readable parts but nothing to write for the listed formats.
    const QVector<Case> cases{
        {"part 1 is not a workbook", [](const QString& p) { writeText(p + "tmp_0001.xlsx", "plain text"); }, every},
        {"part 1 is an XLS book", [](const QString& p) { writeXlsPartC(p + "tmp_0001.xlsx"); }, every},
        // A spreadsheet with only its header row is a success; the text exports need a record.
        {"no record at all",
         [](const QString& p) {
             ASSERT_TRUE(exporttest::writePart(p + "tmp_0001.xlsx", exporttest::headerTexts(), {}));
             ASSERT_TRUE(exporttest::writeDataFile(p, 1));
         },
         {"C:keep.csv", "J:keep.jsonl", "G:keep.geojson"}},
        {"no place with coordinates",
         [](const QString& p) {
             // Part 1 has to be removed first because QFile::rename() does not overwrite.
             // Afterwards record C, which has no coordinates, is the only one left, so a GeoJSON
             // would have no feature.
             ASSERT_TRUE(QFile::remove(p + "tmp_0001.xlsx"));
             ASSERT_TRUE(QFile::rename(p + "tmp_0002.xlsx", p + "tmp_0001.xlsx"));
             ASSERT_TRUE(exporttest::writeDataFile(p, 1));
         },
         {"G:keep.geojson"}},
    };
    const QString outputs = m_dir.path() + "/outputs/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_project).removeRecursively();
        QDir().mkpath(m_project);
        // The folder is rebuilt for each case, so the listing at the end shows only the files of
        // this case.
        QDir(outputs).removeRecursively();
        QDir().mkpath(outputs);
        exportfixture::writeSampleProject(m_project);
        c.prepare(m_project);
        for (const QString& output : c.outputs) {
            SCOPED_TRACE(output.toStdString());
            // "C:keep.csv" splits into the function letter, left(1), and the file name, mid(2).
            const QString path = outputs + output.mid(2);
            writeText(path, "the user's own file");
            const ToolRun tool = exportTo(output.left(1), path);
            EXPECT_EQ(tool.exitCode, 0);
            EXPECT_EQ(readAll(path).toStdString(), "the user's own file");
        }
        // Nothing left behind either, not even hidden.
        QStringList expectedNames;
        for (const QString& output : c.outputs)
            expectedNames << output.mid(2);
        // entryList() returns the names sorted, while the table lists them by function letter, so
        // they must be sorted before the comparison.
        expectedNames.sort();
        EXPECT_EQ(QDir(outputs).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedNames);
    }
}

// The places of the sample project plus a third part as JSON readers should see them.
QVector<QJsonObject> expectedPlaces()
{
    // Every place carries all these keys even when the record has no value: texts become "",
    // numbers, coordinates and hours become null, and the reviews an empty array. The three
    // bookkeeping numbers are absent here, so each place below has to give them.
    const QJsonObject empty{{"name", ""},
                            {"category", ""},
                            {"rating", QJsonValue()},
                            {"reviewCount", QJsonValue()},
                            {"reviews", QJsonArray()},
                            {"hours", QJsonValue()},
                            {"description", ""},
                            {"plusCode", ""},
                            {"address", ""},
                            {"locality", ""},
                            {"province", ""},
                            {"website", ""},
                            {"phone", ""},
                            {"email", ""},
                            {"claimStatus", ""},
                            {"latitude", QJsonValue()},
                            {"longitude", QJsonValue()},
                            {"placeLink", ""},
                            {"embedCode", ""},
                            {"mainImageUrl", ""},
                            // Parts written before the place id and status: empty texts.
                            {"placeId", ""},
                            {"businessStatus", ""}};
    // Lays the given values over a copy of the empty place. insert() replaces an existing key, so
    // a place lists only what differs from the defaults.
    auto place = [&](const QJsonObject& values) {
        QJsonObject object = empty;
        for (auto it = values.begin(); it != values.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    };
    auto review = [](const char* user, int stars, const char* comment) {
        return QJsonObject{{"user", user}, {"stars", stars}, {"comment", comment}};
    };
    const QJsonObject a = place({
        {"name", "Bar \"Pepe\" & Co"},
        {"category", "Tapas"},
        {"rating", 4.5},
        {"reviewCount", 120},
        {"reviews", QJsonArray{review("Ana", 5, "Great <b>tapas</b> & wine"), review("O'Brien", 4, "Nice\nplace")}},
        {"hours", QJsonObject{{"monday", "8:00-17:00"},
                              {"tuesday", "9:00-17:00"},
                              {"wednesday", "9:00-17:00"},
                              {"thursday", "9:00-17:00"},
                              {"friday", "9:00-18:00"},
                              {"saturday", "10:00-14:00"},
                              {"sunday", "Closed"}}},
        {"description", "Line1\nLine2"},
        {"plusCode", "8CGR+2X Madrid"},
        {"address", "Calle Mayor 1, 28013 Madrid"},
        {"locality", "Madrid"},
        {"province", "Madrid"},
        {"website", "https://bar.example/"},
        {"phone", "+34 91 000"},
        {"email", "a@b.example"},
        {"claimStatus", "No"},
        {"latitude", 40.41},
        {"longitude", -3.7},
        {"placeLink", "https://maps.example/?q=1&x=2"},
        {"embedCode", "<iframe src=\"https://m.example/e?a=1&b=2\" title='map'></iframe>"},
        {"mainImageUrl", "http://img.example/1.jpg"},
        {"rowNumber", 0},
        {"harvestWeekday", 3},
        {"writtenMark", 1},
    });
    const QJsonObject b = place({{"name", "Solo"},
                                 {"category", "Bar"},
                                 {"address", "Calle Sola 2"},
                                 {"rowNumber", 1},
                                 {"harvestWeekday", 1},
                                 {"writtenMark", 1}});
    // The hours of C name six days and leave out Saturday. They are expected as the original text,
    // not as an object with weekday keys like those of A.
    const QJsonObject c = place({
        {"name", QString::fromUtf8("Último's")},
        {"category", QString::fromUtf8("Café & Té")},
        {"reviews", QJsonArray{review("Zoe", 3, "ok")}},
        {"hours", "Sunday, 9-14;Monday, 9-14;Tuesday, 9-14;Wednesday, 9-14;Thursday, 9-14;Friday, 9-14"},
        {"description", "it's"},
        {"embedCode", "<iframe title=\"t\">"}, // a TAB in a part's cell is read as a blank
        {"rowNumber", 0},
        {"harvestWeekday", 0},
        {"writtenMark", 0},
    });
    QJsonObject week;
    for (const char* day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"})
        week.insert(day, "9:00-18:00");
    const QJsonObject d = place({{"name", "Opera Bar"},
                                 {"category", "Bar"},
                                 {"rating", 4.0},
                                 {"reviewCount", 1234},
                                 {"reviews", QJsonArray{review("Kim", 5, "Top")}},
                                 {"hours", week},
                                 {"latitude", -33.8688},
                                 {"longitude", 151.2093},
                                 {"rowNumber", 2},
                                 {"harvestWeekday", 0},
                                 {"writtenMark", 1}});
    // Values that are not numbers stay as text instead of becoming null: "12 reseñas" and "n/a"
    // are kept, while the longitude 2.1 is still converted.
    const QJsonObject e = place({{"name", "Sin sitio"},
                                 {"reviewCount", QString::fromUtf8("12 reseñas")},
                                 {"latitude", "n/a"},
                                 {"longitude", 2.1},
                                 {"rowNumber", 3},
                                 {"harvestWeekday", 5},
                                 {"writtenMark", 1}});
    // The order is that of the parts and the rows in them. The test takes A and D by their indexes
    // 0 and 3, so a new place in between would shift them.
    return {a, b, c, d, e};
}

// What Python's type() says of each field of an expected place.
QJsonObject pythonTypes(const QJsonObject& place)
{
    static const QStringList integers{"reviewCount", "rowNumber", "harvestWeekday", "writtenMark"};
    QJsonObject types;
    for (auto it = place.begin(); it != place.end(); ++it) {
        const QJsonValue value = it.value();
        // The test for a string comes before the list of integer fields. That gives "str" for the
        // review count "12 reseñas" of E, although the field is in the list.
        types.insert(it.key(), value.isNull()                ? "NoneType"
                               : value.isString()            ? "str"
                               : value.isArray()             ? "list"
                               : value.isObject()            ? "dict"
                               : integers.contains(it.key()) ? "int"
                                                             : "float");
    }
    return types;
}

TEST_F(ExportToolTest, JsonLinesAndGeoJsonAsOtherReadersSeeThem)
{
    exportfixture::writeSampleProject(m_project);
    // D covers number texts with local separators. The review count "1.234" must become 1234, with
    // the dot as thousands separator, while the rating "4.0" stays 4.0. The comma in "-33,8688"
    // and "151,2093" is a decimal mark.
    PlaceRecord d;
    d.name = "Opera Bar";
    d.category = "Bar";
    d.rating = "4.0";
    d.reviewCount = "1.234";
    d.reviewsText = exporttest::reviewsBlock({{"Kim", "5", "Top"}});
    d.openingHours = exporttest::hoursText(0, "9:00-18:00");
    d.latitude = "-33,8688";
    d.longitude = "151,2093";
    d.rowNumber = 2;
    d.harvestWeekday = 0;
    d.writtenMark = 1;
    // E has a longitude but no usable latitude, so it belongs in the JSON Lines file and must be
    // left out of the GeoJSON.
    PlaceRecord e;
    e.name = "Sin sitio";
    e.reviewCount = QString::fromUtf8("12 reseñas");
    e.latitude = "n/a";
    e.longitude = "2.1";
    e.rowNumber = 3;
    e.harvestWeekday = 5;
    e.writtenMark = 1;
    ASSERT_TRUE(exporttest::writePart(m_project + "tmp_0003.xlsx", exporttest::headerTexts(), {d, e}));
    ASSERT_TRUE(exporttest::writeDataFile(m_project, 3));

    // The layout flags do not change these formats.
    const ToolRun lines = exportTo("J", m_dir.path() + "/places", 0, 0);
    EXPECT_EQ(lines.exitCode, 1) << lines.err.toStdString();
    EXPECT_EQ(lines.lastLine(), "Archivo JSON Lines creado correctamente");
    const ToolRun geo = exportTo("G", m_dir.path() + "/places.geojson");
    EXPECT_EQ(geo.exitCode, 1) << geo.err.toStdString();
    EXPECT_EQ(geo.lastLine(), "Archivo GeoJSON creado correctamente");
    // The message names the record by its rowNumber, 3, and its name, so that the user can find
    // the place that is absent from the map file.
    EXPECT_TRUE(logText().contains("Sin coordenadas, no va al GeoJSON: fila 3, Sin sitio"));

    // Reports each place with its values and Python types, then reads the GeoJSON again through
    // ogrinfo. [:-1] drops the piece after the last line break, so a missing final break would
    // show up as a lost place. In the ogrinfo text a line that starts no new field belongs to the
    // value before it, and the POINT line ends the last field. Values are then converted by GDAL's
    // type, so they can be compared with the JSON ones.
    const QString script = R"(
import json, re, subprocess, sys
def typed(obj):
    return {'value': obj, 'types': {k: type(v).__name__ for k, v in obj.items()}}
with open(sys.argv[1], encoding='utf-8') as f:
    raw = f.read()
lines = [typed(json.loads(line)) for line in raw.split('\n')[:-1]]
with open(sys.argv[2], encoding='utf-8') as f:
    collection = json.load(f)
features = [{'geometry': ft['geometry'], 'type': ft['type'], **typed(ft['properties'])}
            for ft in collection['features']]
# GDAL's view: ogrinfo prints "  name (Type) = value"; a value may run over several lines.
text = subprocess.run(['ogrinfo', '-ro', '-al', '-q', sys.argv[2]], capture_output=True, text=True,
                      check=True).stdout
gdal, current, field = [], None, None
for line in text.split('\n'):
    if line.startswith('OGRFeature('):
        current = {'value': {}, 'types': {}}
        gdal.append(current)
        field = None
        continue
    m = re.match(r'^  (\w+) \(([\w()]+)\) = (.*)$', line)
    p = re.match(r'^  POINT \((\S+) (\S+)\)$', line)
    if current is not None and m:
        field = m.group(1)
        current['types'][field] = m.group(2)
        current['value'][field] = m.group(3)
    elif current is not None and p:
        current['point'] = [float(p.group(1)), float(p.group(2))]
        field = None
    elif field is not None:
        current['value'][field] += '\n' + line
for feature in gdal:
    for k, v in feature['value'].items():
        t = feature['types'][k]
        feature['value'][k] = (None if v == '(null)' else int(v) if t == 'Integer' else float(v) if t == 'Real'
                               else json.loads(v) if t == 'String(JSON)' else v)
json.dump({'lines': lines, 'endsWithLineBreak': raw.endswith('\n'), 'collectionType': collection['type'],
           'features': features, 'gdal': gdal}, sys.stdout)
)";
    QProcess python;
    // The JSON Lines file is opened as places.jsonl although the tool was given "/places", so this
    // also checks the added extension. The script needs the ogrinfo program, and check=True turns
    // its failure into an error code of Python.
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", script, m_dir.path() + "/places.jsonl", m_dir.path() + "/places.geojson"});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const QVector<QJsonObject> places = expectedPlaces();
    const QJsonArray lineObjects = seen["lines"].toArray();
    // Must stop the test on a mismatch because the loop below reads both lists by the same index.
    ASSERT_EQ(lineObjects.size(), places.size());
    EXPECT_TRUE(seen["endsWithLineBreak"].toBool());
    for (int i = 0; i < places.size(); ++i) {
        SCOPED_TRACE("JSON Lines, place " + std::to_string(i));
        EXPECT_EQ(lineObjects[i]["value"].toObject(), places[i]);
        EXPECT_EQ(lineObjects[i]["types"].toObject(), pythonTypes(places[i]));
    }

    // Only A and D have coordinates; GDAL sees numbers where the JSON has them.
    EXPECT_EQ(seen["collectionType"].toString(), "FeatureCollection");
    const QJsonArray features = seen["features"].toArray();
    const QJsonArray gdal = seen["gdal"].toArray();
    ASSERT_EQ(features.size(), 2);
    ASSERT_EQ(gdal.size(), 2);
    const QVector<QJsonObject> located{places[0], places[3]};
    // GeoJSON puts the longitude first. A has latitude 40.41 and longitude -3.7, so its point is
    // [-3.7, 40.41].
    const QVector<QJsonArray> points{{-3.7, 40.41}, {151.2093, -33.8688}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("GeoJSON, feature " + std::to_string(i));
        EXPECT_EQ(features[i]["type"].toString(), "Feature");
        EXPECT_EQ(features[i]["geometry"].toObject(), (QJsonObject{{"type", "Point"}, {"coordinates", points[i]}}));
        EXPECT_EQ(features[i]["value"].toObject(), located[i]);
        EXPECT_EQ(features[i]["types"].toObject(), pythonTypes(located[i]));
        // GDAL must recover the same properties, including null fields, nested hours and texts
        // with line breaks.
        EXPECT_EQ(gdal[i]["value"].toObject(), located[i]);
        EXPECT_EQ(gdal[i]["point"].toArray(), points[i]);
    }
    // GDAL gives a field one type for the whole layer, so looking at the first feature is enough.
    // An integer field written with decimals would appear as Real here, and nested arrays or
    // objects appear as String(JSON).
    const QJsonObject gdalTypes = gdal[0]["types"].toObject();
    for (const char* field : {"rating", "latitude", "longitude"})
        EXPECT_EQ(gdalTypes[field].toString(), "Real") << field;
    for (const char* field : {"reviewCount", "rowNumber", "harvestWeekday", "writtenMark"})
        EXPECT_EQ(gdalTypes[field].toString(), "Integer") << field;
    for (const char* field : {"reviews", "hours"})
        EXPECT_EQ(gdalTypes[field].toString(), "String(JSON)") << field;
}

} // namespace
