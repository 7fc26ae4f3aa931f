// Benchmark of a farm on one PostgreSQL (not a test): prints figures.
//   phv_farm_bench [--workers 20,32] [--jobs 192] [--places 2] [--scale 1] [--pool 8] [--connections 40]
//       three machines (the coordinator's own pool and two "--worker --workers N" supervisors,
//       each with a program folder of its own) of N workers each, one run per N over the same
//       distinct searches of the local map site, on a PostgreSQL server of `connections`
//       connections, each machine through its own PgBouncer (transaction mode, `pool` server
//       connections). Sampled once a second: the server's client connections, the backends
//       waiting on a lock (pg_stat_activity) and the locks not granted (pg_locks), the clients
//       the poolers keep waiting (SHOW POOLS); at the end the poolers' wait time (SHOW STATS),
//       places per minute, the CPU of the program's process trees, claims and places per second.
#include "BenchData.h"
#include "queue/PgBouncerServer.h"
#include "queue/PostgresServer.h"
#include "support/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

using namespace phv::runtest;

namespace {

// The coordinator's machine is counted too: start() makes three poolers but run() makes only two
// further program folders, so pooler 0 serves the coordinator and pooler i + 1 serves machines[i].
constexpr int kMachines = 3;

using Row = QMap<QString, QString>;

// The rows of a statement run with psql (PgBouncer's console takes only the simple protocol).
QList<Row> rows(int port, const QString& database, const QString& sql)
{
    // Each call runs its own psql process, which takes the password from PGPASSWORD; start() sets
    // that before the first call.
    QProcess psql;
    // -X skips the user's psqlrc, -A separates the columns with '|' and footer=off drops the row
    // count, so the output is one line of column names followed by one line per row.
    psql.start(QStringLiteral("psql"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                        QString::number(port), QStringLiteral("-U"), phv_test::PostgresServer::user(),
                                        QStringLiteral("-d"), database, QStringLiteral("-X"), QStringLiteral("-A"),
                                        QStringLiteral("-P"), QStringLiteral("footer=off"), QStringLiteral("-c"), sql});
    QList<Row> found;
    // A timeout, a failed connection and an SQL error all give an empty list, so callers see a
    // failed query as no rows.
    if (!psql.waitForFinished(10000) || psql.exitCode() != 0)
        return found;
    const QStringList lines = QString::fromUtf8(psql.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return found;
    // The header names the values: "clients|active" followed by "12|3" becomes one row with
    // clients = 12 and active = 3. No value may hold a '|' or a newline, as either would shift the
    // columns.
    const QStringList names = lines.first().split('|');
    for (const QString& line : lines.mid(1)) {
        const QStringList values = line.split('|');
        Row row;
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            row.insert(names.at(i), values.at(i));
        found.append(row);
    }
    return found;
}

// What one run() measured. The peaks come from sample() during the run, the rest from the poolers,
// the process table and the programs' output. A run that could not start leaves everything zero,
// so main() guards each division by one of these figures.
struct Figures
{
    double seconds = 0;
    int places = 0;
    int claims = 0;
    // The sum of the last reading of each process seen, so CPU used after a process's last sample
    // is not in it.
    double cpuSeconds = 0;
    // The coordinator process alone, without its child processes.
    double coordinatorCpuSeconds = 0;
    // Over all databases of the server, without the connection that takes the sample.
    int peakConnections = 0;
    int peakRunConnections = 0; // on the run's own database (a pooler keeps idle pools of earlier ones)
    int peakActive = 0;
    int peakLockWaiters = 0;
    int lockWaitSamples = 0; // backends waiting on a lock, summed over the samples (about seconds)
    int peakUngranted = 0;
    // Only the samples in which the server answered.
    int samples = 0;
    int peakClientsWaiting = 0; // over the three poolers together
    double peakMaxWait = 0;     // seconds, the longest a client waited at a sample
    double waitSeconds = 0;     // SHOW STATS total_wait_time over the poolers
    qint64 transactions = 0;
    int failedWorkers = 0;
    bool tooManyClients = false;
    QueueWrites writes;
};

// Keeps one server and its poolers up for all worker counts; start() must succeed before run(),
// which may then be called repeatedly. Each run gets a new database, and that name is what
// separates its figures from those of earlier runs on the same poolers.
class FarmBench
{
public:
    bool start(int connections, int pool, QString* error)
    {
        // Set before the start, because PostgreSQL reads max_connections only when the server
        // starts.
        m_server.setServerSettings({QStringLiteral("max_connections=%1").arg(connections)});
        if (!m_server.start(error))
            return false;
        // Put in this process's own environment, from which the psql processes of rows() inherit
        // it.
        qputenv("PGPASSWORD", phv_test::PostgresServer::password().toUtf8());
        for (int i = 0; i < kMachines; ++i) {
            m_poolers.push_back(std::make_unique<phv_test::PgBouncerServer>());
            if (!m_poolers.back()->start(m_server.port(), pool, error))
                return false;
        }
        return true;
    }

    Figures run(RunHome& home, const nlohmann::json& data, int jobs, int workers, double scale)
    {
        Figures f;
        QString error;
        // Only the part after the last '/' of the returned address is kept: the programs must
        // reach the database through a pooler's address, not the server's own.
        const QString database = m_server.newDatabase(&error).section(QLatin1Char('/'), -1);
        if (database.isEmpty()) {
            std::fprintf(stderr, "no database: %s\n", qPrintable(error));
            return f;
        }
        std::vector<std::unique_ptr<RunHome>> machines;
        // Starts at 1 because the coordinator's machine already has its folder, `home`.
        for (int i = 1; i < kMachines; ++i) {
            machines.push_back(std::make_unique<RunHome>(data, STRconfig{}, QStringList{}));
            // QFile::copy does not overwrite, so a file already there must go first. With the
            // copy, every machine uses the coordinator's endpoints.
            QFile::remove(machines.back()->path() + QStringLiteral("endpoints.json"));
            QFile::copy(home.path() + QStringLiteral("endpoints.json"),
                        machines.back()->path() + QStringLiteral("endpoints.json"));
            writeProvinces(machines.back()->path(), jobs);
        }
        // Has to come before any program starts, since the processes learn the path from their
        // environment. It also removes the previous run's file, whose lines would otherwise be
        // added to this run's.
        const QString writesFile = countQueueWrites(home.path());
        // Started before the coordinator, so the measured time includes the start of the browsers
        // and supervisors.
        QElapsedTimer clock;
        clock.start();
        auto coordinator =
            home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--workers"),
                               QString::number(workers), QStringLiteral("--queue"), m_poolers[0]->address(database)},
                              scale);
        QStringList lines;
        // The supervisors start only once a worker of the coordinator is up, so they join a run
        // that is already under way.
        RunHome::readUntil(*coordinator, lines, [](const QStringList& so) {
            return !so.filter(QRegularExpression(QStringLiteral("^worker \\d+: started"))).isEmpty();
        });
        std::vector<std::unique_ptr<QProcess>> supervisors;
        for (size_t i = 0; i < machines.size(); ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(phv_test::programEnvironment(machines[i]->path(), scale));
            process->setWorkingDirectory(machines[i]->path());
            // With files instead of pipes nobody has to drain the supervisors' output while the
            // loop below follows the coordinator.
            process->setStandardOutputFile(machines[i]->path() + QStringLiteral("supervisor.out"));
            process->setStandardErrorFile(machines[i]->path() + QStringLiteral("supervisor.err"));
            process->start(QStringLiteral(PHV_DIST_DIR "/placeharvest"),
                           {QStringLiteral("--worker"), QStringLiteral("--queue"), m_poolers[i + 1]->address(database),
                            QStringLiteral("--workers"), QString::number(workers)});
            process->waitForStarted(10000);
            supervisors.push_back(std::move(process));
        }
        // The coordinator must stay first: its own CPU is looked up through roots.first().
        QList<qint64> roots{coordinator->processId()};
        for (const auto& process : supervisors)
            roots.append(process->processId());
        // CPU ticks in /proc are running totals, so a newer reading replaces the older one: 120,
        // 180, 250 counts as 250. A process that has ended keeps its last reading.
        QMap<qint64, qint64> lastTicks;
        QElapsedTimer sampled;
        sampled.start();
        RunHome::readUntil(
            *coordinator, lines,
            [&](const QStringList&) {
                // The condition is called at readUntil's own pace, so the timer limits sampling to
                // once a second. It restarts before the sample is taken, which makes the time
                // spent sampling part of the next interval.
                if (sampled.elapsed() >= 1000) {
                    sampled.restart();
                    sample(database, f);
                    const auto table = processTable();
                    for (qint64 root : roots)
                        for (qint64 pid : descendants(table, root))
                            lastTicks[pid] = table.value(pid).cpuTicks;
                }
                // Never true: readUntil is used here for its repeated calls, not to find a line.
                return false;
            },
            3600000);
        const BatchResult result = RunHome::finish(*coordinator, lines, 10000);
        // Read before the supervisors are waited for, so their shutdown does not lower the places
        // per minute.
        f.seconds = clock.elapsed() / 1000.0;
        // PgBouncer's totals run since the pooler started, but this database is new, so its rows
        // hold this run alone. total_wait_time is in microseconds: 2500000 adds 2.5 s.
        for (const Row& row : poolerRows(QStringLiteral("SHOW STATS"), database)) {
            f.waitSeconds += row.value(QStringLiteral("total_wait_time")).toLongLong() / 1e6;
            f.transactions += row.value(QStringLiteral("total_xact_count")).toLongLong();
        }
        QString all = result.lines.join('\n');
        for (size_t i = 0; i < supervisors.size(); ++i) {
            // Each supervisor has to end before its files are read, or the last lines could be
            // missing from the counts below.
            supervisors[i]->waitForFinished(120000);
            QFile out(machines[i]->path() + QStringLiteral("supervisor.out"));
            QFile err(machines[i]->path() + QStringLiteral("supervisor.err"));
            out.open(QIODevice::ReadOnly);
            err.open(QIODevice::ReadOnly);
            // The newline between the parts lets the patterns below match the first line of each
            // supervisor's output.
            all += QLatin1Char('\n') + QString::fromUtf8(out.readAll());
            f.tooManyClients |= QString::fromUtf8(err.readAll()).contains(QStringLiteral("too many clients"));
        }
        // Read after the supervisors have ended, because a connection writes its line only when it
        // closes.
        f.writes = readQueueWrites(writesFile);
        // `all` holds standard output only, so the coordinator's errors are searched separately,
        // as the supervisors' were in the loop.
        f.tooManyClients |= all.contains(QStringLiteral("too many clients")) ||
                            result.errors.contains(QStringLiteral("too many clients"));
        // Counts lines such as "worker 4: job 17: tapas -> ..." but not "worker 4: job 17 done".
        // [^\n]* keeps a match within one line and leaves the newline for the next match.
        f.claims = int(all.count(QRegularExpression(QStringLiteral("(^|\\n)worker \\d+: job \\d+: [^\\n]* -> "))));
        // Matches "ended abnormally" and "ended (" with a digit from 1 to 9, so "ended (139)"
        // counts and "ended (0)" does not.
        f.failedWorkers =
            int(all.count(QRegularExpression(QStringLiteral("(^|\\n)worker \\d+: ended (abnormally|\\([1-9])"))));
        qint64 ticks = 0;
        for (qint64 value : lastTicks)
            ticks += value;
        // With 100 clock ticks a second, 2500 ticks are 25 s.
        f.cpuSeconds = double(ticks) / sysconf(_SC_CLK_TCK);
        f.coordinatorCpuSeconds = double(lastTicks.value(roots.first())) / sysconf(_SC_CLK_TCK);
        f.places = result.projectFolder().isEmpty() ? 0 : int(readProject(result.projectFolder()).size());
        if (result.crashed || result.exitCode != 0)
            std::fprintf(stderr, "run ended with %d:\n%s\n%s\n", result.exitCode, qPrintable(result.lines.join('\n')),
                         qPrintable(result.errors));
        return f;
    }

private:
    // Sends a command to the admin console of every pooler, the virtual database "pgbouncer", and
    // keeps the rows of one database. The rows are not merged, so callers add them up or take the
    // largest.
    QList<Row> poolerRows(const QString& command, const QString& database)
    {
        QList<Row> found;
        for (const auto& pooler : m_poolers)
            for (const Row& row : rows(pooler->port(), QStringLiteral("pgbouncer"), command))
                if (row.value(QStringLiteral("database")) == database)
                    found.append(row);
        return found;
    }

