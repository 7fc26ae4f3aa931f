// Benchmark of runs with several browsers (not a test): prints figures.
//   phv_shared_run_bench [--workers 1,2,4,8] [--jobs 8] [--places 4] [--scale 1]
//       one single-browser batch run, then one run per worker count over the same searches of
//       the local map site (jobs x places, every place distinct): places per minute and its
//       ratio to one worker, CPU seconds of the whole process tree per place and its share of
//       the wall time, and the peak resident memory of one worker (its browser processes
//       included) against the single-browser run's.
#include "search/run/RunSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>

#include <unistd.h>

#include <cstdio>

using namespace phv::runtest;
using nlohmann::json;

namespace {

// Builds a map site with made-up places, runs the program on it once with a single browser and
// then once per worker count, and prints a line of figures for each. Every run goes through
// `measure`, which looks at the process tree in /proc once a second, so this works on Linux only.
// The runs share one program folder and follow one another, never overlapping. The single run has
// to come first because its memory peak is the base of the later ratios.
const QStringList kProvinces = {QStringLiteral("Madrid"), QStringLiteral("Sevilla"),  QStringLiteral("Valencia"),
                                QStringLiteral("Bilbao"), QStringLiteral("Zaragoza"), QStringLiteral("Murcia"),
                                QStringLiteral("Malaga"), QStringLiteral("Cordoba")};

// jobs searches (two keywords times jobs/2 provinces), `places` distinct places each.
json benchData(int jobs, int places)
{
    json all = json::array();
    json searches = json::array();
    // 8 jobs give 4 provinces for each of the two keywords; 0 or 1 still gives one province.
    // `main` writes the country file with the same formula, and the two must stay in step.
    const int provinces = std::max(1, jobs / 2);
    for (const char* keyword : {"tapas", "vinos"}) {
        for (int p = 0; p < provinces; ++p) {
            const std::string province = kProvinces.at(p % kProvinces.size()).toStdString();
            json results = json::array();
            for (int n = 1; n <= places; ++n) {
                // Keyword, province index and number make the id, "tapas_0_1" for the first, so no
                // two searches share a place and none is skipped as already stored.
                const std::string id = std::string(keyword) + "_" + std::to_string(p) + "_" + std::to_string(n);
                all.push_back(place(id, std::string(keyword) + " " + province + " " + std::to_string(n), province,
                                    province, "Region " + province, 0));
                results.push_back(id);
            }
            std::string near = province;
            std::transform(near.begin(), near.end(), near.begin(), ::tolower);
            searches.push_back({{"keyword", keyword}, {"near", near}, {"results", results}});
        }
    }
    return json{{"switches", {{"pageSize", 20}}}, {"places", all}, {"searches", searches}};
}

struct ProcessInfo
{
    qint64 parent = 0;
    qint64 cpuTicks = 0; // utime + stime
    long rssKb = 0;
};

QMap<qint64, ProcessInfo> processTable()
{
    QMap<qint64, ProcessInfo> table;
    // The kernel counts resident memory in pages: with pages of 4096 bytes the factor is 4.
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing of /proc and this line, so a file that does not
        // open is passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself hold spaces or parentheses, so
        // counting starts behind the last one. Index 0 is then field 3 of the line, the state, and
        // each index is the field number less 3: parent 4 - 3 = 1, utime 11, stime 12, resident
        // pages 21.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 22)
            continue;
        ProcessInfo info;
        info.parent = fields.at(1).toLongLong();
        info.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        info.rssKb = fields.at(21).toLong() * pageKb;
        table.insert(pid, info);
    }
    return table;
}

QList<qint64> descendants(const QMap<qint64, ProcessInfo>& table, qint64 root)
{
    // The list grows while it is walked, level by level, which is why the loop uses an index and
    // asks for the size each time. With 11 a child of 10 and 12 a child of 11, root 10 gives 10,
    // 11, 12. The root is always first, and `measure` relies on that to cut it off.
    QList<qint64> found{root};
    for (int i = 0; i < found.size(); ++i)
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it->parent == found.at(i))
                found.append(it.key());
    return found;
}

struct Figures
{
    double seconds = 0;
    int places = 0;
    double cpuSeconds = 0;
    long peakWorkerKb = 0; // one worker and its browser processes (the whole run for a single browser)
};

