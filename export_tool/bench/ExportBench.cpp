// phv_export_bench: generates a project of realistic records, exports it to CSV, XLSX and
// XLS with the real phvexport_v2.dat (one process each, so every peak memory figure is its
// own) and compares each export with a baseline that writes the same cells straight away:
// plain buffered writes of the CSV bytes, libxlsxwriter in constant-memory mode for XLSX,
// and our streaming XLS writer for XLS. A baseline writes every record of the project (all
// distinct); the time it spends making its cells is not counted.
// Also times the "write" task on a full part.
//
//     phv_export_bench [--records 100000] [--part 500] [--reviews 6] [--dir /tmp/x] [--keep]

#include "export_tool/ExportLayout.h"
#include "export_tool/FreeMemory.h"
#include "export_tool/testkit/ProjectGenerator.h"

#include "common/LanguageTable.h"
#include "project/files/ProjectFormat.h"
#include "project/workbook/StreamingSheetWriter.h"
#include "project/workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
#include <xlsxwriter.h>

extern char** environ;

namespace {

struct Options
{
    int records = 100000;
    int part = 500;
    int reviews = 6;
    int comment = 420;
    QString dir;
    bool keep = false;
    QString baseline; // child mode: csv, xlsx or xls
    QString output;   // child mode: file to write
};

struct Measure
{
    double seconds = 0;
    double cpuSeconds = 0; // user + system: steadier than wall time on a busy machine
    long long peakKb = 0;
    int exitCode = -1;
};

exporttest::RecordShape shapeOf(const Options& options)
{
    exporttest::RecordShape shape;
    shape.reviews = options.reviews;
    shape.reviewCommentLength = options.comment;
    shape.descriptionLength = 240;
    return shape;
}

// Runs a program and reports its wall time, exit code and peak resident memory.
Measure runMeasured(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    Measure measure;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return measure;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.seconds = timer.nsecsElapsed() / 1e9;
    measure.peakKb = usage.ru_maxrss;
    measure.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    measure.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measure;
}

long long outputBytes(const QString& folder, const QString& prefix)
{
    long long total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList({prefix + "*"}, QDir::Files))
        total += info.size();
    return total;
}

// The cells of a block of records in the benchmark's layout (hours per weekday, reviews in
// one cell): the same records, numbered per part, as the generated project holds.
struct BaselineRows
{
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<QByteArray> csvLines;
    QByteArray csvHeader;
};

BaselineRows baselineRows(const Options& options, int first = 0, int count = -1)
{
    LanguageTable language;
    language.load("spanish", QString());
    ExportLayout layout(false, true, language);
    BaselineRows result;
    if (count < 0)
        count = qMin(options.records, options.part);
    const int part = qMax(1, options.part);
    {
        const SourceRecord source =
            exportrows::recordFromCells(phv::place::fieldTexts(exporttest::sampleRecord(0, shapeOf(options))), true);
        layout.setDayNames(exportrows::weekdayNames(source.fields.value(5), source.harvestWeekday));
        result.header = layout.spreadsheetHeader(exporttest::headerTexts());
        result.csvHeader = layout.csvHeaderLine(exporttest::headerTexts());
    }
    for (int i = first; i < first + count; ++i) {
        PlaceRecord record = exporttest::sampleRecord(i, shapeOf(options));
        record.rowNumber = i % part;
        const SourceRecord source = exportrows::recordFromCells(phv::place::fieldTexts(record), true);
        std::vector<QStringList> rows;
        layout.spreadsheetRows(source, rows);
        result.rows.push_back(rows.front());
        QByteArray line;
        layout.appendCsvLines(source, line);
        result.csvLines.push_back(line);
    }
    return result;
}

double cpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// A baseline writes every record of the project, all distinct as in the project, so the XLS
// string table does the same work as in the export. Its cells are made block by block (one
// part's worth at a time, so memory stays flat); the time spent making them is measured and
// taken off the time of the whole process, which keeps the start-up and shut-down costs that
// the export has too.
class GenerationClock
{
public:
    void start()
    {
        m_cpuStart = cpuNow();
        m_wall.start();
    }
    void stop()
    {
        m_cpu += cpuNow() - m_cpuStart;
        m_wallSeconds += m_wall.nsecsElapsed() / 1e9;
    }
    // Reported to the parent through a small file next to the output.
    bool report(const QString& output) const
    {
        QFile file(output + ".times");
        return file.open(QIODevice::WriteOnly) &&
               file.write(QByteArray::number(m_wallSeconds, 'f', 6) + ' ' + QByteArray::number(m_cpu, 'f', 6)) > 0;
    }

private:
    double m_cpu = 0;
    double m_cpuStart = 0;
    double m_wallSeconds = 0;
    QElapsedTimer m_wall;
};

