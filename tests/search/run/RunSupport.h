#pragma once
// End-to-end runs of "placeharvest --batch" against the local map site: a temporary program
// folder with endpoints.json, placeharvest.cfg, country data and a keywords file; the
// program as a process; the project's workbook parts read back as records.

#include "common/PlaceRecord.h"
#include "common/Records.h"
#include "fixtures/mapsite/MapSiteFixture.h"

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace phv::runtest {

// A place of a test data set: the fixture's full form with every optional field filled.
nlohmann::json place(const std::string& id, const std::string& name, const std::string& locality,
                     const std::string& province, const std::string& region, int reviews = 2);

// Settings for a full run: every optional field on, reviews on, one search per province of
// the country "SPAIN (ES)" whose data file lists Madrid and Sevilla.
STRconfig fullOptions();

struct BatchResult
{
    int exitCode = -1;
    bool crashed = false;
    QStringList lines; // standard output
    QString errors;    // standard error
    QString projectFolder() const;
    QStringList linesStartingWith(const QString& prefix) const;
};

class RunHome
{
public:
    // Starts the site with `data` (and the switches); the program folder gets the site's
    // endpoints, the settings and the keywords.
    RunHome(const nlohmann::json& data, const STRconfig& config, const QStringList& keywords,
            const nlohmann::json& switches = nlohmann::json::object(), int generated = 0);
    ~RunHome();

    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    phv::fixtures::MapSiteFixture& site() { return *m_site; }
    void writeSettings(const STRconfig& config, const STRProyecto& project = {});
    void writeKeywords(const QStringList& keywords);
    QString keywordsFile() const { return path() + QStringLiteral("keywords.txt"); }

    // Starts the batch run; the caller waits or ends it. With ownProcessGroup the program
    // leads a process group of its own, which the browser's helper processes join, so that
    // a signal can reach them all at once (as Ctrl-C in a terminal does).
    std::unique_ptr<QProcess> start(bool continueRun, double waitScale = 0.02, bool ownProcessGroup = false) const;
    // Starts the program with these arguments in this program folder (windows offscreen,
    // message boxes answered as PLACEHARVEST_NO_DIALOGS documents).
    std::unique_ptr<QProcess> startProgram(const QStringList& arguments, double waitScale = 0.02,
                                           bool ownProcessGroup = false) const;
    // Runs it to the end (or the timeout), collecting the output.
    BatchResult run(bool continueRun, int timeoutMs = 240000, double waitScale = 0.02) const;
    // Waits (reading standard output into `lines`) until `until` holds for the lines so far.
    static bool readUntil(QProcess& process, QStringList& lines, const std::function<bool(const QStringList&)>& until,
                          int timeoutMs = 120000);
    static BatchResult finish(QProcess& process, QStringList lines, int timeoutMs = 240000);

    QString traceText() const; // every trace file of LOGS/
private:
    QTemporaryDir m_dir;
    std::unique_ptr<phv::fixtures::MapSiteFixture> m_site;
    bool m_ok = false;
};

// Every record of the project's workbook parts, in part and row order, with its place id and
// status.
std::vector<PlaceRecord> readProject(const QString& projectFolder, int* partCount = nullptr,
                                     std::vector<std::vector<int>>* rowNumbers = nullptr);
// The local map site's lifecycle data (open, closed and later changed places).
nlohmann::json lifecycleData();
// What differs between the records' place ids and statuses and the site's places of the same
// name ("NAME: placeId X, expected Y"); a record of no place of the site is named too.
QStringList identityMismatches(const std::vector<PlaceRecord>& records, const phv::fixtures::FixtureData& site);
// Number of records per name.
std::map<QString, int> countByName(const std::vector<PlaceRecord>& records);
// The lines of the project's hash.txt, blank ones left out; nothing when it cannot be read.
std::optional<QStringList> readKeyLines(const QString& projectFolder);
// Polls `condition`, pumping events.
bool waitFor(const std::function<bool()>& condition, int ms);
// True once `signal`, sent to the process `pid`, is no longer pending: its handler has been
// entered, so a stop request it sets is there before the process does anything else (a
// held page may then be let go).
bool signalTaken(qint64 pid, int signal);

// A loopback port nothing listens on (a map site or proxy that cannot be reached).
int closedLoopbackPort();

} // namespace phv::runtest
