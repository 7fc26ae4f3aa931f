// The temporary workbook writer (tasks, row writes, error texts, silent cases, crash
// safety).

#include "common/ProgramEnvironment.h"
#include "project/workbook/WorkbookTestSupport.h"

#include "common/LanguageTable.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"
#include "project/workbook/SheetRowReader.h"
#include "project/workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace phv::project;
using phv::workbook::Row;
using phv::workbook::SheetRowReader;

namespace {

// Tail shared by the messages of a failed append, write and close. The expected texts below are
// built from it, so its CR LF pairs have to match the writer's text exactly.
const QString kAdvice = QStringLiteral("\r\n\r\nAsegúrate de que no está abierto o que tienes permisos de escritura");

// Builds a record whose values are awkward to store: entities, quotes, markup, CR inside texts and
// a negative hash. The fields not set here keep their defaults. rowNumber counts records from 0,
// while the sheet has a marker row and a header row first, so record 0 belongs in sheet row 2 and
// record 1 in row 3.
PlaceRecord makeRecord(int rowNumber, const QString& name)
{
    PlaceRecord r;
    r.name = name;
    r.category = QStringLiteral("Bar");
    r.rating = QStringLiteral("4,5");
    r.reviewCount = QStringLiteral("120");
    r.reviewsText = QStringLiteral("<reviews><review><user>Ana &amp; Luis</user><stars>5</stars>"
                                   "<userComment>Muy bien\rsegunda línea</userComment></review></reviews>");
    r.openingHours = QStringLiteral("lunes,9-14;martes,9-14");
    r.description = QStringLiteral("Terraza\r\"Wi-Fi\"");
    r.address = QStringLiteral("Calle Mayor 1, 28013 Madrid");
    r.locality = QStringLiteral("Madrid");
    r.province = QStringLiteral("Madrid");
    r.website = QStringLiteral("https://bar.example/?a=1&b=2");
    r.email = QStringLiteral("[ Buscando... ]");
    r.claimStatus = QStringLiteral("No");
    r.latitude = QStringLiteral("40.4168");
    r.longitude = QStringLiteral("-3.7038");
    r.embedCode = QStringLiteral("<iframe src='https://maps.example/embed'></iframe>");
    r.mainImageUrl = QStringLiteral("http://img.example/a.jpg");
    r.rowNumber = rowNumber;
    r.harvestWeekday = 3;
    r.writtenMark = 1;
    // Goes into the last column, 23, so finding it again in a stored row shows that the row was
    // written to its end.
    r.hash = -123456789;
    return r;
}

class WriterTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    QByteArray oldHome;
    QStringList boxes;
    LanguageTable language;
    std::shared_ptr<phv::UserDialogs> dialogs = std::make_shared<phv::UserDialogs>(true);

