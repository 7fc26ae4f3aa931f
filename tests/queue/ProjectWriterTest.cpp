// The coordinator's project writer: places that workers stored out of order reach the
// project's workbook parts and hash.txt in job order, as a single-browser run writes them,
// once each even when a pass stops half-way.

#include "queue/ProjectWriter.h"
#include "common/ProgramEnvironment.h"
#include "core/AppContext.h"
#include "project/files/DuplicateKeys.h"
#include "common/PlaceRecord.h"
#include "project/files/ProjectDataFile.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"
#include "queue/PostgresServer.h"
#include "support/RealParts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives ProjectWriter against a real JobQueue and compares what lands on disk with lines and keys
// the tests compute themselves. The fixture opens a queue in a temporary project folder, enqueues
// four jobs, and then tests lease them, store places, complete jobs and call writeFinished(),
// which returns the number of places written or -1. Leasing has to come first, because storing and
// completing name the worker that holds the job. Results are read back from the workbook parts,
// the key file and the project data file. The printers give googletest readable text for failed
// comparisons.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace phv::queue;
using phv::project::partPath;

namespace {

enum class Backend { Sqlite, Postgresql };

// One lease length for every claim; the fixture never renews a lease, so it has to outlast the
// storing of several hundred places.
constexpr qint64 kLease = 600000;

// The key is computed from name and address, and the address from the name, so two calls with the
// same name describe the same place. Tests rely on this to provoke duplicates and to predict keys.
// The row number is left for the caller to set.
PlaceRecord placeRecord(const QString& name)
{
    PlaceRecord record;
    record.name = name;
    record.address = QStringLiteral("Calle ") + name;
    record.locality = QStringLiteral("Madrid");
    record.phone = QStringLiteral("600 000 000");
    record.harvestWeekday = 2;
    record.hash = DuplicateKeys::keyFor(record.name, record.address);
    return record;
}

// Members are destroyed in reverse order, so the queue goes before the context and the temporary
// project folder it works in.
class WriterFixture : public ::testing::Test
{
protected:
    phv_test::TemporaryProgramHome home;
    QTemporaryDir project;
    AppContext context;
    std::unique_ptr<JobQueue> queue;
    qint64 run = 0;

    // Called from SetUp, where a failed ASSERT keeps the test body from running. Returns void
    // because the ASSERT macros need it.
    void openQueue(Backend backend)
    {
        ASSERT_TRUE(project.isValid());
        QString address;
        if (backend == Backend::Postgresql) {
            if (phv_test::PostgresServer::binaryFolder().isEmpty())
                PHV_MISSING_PART("PostgreSQL server binaries are missing (scripts/setup installs them)");
            // The server is started once for the whole program and then shared. If that start
            // failed, later calls return null with the same error again. Separate tests stay apart
            // because newDatabase() gives each its own database.
            QString error;
            phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
            ASSERT_TRUE(server) << "PostgreSQL test server did not start: " << error.toStdString();
            address = server->newDatabase(&error);
            ASSERT_FALSE(address.isEmpty()) << error.toStdString();
        }
        context.language.load(QStringLiteral("spanish"), home.path());
        context.proyecto.rutaPROYECTO = folder();
        context.proyecto.xlsParteNumero = 1;
        context.proyecto.keywords = QStringLiteral("bar");
        queue = std::make_unique<JobQueue>();
        ASSERT_TRUE(queue->open(address, folder())) << queue->lastError().toStdString();
        run = queue->openRun(folder());
        ASSERT_GT(run, 0);
        // The loop index is the number by which store() and complete() later address a job, and
        // the order in which its places must be written.
        QVector<JobSpec> jobs;
        for (int i = 0; i < 4; ++i)
            jobs.append(JobSpec{i, QStringLiteral("bar"), i, QStringLiteral("{}")});
        ASSERT_TRUE(queue->enqueue(run, jobs));
    }

    // Ends in a slash, since file names are appended to it directly, as in dataFileProject().
    QString folder() const { return project.path() + QLatin1Char('/'); }