// Runs the program to its end, sampling the process tree once a second.
Figures measure(RunHome& home, const QStringList& arguments, double scale, bool single)
{
    QElapsedTimer clock;
    clock.start();
    auto process = home.startProgram(arguments, scale);
    const qint64 root = process->processId();
    QMap<qint64, qint64> lastTicks; // per process ever seen in the tree
    Figures figures;
    QStringList lines;
    // Waiting with a timeout doubles as the sampling clock: false means that a second has passed
    // and the program still runs.
    while (!process->waitForFinished(1000)) {
        lines += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const auto table = processTable();
        const QList<qint64> tree = descendants(table, root);
        // Ticks are running totals, so the newest reading replaces the older one. A browser
        // process that has ended keeps its last reading here and still counts in the sum.
        for (qint64 pid : tree)
            lastTicks[pid] = table.value(pid).cpuTicks;
        // A worker is a child of the coordinator; its browser processes are below it.
        const QList<qint64> tops = single ? QList<qint64>{root} : descendants(table, root).mid(1);
        for (qint64 top : tops) {
            // Deeper processes are already summed under their worker, so only direct children of
            // the coordinator start a sum.
            if (!single && table.value(top).parent != root)
                continue;
            long kb = 0;
            for (qint64 pid : descendants(table, top))
                kb += table.value(pid).rssKb;
            // The highest value of any one worker in any sample, not the sum over the workers.
            figures.peakWorkerKb = std::max(figures.peakWorkerKb, kb);
        }
    }
    // Fetches what was printed after the last sample, which includes the closing "project: " line.
    lines += QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    figures.seconds = clock.elapsed() / 1000.0;
    qint64 ticks = 0;
    for (qint64 value : lastTicks)
        ticks += value;
    // At 100 ticks a second, 250 ticks are 2.5 CPU seconds.
    figures.cpuSeconds = double(ticks) / sysconf(_SC_CLK_TCK);
    QString folder;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("project: ")))
            folder = line.mid(9);
    // Counted from the stored project and not from the output; a run that named no project counts
    // as 0 places.
    figures.places = folder.isEmpty() ? 0 : int(readProject(folder).size());
    // A failed run is reported on stderr, but its figures are still returned and the benchmark
    // goes on.
    if (process->exitCode() != 0)
        std::fprintf(stderr, "run ended with %d:\n%s\n", process->exitCode(), qPrintable(lines.join('\n')));
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QList<int> workerCounts{1, 2, 4, 8};
    int jobs = 8, places = 4;
    double scale = 1.0;
    const QStringList args = QCoreApplication::arguments();
    // Stops one short of the end because each option takes the argument after it; an option in
    // last place without a value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--workers")) {
            workerCounts.clear();
            for (const QString& n : args[++i].split(','))
                workerCounts.append(n.toInt());
        } else if (args[i] == QLatin1String("--jobs")) {
            jobs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--places")) {
            places = args[++i].toInt();
        } else if (args[i] == QLatin1String("--scale")) {
            scale = args[++i].toDouble();
        }
    }
    STRconfig config = fullOptions();
    config.opiniones = 0;
    RunHome home(benchData(jobs, places), config, {QStringLiteral("tapas"), QStringLiteral("vinos")});
    if (!home.ok())
        return 1;
    {
        // Replaces the country data with the provinces `benchData` used, so the locality loop asks
        // only for searches the site knows. The block closes the file before the first run reads
        // it.
        QFile data(home.path() + QStringLiteral("paises/ES.dat"));
        data.open(QIODevice::WriteOnly);
        for (int p = 0; p < std::max(1, jobs / 2); ++p) {
            const QString province = kProvinces.at(p % kProvinces.size());
            data.write(QStringLiteral("%1\t%1\tRegion %1\t%2\n").arg(province).arg(900000 - p).toUtf8());
        }
    }
    std::printf("shared run benchmark: %d searches x %d places, wait scale %.2f, %ld cores\n", jobs, places, scale,
                sysconf(_SC_NPROCESSORS_ONLN));
    const Figures single = measure(home, {QStringLiteral("--batch"), home.keywordsFile()}, scale, true);
    std::printf("single browser   : %3d places in %6.1f s = %5.1f places/min, CPU %5.1f s (%3.0f%% of one core), "
                "peak memory %6.1f MB\n",
                single.places, single.seconds, single.places * 60.0 / single.seconds, single.cpuSeconds,
                100.0 * single.cpuSeconds / single.seconds, single.peakWorkerKb / 1024.0);
    // Filled when the count 1 has run, so 1 should lead the list: counts before it, or a list
    // without it, show x0.00.
    double onePerMinute = 0;
    for (int workers : workerCounts) {
        const Figures f = measure(home,
                                  {QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                                   QString::number(workers), QStringLiteral("--queue"), QStringLiteral("sqlite")},
                                  scale, false);
        // 32 places in 120 s are 16 places a minute.
        const double perMinute = f.seconds > 0 ? f.places * 60.0 / f.seconds : 0;
        if (workers == 1)
            onePerMinute = perMinute;
        std::printf("%d worker%s        : %3d places in %6.1f s = %5.1f places/min, x%.2f of one worker, CPU %5.1f s "
                    "(%3.0f%% of one core), peak memory per worker %6.1f MB (%.2f of the single browser)\n",
                    workers, workers == 1 ? " " : "s", f.places, f.seconds, perMinute,
                    onePerMinute > 0 ? perMinute / onePerMinute : 0.0, f.cpuSeconds, 100.0 * f.cpuSeconds / f.seconds,
                    f.peakWorkerKb / 1024.0,
                    single.peakWorkerKb > 0 ? double(f.peakWorkerKb) / single.peakWorkerKb : 0);
        // Shows each line as soon as its run is over, even when the output goes to a file or pipe.
        std::fflush(stdout);
    }
    return 0;
}