    void SetUp() override
    {
        oldHome = qgetenv("PLACEHARVEST_HOME");
        qputenv("PLACEHARVEST_HOME", home.path().toUtf8());
        phv::trace::openNew(QStringLiteral("FECHA DE CREACION:"));
        dialogs->setTraceSink([this](const QString& text) {
            boxes << text;
            phv::trace::line(text, -1);
        });
        language.load(QStringLiteral("spanish"), home.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        phv::trace::close();
        if (oldHome.isNull())
            qunsetenv("PLACEHARVEST_HOME");
        else
            qputenv("PLACEHARVEST_HOME", oldHome);
    }
    QString traceText() const
    {
        QFile f(phv::trace::currentFile());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QStringList headers() const { return phv::place::headerTexts(language); }
    std::vector<QStringList> rowsOf(const QString& path) const
    {
        std::vector<QStringList> rows;
        QString error;
        auto reader = SheetRowReader::open(path, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        Row row;
        while (reader && reader->next(row))
            rows.push_back(row.cells);
        return rows;
    }
};

} // namespace

TEST_F(WriterTest, CreateWriteRewriteCloseAppendProduceThePartLayout)
{
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
    const QString part = home.filePath(QStringLiteral("project/tmp_0001.xlsx"));
    QDir().mkpath(QFileInfo(part).path());
    writer.setCurrentPart(part);

    ASSERT_TRUE(writer.create(QString(), headers()));
    EXPECT_EQ(writer.lastResult(), QStringLiteral("ok"));
    ASSERT_TRUE(QFileInfo(part).isFile()) << "create saves the part at once";

    PlaceRecord first = makeRecord(0, QStringLiteral("Bar \"Pepe\" & Co\rsegunda"));
    PlaceRecord second = makeRecord(1, QStringLiteral("Café 😀"));
    ASSERT_TRUE(writer.write(first));
    ASSERT_TRUE(writer.write(second));
    // Saved after every record: what is on disk already holds both.
    EXPECT_EQ(rowsOf(part).size(), 4u);

    first.email = QStringLiteral("info@bar.example");
    ASSERT_TRUE(writer.rewrite(first));
    ASSERT_TRUE(writer.close());
    EXPECT_FALSE(writer.isOpen());

    auto rows = rowsOf(part);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], QStringLiteral("[DATOS_INICIO]"));
    EXPECT_EQ(rows[1], headers());
    EXPECT_EQ(rows[2], phv::place::fieldTexts(first)) << "rewrite of row number 0 replaced row 2";
    EXPECT_EQ(rows[2][phv::place::ColEmail], QStringLiteral("info@bar.example"));
    EXPECT_EQ(rows[3], phv::place::fieldTexts(second));
    EXPECT_EQ(rows[3][phv::place::ColHash], QStringLiteral("-123456789"));

