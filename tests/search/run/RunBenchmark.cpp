// Benchmarks of the search run (not a test): prints figures.
//   phv_run_bench search [--places N] [--scale S] [--email]
//       a batch run over N places of the local map site (default 300, wait
//       scale 1): places per minute, the share of wall time taken by the prescribed fixed
//       waits, resident memory of the program at the first place and at the end, memory per
//       stored record, and the whole browser tree's private and proportional (PSS) memory (the
//       program with its zygotes and renderers) at the first place, every 50 places and at the end.
//   phv_run_bench crawler [--pages N]
//       mailfetch.dat over a local site of N linked pages: pages per second, peak memory.
#include "RunSupport.h"
#include "support/TreeMemory.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <thread>

using namespace phv::runtest;
using nlohmann::json;

namespace {

// Takes one figure in kB from the Linux status file of a process: "VmRSS:   51200 kB" loses the
// field name, is trimmed and split at the blank, and gives 51200. The result is -1 when the file
// cannot be opened or has no such field, as happens once the process has ended, so callers must
// not take it for a size.
long residentKb(qint64 pid, const char* field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct LocalSite
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    explicit LocalSite(int pages)
    {
        // The handler runs on the server's thread after the constructor has returned, so it holds
        // its own copy of the page count.
        server.Get(R"(/s/(\w+)/(\d*))", [pages](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            const std::string n = request.matches[2];
            // The start address ends in "/" without a number and counts as page 0; std::stoi would
            // throw on the empty text.
            const int page = n.empty() ? 0 : std::stoi(n);
            // The address is on the last page only, so the crawler walks the whole site.
            std::string body = "<html><body><h1>" + id + " " + n + "</h1>" + std::string(4000, ' ');
            if (page == pages - 1)
                body += "<p>Contacto: info@" + id + ".example</p>";
            // Each page links up to three pages ahead, so page 0 leads to 1, 2 and 3 and a crawler
            // meets the same link more than once.
            for (int next = page + 1; next <= std::min(pages, page + 3); ++next)
                body += "<a href='/s/" + id + "/" + std::to_string(next) + "'>p" + std::to_string(next) + "</a>";
            response.set_content(body + "</body></html>", "text/html");
        });
        // Binding comes before the thread starts, so that the port is already known to whoever
        // builds addresses from it after construction.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~LocalSite()
    {
        // The thread sits in listen_after_bind() until the server is stopped; joining first would
        // wait forever.
        server.stop();
        thread.join();
    }
};

int crawler(int pages)
{
    LocalSite site(pages);
    QProcess process;
    process.setProgram(QStringLiteral(PHV_DIST_DIR "/mailfetch.dat"));
    process.setArguments({QStringLiteral("URLBASE=http://127.0.0.1:%1/s/bench/").arg(site.port),
                          QStringLiteral("MAXPAGINAS=%1").arg(pages), QStringLiteral("TIMEOUT=50000")});
    QElapsedTimer clock;
    clock.start();
    process.start();
    process.waitForFinished(600000);
    const double seconds = clock.elapsed() / 1000.0;
    // Each "@" in the crawler's output counts as one address.
    const int found = int(QString::fromUtf8(process.readAllStandardOutput()).count(QLatin1Char('@')));
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, so it is read
    // after waitForFinished(). On Linux ru_maxrss is in kB.
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("crawler: %d pages in %.2f s = %.1f pages/s, %d addresses, peak memory %ld kB\n", pages, seconds,
                pages / seconds, found, usage.ru_maxrss);
    return process.exitCode();
}

int search(int count, double scale, bool email)
{
    // Every website answers from a local site (the crawler never leaves 127.0.0.1).
    LocalSite web(5);
    json places = json::array();
    json ids = json::array();
    for (int n = 1; n <= count; ++n) {
        const std::string id = "p" + std::to_string(n);
        json p = place(id, "Restaurante Banco " + std::to_string(n), "Madrid", "Madrid", "Comunidad de Madrid", 0);
        p["website"] = "http://127.0.0.1:" + std::to_string(web.port) + "/s/" + id + "/";
        places.push_back(p);
        ids.push_back(id);
    }
    // The site answers at once (no simulated settling or loading time), so that what is not a
    // prescribed wait is the program's own time (and the browser's).
    const json data = {{"switches", {{"pageSize", 20}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                       {"places", places},
                       {"searches", json::array({{{"keyword", "restaurante"}, {"results", ids}}})}};
    STRconfig config = fullOptions();
    config.loopUbicaciones = 0;
    config.opiniones = 0;
    config.email = email ? 1 : 0;
    RunHome home(data, config, {QStringLiteral("restaurante")});
    if (!home.ok())
        return 1;
    QElapsedTimer clock;
    clock.start();
    // The figures the bench reads are printed with --verbose only.
    auto process =
        home.startProgram({QStringLiteral("--batch"), home.keywordsFile(), QStringLiteral("--verbose")}, scale);
    const qint64 pid = process->processId();
    QStringList lines;
    long firstRss = -1, lastRss = -1, peak = -1;
    phv::testing::TreeMemory firstTree, lastTree;
    QElapsedTimer sampled;
    sampled.start();
    const auto tree = [pid] { return phv::testing::treeMemory(phv::testing::parentTable(), pid); };
    double firstPlaceAt = 0;
    int stored = 0;
    while (process->state() != QProcess::NotRunning) {
        process->waitForReadyRead(500);
        while (process->canReadLine()) {
            const QString line = QString::fromUtf8(process->readLine()).trimmed();
            lines << line;
            if (line.startsWith(QStringLiteral("place: "))) {
                ++stored;
                if (stored == 1) {
                    firstRss = residentKb(pid);
                    firstPlaceAt = clock.elapsed();
                    firstTree = tree();
                }
                if (stored % 50 == 0) {
                    lastTree = tree();
                    std::printf("  %d places, %.1f s, resident %ld kB; tree of %d processes: %ld kB private, %ld kB "
                                "PSS\n",
                                stored, clock.elapsed() / 1000.0, residentKb(pid), lastTree.processes,
                                lastTree.privateKb, lastTree.pssKb);
                }
                std::fflush(stdout);
            }
        }
        const long rss = residentKb(pid);
        if (rss > 0)
            lastRss = rss;
        if (sampled.elapsed() > 5000) {
            if (const auto now = tree(); now.processes > 0)
                lastTree = now;
            sampled.restart();
        }
        peak = std::max(peak, residentKb(pid, "VmHWM:"));
    }
    lines << QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char('\n'));
    const double wallMs = clock.elapsed() - firstPlaceAt;
    double prescribed = 0;
    QString costs;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("waits: ")))
            prescribed = line.section(QLatin1Char(' '), 1, 1).toDouble() * scale;
        if (line.startsWith(QStringLiteral("costs: ")))
            costs = line;
    }
    std::printf("search%s: %d places stored, wall %.1f s from the first place (%.1f s in all), %.1f places/min\n",
                email ? " (e-mails on)" : "", stored, wallMs / 1000.0, clock.elapsed() / 1000.0,
                stored / (clock.elapsed() / 60000.0));
    std::printf("  prescribed fixed waits %.1f s = %.0f %% of the wall time; own overhead %.1f s = %.0f %% of them\n",
                prescribed / 1000.0, 100.0 * prescribed / clock.elapsed(), (clock.elapsed() - prescribed) / 1000.0,
                100.0 * (clock.elapsed() - prescribed) / std::max(1.0, prescribed));
    std::printf("  %s\n", qPrintable(costs));
    std::printf("  resident memory: %ld kB at the first place, %ld kB at the end (peak %ld kB); %.1f kB per stored "
                "record\n",
                firstRss, lastRss, peak, stored > 1 ? double(lastRss - firstRss) / (stored - 1) : 0.0);
    std::printf("  browser tree: %ld kB private, %ld kB PSS at the first place; %ld kB private, %ld kB PSS at the "
                "last sample (%d processes)\n",
                firstTree.privateKb, firstTree.pssKb, lastTree.privateKb, lastTree.pssKb, lastTree.processes);
    return process->exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    // An option counts only when a value follows it; index 0 is the program's name, and a missing
    // option gives -1, so both lead to the fallback.
    auto option = [&](const QString& name, double fallback) {
        const int at = args.indexOf(name);
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toDouble() : fallback;
    };
    if (args.value(1) == QLatin1String("crawler"))
        return crawler(int(option(QStringLiteral("--pages"), 200)));
    if (args.value(1) == QLatin1String("search"))
        return search(int(option(QStringLiteral("--places"), 300)), option(QStringLiteral("--scale"), 1.0),
                      args.contains(QStringLiteral("--email")));
    std::fprintf(stderr, "usage: phv_run_bench search [--places N] [--scale S] [--email] | crawler [--pages N]\n");
    return 2;
}