    // Adds one sample to the figures. The server and the poolers are asked one after another, so
    // their values are close in time but not of the same instant.
    void sample(const QString& database, Figures& f)
    {
        // Goes straight to the server's port, so it takes one of the server's connections itself;
        // pg_backend_pid() keeps it out of the counts. The aggregates return one row even when
        // nothing is connected.
        const QList<Row> server = rows(
            m_server.port(), QStringLiteral("postgres"),
            QStringLiteral("SELECT count(*) FILTER (WHERE backend_type = 'client backend') AS clients, "
                           "count(*) FILTER (WHERE backend_type = 'client backend' AND datname = '%1') AS run_clients, "
                           "count(*) FILTER (WHERE backend_type = 'client backend' AND state = 'active') AS active, "
                           "count(*) FILTER (WHERE wait_event_type = 'Lock') AS lock_waiters, "
                           "(SELECT count(*) FROM pg_locks WHERE NOT granted) AS ungranted "
                           "FROM pg_stat_activity WHERE pid <> pg_backend_pid()")
                .arg(database));
        if (!server.isEmpty()) {
            const Row& row = server.first();
            ++f.samples;
            f.peakConnections = std::max(f.peakConnections, row.value(QStringLiteral("clients")).toInt());
            f.peakActive = std::max(f.peakActive, row.value(QStringLiteral("active")).toInt());
            f.peakRunConnections = std::max(f.peakRunConnections, row.value(QStringLiteral("run_clients")).toInt());
            const int waiters = row.value(QStringLiteral("lock_waiters")).toInt();
            f.peakLockWaiters = std::max(f.peakLockWaiters, waiters);
            // Waiters of 2, 0 and 3 in three samples add up to 5 backend-samples, while the peak
            // is 3.
            f.lockWaitSamples += waiters;
            f.peakUngranted = std::max(f.peakUngranted, row.value(QStringLiteral("ungranted")).toInt());
        }
        // Added over the poolers before the peak is taken: 4, 0 and 3 clients waiting in one
        // sample make 7, not the sum of peaks from different moments.
        int waiting = 0;
        for (const Row& row : poolerRows(QStringLiteral("SHOW POOLS"), database)) {
            waiting += row.value(QStringLiteral("cl_waiting")).toInt();
            // maxwait holds the whole seconds and maxwait_us the remainder: 2 and 500000 make 2.5
            // s.
            f.peakMaxWait = std::max(f.peakMaxWait, row.value(QStringLiteral("maxwait")).toDouble() +
                                                        row.value(QStringLiteral("maxwait_us")).toDouble() / 1e6);
        }
        f.peakClientsWaiting = std::max(f.peakClientsWaiting, waiting);
    }