    // An independent reader sees the same cells.
    QString error;
    const auto cells = workbooktest::readExternally(QStringLiteral("read_xlsx.py"), part, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(cells.at({2, 0}).text, first.name);
    EXPECT_EQ(cells.at({3, 0}).text, second.name);
    EXPECT_EQ(cells.at({2, 20}).text, QStringLiteral("0"));

    // Continuing the part: "append" opens it, "write" goes to the next free row.
    ASSERT_TRUE(writer.append(part));
    PlaceRecord third = makeRecord(2, QStringLiteral("Tercero"));
    ASSERT_TRUE(writer.write(third));
    ASSERT_TRUE(writer.close());
    rows = rowsOf(part);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][0], QStringLiteral("Tercero"));
    EXPECT_EQ(rows[2][0], first.name);

    const QString trace = traceText();
    EXPECT_TRUE(trace.contains(QStringLiteral("SaveXLSTmp() Tarea: create")));
    EXPECT_TRUE(trace.contains(QStringLiteral("CREATE ARCHIVO: ") + part));
    EXPECT_TRUE(trace.contains(QStringLiteral("APPEND ARCHIVO: ") + part));
    EXPECT_TRUE(trace.contains(QStringLiteral("CERRANDO ARCHIVO: ") + part));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WriterTest, XlsExtensionInCapitalsWritesAnXlsBook)
{
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
    const QString part = home.filePath(QStringLiteral("PART.XLS"));
    ASSERT_TRUE(writer.create(part, headers()));
    const PlaceRecord record = makeRecord(0, QStringLiteral("Ñandú"));
    ASSERT_TRUE(writer.write(record));
    ASSERT_TRUE(writer.close());
    QFile f(part);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\xD0\xCF\x11\xE0")) << "a compound file, not a zip";
    QString error;
    const auto cells = workbooktest::readExternally(QStringLiteral("read_xls.py"), part, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(cells.at({2, 0}).text, QStringLiteral("Ñandú"));
    EXPECT_EQ(cells.at({0, 0}).text, QStringLiteral("[DATOS_INICIO]"));
}

// The place id and the status go after the 24 columns, in both part formats: the record
// line and the 24 cells stay as they were, project opening gets them back, a rewrite keeps
// them, and a record without them (as every part written before) leaves its row as it was.
TEST_F(WriterTest, PlaceIdAndStatusFollowThe24Columns)
{
    for (const char* name : {"tmp_0001.xlsx", "PART.XLS"}) {
        TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
        const QString part = home.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(writer.create(part, headers()));
        PlaceRecord known = makeRecord(0, QStringLiteral("Horno"));
        known.placeId = QStringLiteral("0x0d42:0x9a1b");
        known.businessStatus = QStringLiteral("temporarily_closed");
        const PlaceRecord before = makeRecord(1, QStringLiteral("Sin id"));
        ASSERT_TRUE(writer.write(known));
        ASSERT_TRUE(writer.write(before));
        known.email = QStringLiteral("horno@example.org");
        ASSERT_TRUE(writer.rewrite(known));
        ASSERT_TRUE(writer.close());

        const auto rows = rowsOf(part);
        ASSERT_EQ(rows.size(), 4u) << name;
        // The reader gives every row the sheet's width: the header and the row without an id
        // end in two empty cells.
        EXPECT_EQ(rows[1].mid(0, phv::place::ColumnCount), headers()) << name;
        EXPECT_EQ(rows[1].mid(PlaceIdColumn).join(QString()), QString()) << name;
        EXPECT_EQ(rows[2].mid(0, phv::place::ColumnCount), phv::place::fieldTexts(known)) << name;
        EXPECT_EQ(rows[2].mid(PlaceIdColumn), QStringList({known.placeId, known.businessStatus})) << name;
        EXPECT_EQ(rows[3].mid(0, phv::place::ColumnCount), phv::place::fieldTexts(before)) << name;
        EXPECT_EQ(rows[3].mid(PlaceIdColumn).join(QString()), QString()) << name;

        QStringList lines;
        ASSERT_TRUE(readPartRecordLines(part, phv::projectformat::FirstRecordRow, false,
                                        [&](int, const QString& line) { return lines << line, true; }));
        ASSERT_EQ(lines.size(), 2) << name;
        EXPECT_EQ(lines[0].count(QLatin1Char('\n')), phv::place::ColumnCount - 1) << name;

        RecordLines loaded;
        ASSERT_TRUE(loadPartIntoRecords(part, loaded, false)) << name;
        ASSERT_EQ(loaded.recordCount(), 2) << name;
        EXPECT_EQ(loaded.records[0].placeId, known.placeId) << name;
        EXPECT_EQ(loaded.records[0].businessStatus, known.businessStatus) << name;
        EXPECT_EQ(loaded.records[0].email, known.email) << name;
        EXPECT_TRUE(loaded.records[1].placeId.isEmpty() && loaded.records[1].businessStatus.isEmpty()) << name;
        EXPECT_EQ(loaded.lines[0].count(QLatin1Char('\n')), phv::place::ColumnCount - 1) << name;
    }
    QString error;
    const auto cells = workbooktest::readExternally(QStringLiteral("read_xlsx.py"),
                                                    home.filePath(QStringLiteral("tmp_0001.xlsx")), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(cells.at({2, PlaceIdColumn}).text, QStringLiteral("0x0d42:0x9a1b"));
    EXPECT_EQ(cells.at({2, BusinessStatusColumn}).text, QStringLiteral("temporarily_closed"));
    EXPECT_EQ(cells.count({3, PlaceIdColumn}), 0u);
}

TEST_F(WriterTest, FailuresGiveTheirResultMessageAndBoxOrStaySilent)
{
    const QString missing = home.filePath(QStringLiteral("nowhere/tmp_0001.xlsx"));
    const PlaceRecord record = makeRecord(0, QStringLiteral("Bar Uno"));
    const QString writeFailure = QStringLiteral("No se pudo grabar linea en ") + missing + kAdvice +
                                 QStringLiteral(" (Bar Uno, Madrid, Madrid)");
    using Task = std::function<bool(TemporaryWorkbook&)>;
    const Task close = [](TemporaryWorkbook& w) { return w.close(); };
    struct Case
    {
        const char* label;
        std::function<void(TemporaryWorkbook&)> prepare;
        Task task;
        QString result;
        QString messageStart;
        bool box;
    };
    const std::vector<Case> cases = {
        {"close without a book", {}, close, QStringLiteral("error:close"), QStringLiteral("xls book id nulled"), false},
        {"append of a missing file",
         {},
         [](TemporaryWorkbook& w) { return w.append(); },
         QStringLiteral("error:append"),
         QStringLiteral("No se pudo 'append' archivo ") + missing + kAdvice,
         true},
        {"write without a book",
         {},
         [&](TemporaryWorkbook& w) { return w.write(record); },
         QStringLiteral("error:write"),
         writeFailure,
         false},
        {"create that cannot be saved",
         {},
         [&](TemporaryWorkbook& w) { return w.create(QString(), headers()); },
         QStringLiteral("GrabarEnDisco"),
         QStringLiteral("No se pudo grabar en disco la tarea 'create'\r\n"),
         true},
        {"write that cannot be saved", [&](TemporaryWorkbook& w) { w.create(missing, headers()); },
         [&](TemporaryWorkbook& w) { return w.write(record); }, QStringLiteral("GrabarEnDisco"),
         QStringLiteral("No se pudo grabar en disco la tarea 'write'\r\n"), false},
        {"close that cannot be saved", [&](TemporaryWorkbook& w) { w.create(missing, headers()); }, close,
         QStringLiteral("error:close"), QStringLiteral("No se pudo cerrar archivo ") + missing + kAdvice, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
        writer.setCurrentPart(missing);
        if (c.prepare)
            c.prepare(writer);
        boxes.clear();
        EXPECT_FALSE(c.task(writer));
        EXPECT_EQ(writer.lastResult(), c.result);
        EXPECT_TRUE(writer.lastMessage().startsWith(c.messageStart)) << writer.lastMessage().toStdString();
        const QString title = QStringLiteral("ERROR (") + c.result + QStringLiteral(") en SaveCSVTmp()");
        EXPECT_EQ(boxes.size(), c.box ? 1 : 0) << boxes.join(QLatin1Char('\n')).toStdString();
        if (c.box && !boxes.isEmpty()) {
            EXPECT_TRUE(boxes[0].contains(title + QStringLiteral(": ") + writer.lastMessage()));
        }
        EXPECT_TRUE(traceText().contains(title + QStringLiteral(", ") + writer.lastMessage()));
    }
    EXPECT_TRUE(
        traceText().contains(QStringLiteral("ERROR CERRANDO ARCHIVO: ") + missing + QStringLiteral(", errorCODE: ")));
    // The record's name closes a failed save of a record.
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
    writer.create(missing, headers());
    writer.rewrite(record);
    EXPECT_TRUE(writer.lastMessage().endsWith(QStringLiteral("\r\n (Bar Uno)"))) << writer.lastMessage().toStdString();
}

// The program's writer takes its boxes' texts from the interface's table.
TEST_F(WriterTest, FailureBoxesSpeakTheInterfaceLanguage)
{
    const QString missing = home.filePath(QStringLiteral("nowhere/tmp_0001.xlsx"));
    const struct
    {
        const char* language;
        QString append;
        QString close;
    } cases[] = {
        {"english",
         QStringLiteral("Could not 'append' file %1\r\n\r\nMake sure it is not open and that you may write to it"),
         QStringLiteral("Could not close file %1\r\n\r\nMake sure it is not open and that you may write to it")},
        {"spanish", QStringLiteral("No se pudo 'append' archivo %1") + kAdvice,
         QStringLiteral("No se pudo cerrar archivo %1") + kAdvice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        AppContext context;
        context.dialogs = dialogs;
        context.language.load(QString::fromLatin1(c.language), home.path() + QLatin1Char('/'));
        TemporaryWorkbook& writer = phv::project::temporaryWorkbook(context);
        writer.setCurrentPart(missing);
        boxes.clear();
        EXPECT_FALSE(writer.append());
        EXPECT_EQ(writer.lastMessage(), c.append.arg(missing));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].endsWith(c.append.arg(missing))) << boxes[0].toStdString();
        writer.create(missing, headers());
        EXPECT_FALSE(writer.close());
        EXPECT_EQ(writer.lastMessage(), c.close.arg(missing));
    }
}

TEST_F(WriterTest, FailedRowWriteIsRetriedTenTimesAndNamesTheLastColumn)
{
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
    int pauses = 0;
    writer.setRetryPause([&] { ++pauses; });
    const QString part = home.filePath(QStringLiteral("tmp_0001.xlsx"));
    ASSERT_TRUE(writer.create(part, headers()));
    PlaceRecord beyond = makeRecord(phv::workbook::XlsxMaxRows, QStringLiteral("Fuera"));
    EXPECT_FALSE(writer.rewrite(beyond));
    EXPECT_EQ(writer.lastResult(), QStringLiteral("error:write"));
    EXPECT_EQ(pauses, 9);
    EXPECT_TRUE(boxes.isEmpty()) << "row writes never interrupt a run with a box";
    const QString expected = QStringLiteral("error al escribir en %1 #colHash 23").arg(phv::workbook::XlsxMaxRows + 2);
    EXPECT_EQ(traceText().count(expected), 10);
    EXPECT_EQ(writer.writeRecordRow(beyond, -1), QStringLiteral("error al escribir en -1 #colHash 23"));

    // A value longer than a cell can hold is cut, and the record is still stored.
    PlaceRecord huge = makeRecord(0, QStringLiteral("Largo"));
    huge.description = QString(40000, QLatin1Char('d'));
    ASSERT_TRUE(writer.rewrite(huge));
    ASSERT_TRUE(writer.close());
    const auto rows = rowsOf(part);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][phv::place::ColDescription].size(), phv::workbook::MaxCellTextLength);
    EXPECT_EQ(rows[2][phv::place::ColHash], QStringLiteral("-123456789"));
}

