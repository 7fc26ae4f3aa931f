// Benchmark of runs with several browsers (not a test): prints figures.
//   phv_shared_run_bench [--workers 1,2,4,8] [--jobs 8] [--places 4] [--scale 1] [--no-single]
//       one single-browser batch run (unless --no-single), then one run per worker count over the same searches of
//       the local map site (jobs x places, every place distinct): places per minute and its
//       ratio to one worker, CPU seconds of the whole process tree per place and its share of
//       the wall time, and the memory of one worker's whole tree (its browser's zygotes and
//       renderers included): peak resident, private and proportional (PSS) against the
//       single-browser run's, and the PSS of all workers together; the claims and places per
//       second the queue took, the time the queue's write transactions waited to open (SQLite's
//       write lock), and the coordinator's own CPU (its writer).
#include "BenchData.h"
#include "search/run/RunSupport.h"
#include "support/TreeMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

#include <cstdio>

using namespace phv::runtest;
using nlohmann::json;

namespace {

struct Figures
{
    double seconds = 0;
    int places = 0;
    double cpuSeconds = 0;
    double coordinatorCpuSeconds = 0;
    int claims = 0;
    // One worker and its browser processes (the whole run for a single browser).
    long peakWorkerKb = 0; // resident
    long peakPrivateKb = 0;
    long peakPssKb = 0;
    long peakAllPssKb = 0;  // every worker's tree together
    long lastPrivateKb = 0; // the mean over the workers at the last sample
    QueueWrites writes;
};

QMap<qint64, qint64> parentsOf(const QMap<qint64, ProcessInfo>& table)
{
    QMap<qint64, qint64> parents;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        parents.insert(it.key(), it->parent);
    return parents;
}

// Runs the program to its end, sampling the process tree once a second.
Figures measure(RunHome& home, const QStringList& arguments, double scale, bool single)
{
    const QString waitsFile = countQueueWrites(home.path());
    QElapsedTimer clock;
    clock.start();
    auto process = home.startProgram(arguments, scale);
    const qint64 root = process->processId();
    QMap<qint64, qint64> lastTicks; // per process ever seen in the tree
    Figures figures;
    QStringList lines;
    for (int sample = 0; !process->waitForFinished(1000); ++sample) {
        lines += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const auto table = processTable();
        const QList<qint64> tree = descendants(table, root);
        for (qint64 pid : tree)
            lastTicks[pid] = table.value(pid).cpuTicks;
        // A worker is a child of the coordinator; its browser processes are below it.
        const QList<qint64> tops = single ? QList<qint64>{root} : descendants(table, root).mid(1);
        for (qint64 top : tops) {
            if (!single && table.value(top).parent != root)
                continue;
            long kb = 0;
            for (qint64 pid : descendants(table, top))
                kb += table.value(pid).rssKb;
            figures.peakWorkerKb = std::max(figures.peakWorkerKb, kb);
        }
        // smaps_rollup walks every mapping: read every fifth second only.
        if (sample % 5 != 0)
            continue;
        const QMap<qint64, qint64> parents = parentsOf(table);
        long allPss = 0, allPrivate = 0;
        int workers = 0;
        for (qint64 top : tops) {
            if (!single && table.value(top).parent != root)
                continue;
            const phv::testing::TreeMemory memory = phv::testing::treeMemory(parents, top);
            figures.peakPrivateKb = std::max(figures.peakPrivateKb, memory.privateKb);
            figures.peakPssKb = std::max(figures.peakPssKb, memory.pssKb);
            allPss += memory.pssKb;
            allPrivate += memory.privateKb;
            ++workers;
        }
        figures.peakAllPssKb = std::max(figures.peakAllPssKb, allPss);
        if (workers > 0)
            figures.lastPrivateKb = allPrivate / workers;
    }
    lines += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    figures.seconds = clock.elapsed() / 1000.0;
    qint64 ticks = 0;
    for (qint64 value : lastTicks)
        ticks += value;
    figures.cpuSeconds = double(ticks) / sysconf(_SC_CLK_TCK);
    figures.coordinatorCpuSeconds = double(lastTicks.value(root)) / sysconf(_SC_CLK_TCK);
    static const QRegularExpression claim(QStringLiteral("^worker \\d+: job \\d+: .* -> "));
    for (const QString& line : lines)
        if (claim.match(line).hasMatch())
            ++figures.claims;
    QString folder;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("project: ")))
            folder = line.mid(9);
    figures.places = folder.isEmpty() ? 0 : int(readProject(folder).size());
    figures.writes = readQueueWrites(waitsFile);
    if (process->exitCode() != 0)
        std::fprintf(stderr, "run ended with %d:\n%s\n", process->exitCode(), qPrintable(lines.join('\n')));
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QList<int> workerCounts =
        numberList(optionValue(args, QStringLiteral("--workers"), QStringLiteral("1,2,4,8")));
    const int jobs = optionValue(args, QStringLiteral("--jobs"), QStringLiteral("8")).toInt();
    const int places = optionValue(args, QStringLiteral("--places"), QStringLiteral("4")).toInt();
    const double scale = optionValue(args, QStringLiteral("--scale"), QStringLiteral("1")).toDouble();
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(benchData(jobs, places), config, {QStringLiteral("tapas"), QStringLiteral("vinos")});
    if (!home.ok())
        return 1;
    writeProvinces(home.path(), jobs);
    std::printf("shared run benchmark: %d searches x %d places, wait scale %.2f, %ld cores\n", jobs, places, scale,
                sysconf(_SC_NPROCESSORS_ONLN));
    // --no-single: many searches take a single browser hours.
    const Figures single = args.contains(QStringLiteral("--no-single"))
                               ? Figures{}
                               : measure(home, {QStringLiteral("--batch"), home.keywordsFile()}, scale, true);
    if (single.seconds > 0)
        std::printf("single browser   : %3d places in %6.1f s = %5.1f places/min, CPU %5.1f s (%3.0f%% of one core), "
                    "peak memory %6.1f MB resident, %6.1f MB private, %6.1f MB PSS\n",
                    single.places, single.seconds, single.places * 60.0 / single.seconds, single.cpuSeconds,
                    100.0 * single.cpuSeconds / single.seconds, single.peakWorkerKb / 1024.0,
                    single.peakPrivateKb / 1024.0, single.peakPssKb / 1024.0);
    // Ratios are to the first worker count of this run (one worker by default).
    double firstPerMinute = 0;
    for (int workers : workerCounts) {
        const Figures f = measure(home,
                                  {QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                   QString::number(workers), QStringLiteral("--queue"), QStringLiteral("sqlite")},
                                  scale, false);
        const double perMinute = f.seconds > 0 ? f.places * 60.0 / f.seconds : 0;
        if (firstPerMinute == 0)
            firstPerMinute = perMinute;
        std::printf(
            "%d worker%s        : %3d places in %6.1f s = %5.1f places/min, x%.2f of the first count, CPU %5.1f s "
            "(%3.0f%% of one core), peak memory per worker %6.1f MB (%.2f of the single browser)\n",
            workers, workers == 1 ? " " : "s", f.places, f.seconds, perMinute,
            firstPerMinute > 0 ? perMinute / firstPerMinute : 0.0, f.cpuSeconds, 100.0 * f.cpuSeconds / f.seconds,
            f.peakWorkerKb / 1024.0, single.peakWorkerKb > 0 ? double(f.peakWorkerKb) / single.peakWorkerKb : 0);
        std::printf("    per worker's tree: peak %6.1f MB private (%.2f of the single browser), %6.1f MB PSS, at the "
                    "end %6.1f MB private on average; all workers %7.1f MB PSS; CPU per place %.2f s; coordinator "
                    "CPU %.1f s; %.2f claims/s, %.2f places/s\n",
                    f.peakPrivateKb / 1024.0,
                    single.peakPrivateKb > 0 ? double(f.peakPrivateKb) / single.peakPrivateKb : 0, f.peakPssKb / 1024.0,
                    f.lastPrivateKb / 1024.0, f.peakAllPssKb / 1024.0, f.places > 0 ? f.cpuSeconds / f.places : 0.0,
                    f.coordinatorCpuSeconds, f.claims / f.seconds, f.places / f.seconds);
        printQueueWrites(f.writes);
        std::fflush(stdout);
    }
    return 0;
}