    // Declared before the poolers and therefore destroyed after them, so no pooler outlives its
    // server.
    phv_test::PostgresServer m_server;
    std::vector<std::unique_ptr<phv_test::PgBouncerServer>> m_poolers;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QList<int> workerCounts = numberList(optionValue(args, QStringLiteral("--workers"), QStringLiteral("20,32")));
    const int jobs = optionValue(args, QStringLiteral("--jobs"), QStringLiteral("192")).toInt();
    const int places = optionValue(args, QStringLiteral("--places"), QStringLiteral("2")).toInt();
    const double scale = optionValue(args, QStringLiteral("--scale"), QStringLiteral("1")).toDouble();
    const int pool = optionValue(args, QStringLiteral("--pool"), QStringLiteral("8")).toInt();
    const int connections = optionValue(args, QStringLiteral("--connections"), QStringLiteral("40")).toInt();
    if (phv_test::PostgresServer::binaryFolder().isEmpty() || !phv_test::PgBouncerServer::installed()) {
        std::fprintf(stderr, "needs the PostgreSQL server and pgbouncer packages (scripts/setup)\n");
        return 1;
    }
    FarmBench farm;
    QString error;
    if (!farm.start(connections, pool, &error)) {
        std::fprintf(stderr, "cannot start the server or a pooler: %s\n", qPrintable(error));
        return 1;
    }
    STRconfig config = fullOptions();
    config.opiniones = 0;
    // Built once, so that every worker count does the same work. By default 192 jobs are 2
    // keywords times 96 provinces, and with 2 places each there are 384 places to find.
    const nlohmann::json data = benchData(jobs, places);
    // The keywords have to be the two that benchData() makes searches for.
    RunHome home(data, config, {QStringLiteral("tapas"), QStringLiteral("vinos")});
    if (!home.ok() || !writeProvinces(home.path(), jobs))
        return 1;
    std::printf("farm benchmark: %d machines, %d searches x %d places, wait scale %.2f, server of %d connections, "
                "%d per pooler, %ld cores\n",
                kMachines, jobs, places, scale, connections, pool, sysconf(_SC_NPROCESSORS_ONLN));
    // The rate the others are compared with. It stays 0 until a run finds places, so after an
    // empty first run the next one becomes the base.
    double firstPerMinute = 0;
    for (int workers : workerCounts) {
        const Figures f = farm.run(home, data, jobs, workers, scale);
        const double perMinute = f.seconds > 0 ? f.places * 60.0 / f.seconds : 0;
        if (firstPerMinute == 0)
            firstPerMinute = perMinute;
        // CPU is set against one core: 90 s of CPU in a run of 60 s prints 150%.
        std::printf("%d x %d workers: %d places in %.1f s = %.1f places/min, x%.2f of the first count; CPU %.1f s "
                    "(%.0f%% of one core), %.2f s per place, coordinator %.1f s; %.2f claims/s, %.2f places/s; "
                    "workers ended badly %d, too many clients %s\n",
                    kMachines, workers, f.places, f.seconds, perMinute,
                    firstPerMinute > 0 ? perMinute / firstPerMinute : 0.0, f.cpuSeconds,
                    f.seconds > 0 ? 100.0 * f.cpuSeconds / f.seconds : 0.0,
                    f.places > 0 ? f.cpuSeconds / f.places : 0.0, f.coordinatorCpuSeconds,
                    f.seconds > 0 ? f.claims / f.seconds : 0.0, f.seconds > 0 ? f.places / f.seconds : 0.0,
                    f.failedWorkers, f.tooManyClients ? "yes" : "no");
        // The last figure is the mean wait per transaction: 3 s over 6000 transactions print 0.50
        // ms.
        std::printf("    server: peak %d client connections (%d on the run's database, %d active), %d samples; lock "
                    "waits: peak %d backends, "
                    "%d backend-samples in all, peak %d locks not granted; poolers: peak %d clients waiting, "
                    "longest wait %.3f s, %.1f s waited in all over %lld transactions (%.2f ms each)\n",
                    f.peakConnections, f.peakRunConnections, f.peakActive, f.samples, f.peakLockWaiters,
                    f.lockWaitSamples, f.peakUngranted, f.peakClientsWaiting, f.peakMaxWait, f.waitSeconds,
                    static_cast<long long>(f.transactions),
                    f.transactions > 0 ? 1000.0 * f.waitSeconds / f.transactions : 0.0);
        printQueueWrites(f.writes);
        // When the output goes to a file or pipe it is buffered; flushing shows each count's
        // figures before the next long run begins.
        std::fflush(stdout);
    }
    return 0;
}