TEST_F(WriterTest, StartingPartsCreatesTheProjectAndCountsParts)
{
    AppContext context;
    context.config.idiomaPrograma = QStringLiteral("spanish");
    context.proyecto.idKeyword = 4;
    context.proyecto.pagina = 7;
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, dialogs};
    EXPECT_FALSE(writer.hasProjectPart());
    RecordLines lines;
    lines.appendRecord(makeRecord(0, QStringLiteral("old")));
    int cleared = 0;

    ASSERT_TRUE(startWorkbookPart(context, writer, lines, true, headers(), [&] { ++cleared; }));
    const STRProyecto& project = context.proyecto;
    EXPECT_TRUE(project.rutaPROYECTO.startsWith(home.path() + QStringLiteral("/TempPRJ/")));
    EXPECT_TRUE(project.rutaPROYECTO.endsWith(project.idUnico + QLatin1Char('/')));
    EXPECT_EQ(project.idUnico.size(), 14);
    EXPECT_EQ(project.xlsParteNumero, 1);
    EXPECT_EQ(project.idKeyword, 0);
    EXPECT_EQ(project.pagina, 0);
    EXPECT_EQ(project.idiomaProyecto, QStringLiteral("spanish"));
    EXPECT_EQ(writer.currentPart(), project.rutaPROYECTO + QStringLiteral("tmp_0001.xlsx"));
    EXPECT_TRUE(writer.hasProjectPart());
    EXPECT_EQ(lines.recordCount(), 0);
    EXPECT_EQ(lines.lineCount(), 0);
    EXPECT_EQ(cleared, 1);

    const PlaceRecord record = makeRecord(0, QStringLiteral("Primero"));
    ASSERT_TRUE(writer.write(record));
    auto rows = rowsOf(writer.currentPart());
    ASSERT_EQ(rows.size(), 3u) << "the first record of a new part goes to row 2";
    EXPECT_EQ(rows[2][0], QStringLiteral("Primero"));
    ASSERT_TRUE(writer.close());

    ASSERT_TRUE(startWorkbookPart(context, writer, lines, false, headers()));
    EXPECT_EQ(project.xlsParteNumero, 2);
    EXPECT_EQ(writer.currentPart(), project.rutaPROYECTO + QStringLiteral("tmp_0002.xlsx"));
    EXPECT_TRUE(QFileInfo(writer.currentPart()).isFile());
}