    // Leases jobs 0..3 in order to owners "w0".."w3".
    void leaseAll()
    {
        // Worker "w2" must end up with job 2, because store() and complete() build the owner name
        // from the job number.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(queue->claim(run, QStringLiteral("w%1").arg(i), kLease).has_value());
    }
    // Expects a plain success, which also covers a place taken over from a later job. A test that
    // expects a duplicate has to call storePlace() itself. A failed ASSERT here leaves only this
    // helper, not the test.
    void store(int job, const QString& name)
    {
        const PlaceRecord record = placeRecord(name);
        ASSERT_EQ(queue->storePlace(run, job, QStringLiteral("w%1").arg(job), record.hash, record), PlaceResult::Stored)
            << name.toStdString();
    }
    void complete(int job) { ASSERT_TRUE(queue->complete(run, job, QStringLiteral("w%1").arg(job))); }

    // Record lines of a part from row `firstRow` on (1: the headers too).
    static QStringList partLines(const QString& path, int firstRow = phv::project::FirstRecordRow)
    {
        // Uses EXPECT because a function that returns a value cannot use ASSERT; on a read error
        // the lines collected so far are returned. The comma expression appends the line and then
        // returns true to go on reading.
        QStringList lines;
        QString error;
        EXPECT_TRUE(phv::project::readPartRecordLines(
            path, firstRow, false, [&](int, const QString& line) { return lines.append(line), true; }, &error))
            << error.toStdString();
        return lines;
    }
    // The lines a single-browser run writes for these names from row `firstRow` of part 1 on.
    static QStringList expectedLines(const QStringList& names, int firstRow = 0)
    {
        QStringList lines;
        for (int i = 0; i < names.size(); ++i) {
            PlaceRecord record = placeRecord(names.at(i));
            // Row numbers restart in every part: with 500 records to a part, place 499 gets row
            // 499 and place 500 gets row 0 of part 2.
            record.rowNumber = (firstRow + i) % phv::project::RecordsPerPart;
            lines.append(phv::place::buildRecordLine(record));
        }
        return lines;
    }
    // Keeps the order of the file, so comparing with keysOf() checks the order as well as the
    // content. Skipping empty pieces drops the one after the last line end.
    QStringList hashFileKeys() const
    {
        return QString::fromLatin1(phv_test::readFile(DuplicateKeys::keyFilePath(folder())))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static QStringList keysOf(const QStringList& names)
    {
        QStringList keys;
        for (const QString& name : names)
            keys.append(QString::number(placeRecord(name).hash));
        return keys;
    }
    // Reads the saved file into fresh objects, so a count that was only updated in the context in
    // memory does not pass.
    STRProyecto dataFileProject() const
    {
        STRconfig config;
        STRProyecto read;
        phv::datafile::read(folder() + phv::datafile::fileName(), config, read, QStringLiteral("spanish"));
        return read;
    }
};

// names("b", 3) gives b0, b1, b2. Different prefixes keep the jobs' places distinct, so a shared
// place occurs only where a test stores one on purpose.
QStringList names(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// The same test body runs once for each backend.
class ProjectWriterTest : public WriterFixture, public ::testing::WithParamInterface<Backend>
{
protected:
    void SetUp() override { openQueue(GetParam()); }
};

TEST_P(ProjectWriterTest, PlacesStoredOutOfOrderReachThePartsInJobOrderAndLaterPassesAppendOnlyNewOnes)
{
    leaseAll();
    // Workers 1 and 2 store before worker 0; worker 0 then finds worker 2's "c0", which moves to
    // job 0 as a single-browser run would have stored it there.
    const QStringList job1 = names(QStringLiteral("b"), 300);
    for (const QString& name : job1)
        store(1, name);
    store(2, QStringLiteral("c0"));
    store(2, QStringLiteral("c1"));
    const QStringList job0 = names(QStringLiteral("a"), 260);
    for (const QString& name : job0)
        store(0, name);
    store(0, QStringLiteral("c0"));
    store(3, QStringLiteral("d0"));
    complete(1);

    ProjectWriter writer(*queue, run, context);
    // Job 0 is not finished: nothing is final yet, but the project has its first part.
    EXPECT_EQ(writer.writeFinished(), 0) << writer.lastError().toStdString();
    EXPECT_TRUE(partLines(partPath(folder(), 1)).isEmpty());

    complete(0);
    // 260 places, the moved c0 and 300 from job 1 make 561: 500 fill part 1 and 61 go to part 2.
    const QStringList first = job0 + QStringList{QStringLiteral("c0")} + job1;
    EXPECT_EQ(writer.writeFinished(), first.size()) << writer.lastError().toStdString();
    const QStringList expected = expectedLines(first);
    EXPECT_EQ(partLines(partPath(folder(), 1)), expected.mid(0, 500));
    EXPECT_EQ(partLines(partPath(folder(), 2)), expected.mid(500));
    EXPECT_EQ(hashFileKeys(), keysOf(first));
    EXPECT_EQ(context.proyecto.fichasGrabadas, first.size());
    EXPECT_EQ(context.proyecto.xlsParteNumero, 2);
    EXPECT_EQ(dataFileProject().fichasGrabadas, first.size());
    EXPECT_EQ(dataFileProject().xlsParteNumero, 2);

    // Job 3 done before job 2: still held back. Then job 2 frees both.
    complete(3);
    EXPECT_EQ(writer.writeFinished(), 0);
    complete(2);
    ProjectWriter again(*queue, run, context); // a new writer reads the kept position
    EXPECT_EQ(again.writeFinished(), 2) << again.lastError().toStdString();
    // Job 2 has only c1 left, as c0 was already written with job 0. The total is now 563, so part
    // 2 grows from 61 to 63 rows and no third part is needed.
    const QStringList all = first + QStringList{QStringLiteral("c1"), QStringLiteral("d0")};
    EXPECT_EQ(partLines(partPath(folder(), 2)), expectedLines(all).mid(500));
    EXPECT_EQ(hashFileKeys(), keysOf(all));
    EXPECT_EQ(dataFileProject().fichasGrabadas, all.size());
    EXPECT_FALSE(QFileInfo::exists(partPath(folder(), 3)));
}

INSTANTIATE_TEST_SUITE_P(Databases, ProjectWriterTest, ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgresql"; });

struct StopCase
{
    const char* name;
    ProjectWriter::Step step;
    int batch; // the pass stops in this batch (1: the rows of part 1, 2: those of part 2)
};

// Stands in the namespace of StopCase, where googletest finds it by argument-dependent lookup.
void PrintTo(const StopCase& stop, std::ostream* out)
{
    *out << stop.name;
}

class ProjectWriterStopTest : public WriterFixture, public ::testing::WithParamInterface<StopCase>
{
protected:
    void SetUp() override { openQueue(Backend::Sqlite); }
};

// A pass that stops between saving rows and moving the position (as a crash would) leaves
// rows the position does not know: the next pass counts them and writes nothing twice.
TEST_P(ProjectWriterStopTest, AStoppedPassIsFinishedWithoutWritingAnyPlaceTwice)
{
    leaseAll();
    // 523 places make two batches: 500 rows for part 1, then 23 for part 2, which are the last 20
    // of job 0 and the 3 of job 1.
    const QStringList all = names(QStringLiteral("a"), 520) + names(QStringLiteral("b"), 3);
    for (int i = 0; i < 520; ++i)
        store(0, all.at(i));
    for (int i = 520; i < all.size(); ++i)
        store(1, all.at(i));
    complete(0);
    complete(1);

    {
        ProjectWriter writer(*queue, run, context);
        int batch = 0;
        // Returning false stops the pass. The batch is counted at RowsSaved before the comparison,
        // so a case for that step stops in the right batch, and a later step still sees the same
        // number.
        writer.setStepHook([&](ProjectWriter::Step step) {
            if (step == ProjectWriter::Step::RowsSaved)
                ++batch;
            return !(batch == GetParam().batch && step == GetParam().step);
        });
        EXPECT_EQ(writer.writeFinished(), -1);
    }
    ProjectWriter restarted(*queue, run, context);
    // A stop in batch 1 leaves the position at 0, so the next pass reports all 523, including the
    // 500 rows already saved. A stop in batch 2 comes after the first 500 were recorded, which
    // leaves 23.
    const qint64 firstPass = GetParam().batch == 1 ? 0 : 500;
    EXPECT_EQ(restarted.writeFinished(), all.size() - firstPass) << restarted.lastError().toStdString();
    const QStringList expected = expectedLines(all);
    EXPECT_EQ(partLines(partPath(folder(), 1)), expected.mid(0, 500));
    EXPECT_EQ(partLines(partPath(folder(), 2)), expected.mid(500));
    EXPECT_EQ(hashFileKeys(), keysOf(all));
    EXPECT_EQ(dataFileProject().fichasGrabadas, all.size());
    EXPECT_EQ(dataFileProject().xlsParteNumero, 2);
    EXPECT_EQ(restarted.writeFinished(), 0);

    // Parts that disagree with the position are errors, never rewritten or skipped silently.
    ASSERT_TRUE(QFile::remove(partPath(folder(), 2)));
    EXPECT_EQ(restarted.writeFinished(), -1);
    EXPECT_TRUE(restarted.lastError().contains(QStringLiteral("is missing"))) << restarted.lastError().toStdString();
    // The copy has 500 rows where the position accounts for 23. QFile::copy does not overwrite, so
    // this also fails if the pass before had created part 2 again.
    ASSERT_TRUE(QFile::copy(partPath(folder(), 1), partPath(folder(), 2)));
    EXPECT_EQ(restarted.writeFinished(), -1);
    EXPECT_TRUE(restarted.lastError().contains(QStringLiteral("rows more than the places written")))
        << restarted.lastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stops, ProjectWriterStopTest,
                         ::testing::Values(StopCase{"RowsSavedInPartOne", ProjectWriter::Step::RowsSaved, 1},
                                           StopCase{"KeysWrittenInPartOne", ProjectWriter::Step::KeysWritten, 1},
                                           StopCase{"RowsSavedInPartTwo", ProjectWriter::Step::RowsSaved, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class ProjectWriterLayoutTest : public WriterFixture
{
protected:
    void SetUp() override { openQueue(Backend::Sqlite); }

    // The single-browser run's own writing: a new part, rows with the run's row counter,
    // each key to hash.txt after its row.
    void runWrites(AppContext& runContext, const QStringList& places)
    {
        phv::project::TemporaryWorkbook workbook{phv::ProgramEnvironment::fromProcess().waitScale, runContext.dialogs};
        RecordLines lines;
        // openQueue() set the part number to 1; from 0, the part started here is the one read back
        // as part 1.
        runContext.proyecto.xlsParteNumero = 0;
        ASSERT_TRUE(phv::project::startWorkbookPart(runContext, workbook, lines, false,
                                                    phv::place::headerTexts(runContext.language)));
        DuplicateKeys keys;
        for (int i = 0; i < places.size(); ++i) {
            PlaceRecord record = placeRecord(places.at(i));
            record.rowNumber = i;
            ASSERT_TRUE(workbook.write(record));
            ASSERT_TRUE(keys.add(record.hash, true, runContext.proyecto.rutaPROYECTO));
            // Counted in the context, so a writer that is given this context later continues from
            // it.
            ++runContext.proyecto.fichasGrabadas;
        }
        ASSERT_TRUE(workbook.close());
    }
};

// A project that a single-browser run began, continued by the coordinator, reads back exactly
// as if the single-browser run had written every place: marker row, headers, row numbers.
TEST_F(ProjectWriterLayoutTest, AContinuedProjectReadsBackAsASingleBrowserRunsPart)
{
    const QStringList places = names(QStringLiteral("x"), 5);
    QTemporaryDir reference;
    AppContext referenceContext;
    // The header texts come from the language, so both projects need the same one for their header
    // rows to match.
    referenceContext.language = context.language;
    referenceContext.proyecto.rutaPROYECTO = reference.path() + QLatin1Char('/');
    runWrites(referenceContext, places);

    runWrites(context, places.mid(0, 2));
    // Makes the keys of x0 and x1 known to the queue before workers store, which is why x0 is
    // refused as a duplicate below.
    ASSERT_TRUE(queue->addProjectKeyFile(run, folder()));
    leaseAll();
    for (const QString& name : places.mid(2))
        store(0, name);
    EXPECT_EQ(
        queue->storePlace(run, 0, QStringLiteral("w0"), placeRecord(places.at(0)).hash, placeRecord(places.at(0))),
        PlaceResult::Duplicate);
    complete(0);

    ProjectWriter writer(*queue, run, context);
    EXPECT_EQ(writer.writeFinished(), 3) << writer.lastError().toStdString();
    // Row 0 includes the marker row and the headers, hence two lines more than the five places.
    const QStringList written = partLines(partPath(folder(), 1), 0);
    EXPECT_EQ(written.size(), 2 + places.size());
    EXPECT_EQ(written, partLines(partPath(referenceContext.proyecto.rutaPROYECTO, 1), 0));
    EXPECT_EQ(hashFileKeys(), keysOf(places));
    // Two places counted by the first run and three by the writer.
    EXPECT_EQ(dataFileProject().fichasGrabadas, places.size());
    EXPECT_EQ(dataFileProject().xlsParteNumero, 1);
}

} // namespace