int runBaseline(const Options& options)
{
    const int count = options.records;
    const int block = qMax(1, options.part);
    GenerationClock clock;
    BaselineRows cells;
    int cellsFirst = -1;
    // The cells of record `i`, made untimed when a new block starts.
    auto ensureBlock = [&](int i) {
        const int first = i - i % block;
        if (first == cellsFirst)
            return;
        clock.start();
        cells = baselineRows(options, first, qMin(block, count - first));
        cellsFirst = first;
        clock.stop();
    };
    if (options.baseline == "csv") {
        cells = baselineRows(options, 0, 0);
        QFile file(options.output);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray buffer = cells.csvHeader;
        for (int i = 0; i < count; ++i) {
            ensureBlock(i);
            buffer += cells.csvLines[size_t(i - cellsFirst)];
            if (buffer.size() >= (1 << 20)) {
                file.write(buffer);
                buffer.clear();
            }
        }
        file.write(buffer);
        const bool ok = file.flush();
        file.close();
        return ok && clock.report(options.output) ? 0 : 2;
    }
    if (options.baseline == "xlsx") {
        cells = baselineRows(options, 0, 0);
        // The same cells per book as the export: a new book after 150000 rows.
        int written = 0;
        int book = 0;
        while (written < count) {
            lxw_workbook_options lxwOptions{};
            lxwOptions.constant_memory = LXW_TRUE;
            const QByteArray path = (options.output + QString("_%1.xlsx").arg(book++, 3, 10, QChar('0'))).toLocal8Bit();
            lxw_workbook* workbook = workbook_new_opt(path.constData(), &lxwOptions);
            lxw_worksheet* sheet = workbook_add_worksheet(workbook, "sheet1");
            for (int c = 0; c < cells.header.size(); ++c)
                worksheet_write_string(sheet, 0, lxw_col_t(c), cells.header.at(c).toUtf8().constData(), nullptr);
            for (int row = 1; row <= 150000 && written < count; ++row, ++written) {
                ensureBlock(written);
                const QStringList& values = cells.rows[size_t(written - cellsFirst)];
                for (int c = 0; c < values.size(); ++c) {
                    if (!values.at(c).isEmpty())
                        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c), values.at(c).toUtf8().constData(),
                                               nullptr);
                }
            }
            if (workbook_close(workbook) != LXW_NO_ERROR)
                return 2;
        }
        return clock.report(options.output) ? 0 : 2;
    }
    if (options.baseline == "xls") {
        cells = baselineRows(options, 0, 0);
        int written = 0;
        int book = 0;
        while (written < count) {
            auto writer = phv::workbook::StreamingSheetWriter::create(
                phv::workbook::Format::Xls, options.output + QString("_%1.xls").arg(book++, 3, 10, QChar('0')));
            if (!writer)
                return 2;
            writer->writeRow(0, cells.header);
            for (int row = 1; row < phv::workbook::XlsMaxRows && written < count; ++row, ++written) {
                ensureBlock(written);
                writer->writeRow(row, cells.rows[size_t(written - cellsFirst)]);
            }
            if (!writer->finish())
                return 2;
        }
        return clock.report(options.output) ? 0 : 2;
    }
    return 3;
}

// Takes the time a baseline spent making its cells off the times of its process.
void applyBaselineTimes(const QString& output, Measure& measure)
{
    QFile file(output + ".times");
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> values = file.readAll().split(' ');
    if (values.size() == 2) {
        measure.seconds -= values.at(0).toDouble();
        measure.cpuSeconds -= values.at(1).toDouble();
    }
    file.close();
    file.remove();
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const QString value = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (a == "--records")
            options.records = value.toInt(), ++i;
        else if (a == "--part")
            options.part = value.toInt(), ++i;
        else if (a == "--reviews")
            options.reviews = value.toInt(), ++i;
        else if (a == "--comment")
            options.comment = value.toInt(), ++i;
        else if (a == "--dir")
            options.dir = value, ++i;
        else if (a == "--keep")
            options.keep = true;
        else if (a == "--baseline")
            options.baseline = value, ++i;
        else if (a == "--out")
            options.output = value, ++i;
    }
    return options;
}