// Crash safety: a writer killed at random moments while it saves record after record never
// leaves a part that cannot be read, and never loses a record it reported as saved.
TEST(TemporaryWorkbookCrash, Child)
{
    const QString part = qEnvironmentVariable("PHV_CRASH_CHILD_PART");
    if (part.isEmpty())
        GTEST_SKIP() << "helper process of TemporaryWorkbookCrash.KilledWriterLeavesAReadablePart";
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale,
                             std::make_shared<phv::UserDialogs>(true)};
    writer.setCurrentPart(part);
    if (QFileInfo(part).isFile())
        ASSERT_TRUE(writer.append());
    else
        ASSERT_TRUE(writer.create(QString(), QStringList(24, QStringLiteral("h"))));
    for (int i = 0; i < 100000; ++i) {
        PlaceRecord record = makeRecord(0, QStringLiteral("record %1").arg(i));
        record.description = QString(2000, QLatin1Char('z'));
        ASSERT_TRUE(writer.write(record));
        std::printf("saved %d\n", writer.sheet()->lastRow() - 2);
        std::fflush(stdout);
    }
}

TEST(TemporaryWorkbookCrash, KilledWriterLeavesAReadablePart)
{
    QTemporaryDir dir;
    const QString part = dir.filePath(QStringLiteral("tmp_0001.xlsx"));
    int savedBefore = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PHV_CRASH_CHILD_PART"), part);
        env.insert(QStringLiteral("PLACEHARVEST_HOME"), dir.path());
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=TemporaryWorkbookCrash.Child")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it save a few records, then kill it at an arbitrary moment.
        QByteArray output;
        while (output.count("saved") < 3 && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            output += child.readAllStandardOutput();
        }
        QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
        child.kill();
        child.waitForFinished(10000);
        output += child.readAllStandardOutput();
        const int reported = output.count("saved");
        ASSERT_GE(reported, 3) << child.readAllStandardError().toStdString();

        QString error;
        auto reader = SheetRowReader::open(part, &error);
        ASSERT_TRUE(reader) << "the part must stay readable: " << error.toStdString();
        const int records = reader->lastRow() - 2;
        EXPECT_GE(records, savedBefore + reported) << "every reported save is on disk";
        EXPECT_LE(records, savedBefore + reported + 1);
        Row row;
        while (reader->next(row)) {
            if (row.index >= 2) {
                ASSERT_TRUE(row.cells[0].startsWith(QStringLiteral("record "))) << row.index;
                ASSERT_EQ(row.cells[6].size(), 2000) << row.index;
                ASSERT_EQ(row.cells[23], QStringLiteral("-123456789")) << row.index;
            }
        }
        EXPECT_TRUE(reader->errorMessage().isEmpty());
        savedBefore = records;
    }
    // The next "append" clears what the killed saves left beside the part.
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale,
                             std::make_shared<phv::UserDialogs>(true)};
    ASSERT_TRUE(writer.append(part));
    const QStringList rest = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(rest, QStringList{QStringLiteral("tmp_0001.xlsx")});
}