void print(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The "write" task of the main program on a full part: load the part, write one more row,
// save the whole book.
void measureWriteTask(const QString& partPath, const QString& scratch)
{
    QFile::remove(scratch);
    QFile::copy(partPath, scratch);
    const QStringList fields = phv::place::fieldTexts(exporttest::sampleRecord(499, exporttest::RecordShape()));
    QElapsedTimer timer;
    const int rounds = 5;
    double loadSeconds = 0;
    double saveSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        auto book = phv::workbook::Workbook::create(phv::workbook::Format::Xlsx);
        timer.start();
        if (!book->load(scratch)) {
            print("write task: cannot load the part: " + book->errorMessage());
            return;
        }
        loadSeconds += timer.nsecsElapsed() / 1e9;
        phv::workbook::Sheet* sheet = book->getSheet(0);
        const int row = sheet->lastRow();
        for (int c = 0; c < fields.size(); ++c)
            sheet->writeStr(row, c, fields.at(c));
        timer.start();
        if (!book->save(scratch)) {
            print("write task: cannot save the part: " + book->errorMessage());
            return;
        }
        saveSeconds += timer.nsecsElapsed() / 1e9;
    }
    print(QString("write task on a full part (%1 kB): save %2 ms per record (load for an append %3 ms)")
              .arg(QFileInfo(scratch).size() / 1024)
              .arg(saveSeconds / rounds * 1000, 0, 'f', 1)
              .arg(loadSeconds / rounds * 1000, 0, 'f', 1));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    if (!options.baseline.isEmpty())
        return runBaseline(options);

    QTemporaryDir temporary(options.dir.isEmpty() ? QDir::tempPath() + "/phv_export_bench_XXXXXX"
                                                  : options.dir + "/phv_export_bench_XXXXXX");
    temporary.setAutoRemove(!options.keep);
    const QString root = temporary.path() + "/";
    const QString project = root + "project/";
    const QString home = root + "home/";
    QDir().mkpath(home);
    qputenv("PLACEHARVEST_HOME", home.toLocal8Bit());

    print(QString("Generating %1 records in parts of %2 (%3 reviews of %4 characters each)...")
              .arg(options.records)
              .arg(options.part)
              .arg(options.reviews)
              .arg(options.comment));
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!exporttest::generateProject(project, options.records, options.part, shapeOf(options), &error)) {
        print("generation failed: " + error);
        return 1;
    }
    long long projectBytes = 0;
    for (const QFileInfo& info : QDir(project).entryInfoList(QDir::Files))
        projectBytes += info.size();
    print(QString("  %1 parts, %2 MB on disk, %3 s")
              .arg(QDir(project).entryList({phv::projectformat::partFilePattern()}).size())
              .arg(projectBytes / 1048576.0, 0, 'f', 1)
              .arg(timer.elapsed() / 1000.0, 0, 'f', 1));

    const QString self = QCoreApplication::applicationFilePath();
    const QString tool = QStringLiteral(PHV_EXPORT_TOOL_PATH);
    const BaselineRows sample = baselineRows(options);
    long long sampleCells = 0;
    for (const QStringList& row : sample.rows)
        for (const QString& cell : row)
            sampleCells += cell.size();
    print(QString("  about %1 characters of cell text per record")
              .arg(sampleCells / qMax<size_t>(1, sample.rows.size())));

    struct Format
    {
        QString letter;
        QString name;
        QString extension;
    };
    print("");
    print("Wall and CPU (user + system) seconds; the ratio is export / baseline in CPU time, which stays");
    print("meaningful on a busy machine. Baseline times leave out making its cells.");
    print(
        "format | export wall s  cpu s  records/s (cpu)  peak MB  output MB | baseline wall s  cpu s  peak MB | ratio");
    for (const Format& format :
         {Format{"C", "csv", ".csv"}, Format{"X", "xlsx", ".xlsx"}, Format{"X", "xls", ".xls"}}) {
        const QString output = root + "export_" + format.name;
        const Measure exported =
            runMeasured(tool, {"IDIOMA=spanish", "FUNCION=" + format.letter, "RUTAPROYECTO=" + project,
                               "HORARIOEN1COL=0", "OPINIONESEN1FILA=1", "SALIDA=" + output + format.extension});
        const long long bytes = outputBytes(root, "export_" + format.name);
        Measure baseline = runMeasured(
            self, {"--baseline", format.name, "--records", QString::number(options.records), "--part",
                   QString::number(options.part), "--reviews", QString::number(options.reviews), "--comment",
                   QString::number(options.comment), "--out", root + "baseline_" + format.name});
        applyBaselineTimes(root + "baseline_" + format.name, baseline);
        print(QString("%1 | %2 %3 %4 %5 %6 | %7 %8 %9 | %10%11")
                  .arg(format.name, -6)
                  .arg(exported.seconds, 13, 'f', 2)
                  .arg(exported.cpuSeconds, 6, 'f', 2)
                  .arg(options.records / qMax(1e-9, exported.cpuSeconds), 16, 'f', 0)
                  .arg(exported.peakKb / 1024.0, 8, 'f', 1)
                  .arg(bytes / 1048576.0, 10, 'f', 1)
                  .arg(baseline.seconds, 15, 'f', 2)
                  .arg(baseline.cpuSeconds, 6, 'f', 2)
                  .arg(baseline.peakKb / 1024.0, 8, 'f', 1)
                  .arg(exported.cpuSeconds / qMax(1e-9, baseline.cpuSeconds), 0, 'f', 2)
                  .arg(exported.exitCode == 1 && baseline.exitCode == 0
                           ? QString()
                           : QString("  (exit codes %1/%2)").arg(exported.exitCode).arg(baseline.exitCode)));
        for (const QFileInfo& info : QDir(root).entryInfoList({"export_*", "baseline_*"}, QDir::Files))
            QFile::remove(info.filePath());
    }
    print("");
    if (options.records >= options.part)
        measureWriteTask(phv::projectformat::partPath(project, 1), root + "write_task.xlsx");
    return 0;
}
