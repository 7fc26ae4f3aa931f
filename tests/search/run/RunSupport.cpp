/*
 * Builds a throwaway program folder beside a local map site, runs the batch program in it as a
 * child process and turns its output and files into values a test can compare. RunHome owns the
 * folder and the site: its constructor writes the data, starts the site, then writes endpoints,
 * country files, settings and keywords, and the start functions launch the program there. finish()
 * drains the process into a BatchResult, whose project line names the folder that readProject and
 * readKeyLines read. The remaining helpers compare records with the site's places or wait on
 * signals, conditions and ports.
 */
#include "RunSupport.h"

#include "core/Settings.h"
#include "common/RecordJson.h"
#include "project/files/WorkbookParts.h"
#include "support/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace phv::runtest {

using nlohmann::json;

// Texts are derived from the arguments, so a value found in a record points back to its place: id
// "a1" in Madrid gets the plus code "8CGR+a1 Madrid". Category, tags, rating, coordinates and
// hours are the same for every place and cannot tell two apart.
json place(const std::string& id, const std::string& name, const std::string& locality, const std::string& province,
           const std::string& region, int reviews)
{
    json p = {{"id", id},
              {"name", name},
              {"category", "Bar de tapas"},
              {"tags", json::array({"tapas", "vinos", "bares"})},
              {"rating", "4,3"},
              {"address", "Calle " + name + ", 7, " + locality},
              {"locality", locality},
              {"province", province},
              {"region", region},
              {"country", "España"},
              {"plusCode", "8CGR+" + id + " " + locality},
              {"phone", "+34 900 000 " + id},
              {"website", "https://" + id + ".example/"},
              {"claimLink", true},
              {"lat", "40.41"},
              {"lng", "-3.70"},
              {"coords", "url"},
              {"hours", json::array({"lunes, de 9:00 a 14:00", "martes, de 9:00 a 14:00", "miércoles, de 9:00 a 14:00",
                                     "jueves, de 9:00 a 14:00", "viernes, de 9:00 a 14:00", "sábado, Cerrado",
                                     "domingo, Cerrado"})},
              {"hoursForm", "inline"},
              {"description", "Casa de " + name + "."},
              {"image", "//{host}/images/" + id + ".png"}};
    // Each review names its number and its place's id, so reviews attached to the wrong place show
    // up. With reviews = 0 the list is an empty array, and reviewCount always equals the list's
    // length.
    json list = json::array();
    for (int r = 0; r < reviews; ++r)
        list.push_back({{"user", "Cliente " + std::to_string(r + 1) + " de " + id},
                        {"stars", 4},
                        {"text", "Opinión " + std::to_string(r + 1) + " sobre " + name}});
    p["reviews"] = list;
    p["reviewCount"] = reviews;
    return p;
}

STRconfig fullOptions()
{
    STRconfig c;
    // Defaults come first so that fields not named below hold defined values; called after the
    // assignments, it could overwrite them.
    phv::applyConfigDefaults(c);
    c.idiomaPrograma = QStringLiteral("ESPAÑOL");
    c.UrlUsadaID = 0;
    c.titulo = c.categoria = c.rating = c.horario = c.descripcion = c.codigoPlus = c.direccion = 1;
    c.localidad = c.provincia = c.webSite = c.telefono = c.claimed = c.coordenadas = 1;
    c.urlFicha = c.iframe = c.imagenMainURL = 1;
    c.opiniones = 1;
    c.opinionesSoloPrincipales = 0;
    c.opinionesSoloConComentario = 0;
    c.opinionesLimite = 0;
    c.email = 0;
    c.loopUbicaciones = 1;
    c.forzarPaisEnBusqueda = 0;
    c.LimiteFichasXLocalidad = 0;
    c.autoUpdate = 0;
    c.marqueeNoticias = 0;
    return c;
}

// Searches from the end, so the last "project: " line wins if several were printed. The prefix is
// 9 characters long, hence mid(9). Without such a line the result is an empty string.
QString BatchResult::projectFolder() const
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QStringLiteral("project: ")))
            return it->mid(9);
    return {};
}

QStringList BatchResult::linesStartingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

namespace {
void writeText(const QString& path, const QByteArray& text)
{
    // Creates the parent folder first, which files such as paises/ES.dat need in a fresh temporary
    // folder. Truncating lets settings and keywords be rewritten between runs with nothing left of
    // the longer old text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}
} // namespace

// m_ok is set only at the very end, so an early return leaves ok() false. Check ok() before using
// site(): without a valid temporary folder m_site stays null and site() would dereference it.
RunHome::RunHome(const json& data, const STRconfig& config, const QStringList& keywords, const json& switches,
                 int generated)
{
    if (!m_dir.isValid())
        return;
    const std::string dataPath = (path() + QStringLiteral("site-data.json")).toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the site is started on it.
    std::ofstream(dataPath) << data.dump(1);
    phv::fixtures::MapSiteOptions options;
    options.dataFile = dataPath;
    options.switches = switches;
    options.generate.count = generated;
    options.generate.seed = 11;
    options.https = true; // for keywords that are addresses ("https://...")
    m_site = std::make_unique<phv::fixtures::MapSiteFixture>(options);
    std::string error;
    if (!m_site->start(&error)) {
        std::fprintf(stderr, "map site: %s\n", error.c_str());
        return;
    }
    writeText(path() + QStringLiteral("endpoints.json"), QByteArray::fromStdString(m_site->endpointsJson()));
    writeText(path() + QStringLiteral("paises/countrylist.txt"), "SPAIN, ES\n");
    // Two provinces, one per line with tab-separated fields. With loopUbicaciones on, two keywords
    // therefore make 2 x 2 = 4 searches, the four that twoByTwoData answers.
    writeText(path() + QStringLiteral("paises/ES.dat"), QStringLiteral("Madrid\tMadrid\tComunidad de Madrid\t3000000\n"
                                                                       "Sevilla\tSevilla\tAndalucía\t700000\n")
                                                            .toUtf8());
    writeSettings(config);
    writeKeywords(keywords);
    m_ok = true;
}

// Stops the site while its data file still exists: m_site is declared after m_dir, so the folder
// is removed last. The pointer is null when the constructor gave up on the folder.
RunHome::~RunHome()
{
    if (m_site)
        m_site->stop();
}

void RunHome::writeSettings(const STRconfig& config, const STRProyecto& given)
{
    STRProyecto project = given;
    // Only an empty country code is replaced, by the one whose data file the constructor wrote; a
    // code set by the caller is kept.
    if (project.paisCODIGO.isEmpty())
        project.paisCODIGO = QStringLiteral("ES");
    writeText(path() + QStringLiteral("placeharvest.cfg"),
              phv::settings::buildText(config, project, QDateTime::currentDateTime()).toUtf8());
}

void RunHome::writeKeywords(const QStringList& keywords)
{
    writeText(keywordsFile(), keywords.join(QLatin1Char('\n')).toUtf8());
}

std::unique_ptr<QProcess> RunHome::start(bool continueRun, double waitScale, bool ownProcessGroup) const
{
    QStringList arguments{QStringLiteral("--batch"), keywordsFile()};
    if (continueRun)
        arguments.append(QStringLiteral("--continue"));
    return startProgram(arguments, waitScale, ownProcessGroup);
}

// Returns the process even if it did not start within 10 seconds. The caller owns it, and the
// RunHome must outlive it, since the program works in the temporary folder.
std::unique_ptr<QProcess> RunHome::startProgram(const QStringList& arguments, double waitScale,
                                                bool ownProcessGroup) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = phv_test::programEnvironment(path(), waitScale);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("PLACEHARVEST_TEST_LOCAL_CERTIFICATES"), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(path());
    process->setProgram(QStringLiteral(PHV_DIST_DIR "/placeharvest"));
    process->setArguments(arguments);
    if (ownProcessGroup)
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start();
    process->waitForStarted(10000);
    return process;
}

BatchResult RunHome::run(bool continueRun, int timeoutMs, double waitScale) const
{
    auto process = start(continueRun, waitScale);
    return finish(*process, {}, timeoutMs);
}

namespace {
// Takes complete lines only; a partial line stays in the process's buffer until its newline
// arrives. Trimming also drops leading blanks and a carriage return.
void takeLines(QProcess& process, QStringList& lines)
{
    while (process.canReadLine())
        lines.append(QString::fromUtf8(process.readLine()).trimmed());
}
} // namespace

// Lines are appended to those already in the list, and the predicate sees them all. Pass the same
// list on to finish(), because lines taken here can't be read from the process again.
bool RunHome::readUntil(QProcess& process, QStringList& lines, const std::function<bool(const QStringList&)>& until,
                        int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        takeLines(process, lines);
        // Tested before the state, so a process that has already ended is still judged by the
        // output it left in the buffer. False means that it ended or the time ran out without a
        // match.
        if (until(lines))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(200);
    }
    return false;
}

// Starts from the lines the caller has already read and adds the rest. A process still running at
// the deadline is killed and reported as crashed, so a timeout and a real crash look alike in the
// result.
BatchResult RunHome::finish(QProcess& process, QStringList lines, int timeoutMs)
{
    BatchResult result;
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(200);
        takeLines(process, lines);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
        result.crashed = true;
    }
    // Picks up what arrived between the last read and the end, or everything if the process had
    // ended before the call. Text after the last newline is not a complete line, so the read below
    // adds it separately.
    takeLines(process, lines);
    const QString rest = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (!rest.isEmpty())
        lines.append(rest);
    result.lines = lines;
    result.errors = QString::fromUtf8(process.readAllStandardError());
    result.crashed = result.crashed || process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

// Joins the trace files in the order the directory iterator yields them, which is not guaranteed
// to be by name or time. Search the text for content, not for order between files. No LOGS folder
// gives an empty string.
QString RunHome::traceText() const
{
    QString text;
    QDirIterator it(path() + QStringLiteral("LOGS"), {QStringLiteral("*.TPlogs")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// A part that fails to read is reported on stderr, yet the rows already delivered stay in the
// result and the next part is still tried. rowNumbers gains one list per part, even for a failed
// one, and is appended to, not cleared.
std::vector<PlaceRecord> readProject(const QString& projectFolder, int* partCount,
                                     std::vector<std::vector<int>>* rowNumbers)
{
    std::vector<PlaceRecord> records;
    QString folder = projectFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    int part = 1;
    // Parts count from 1 and the first missing number ends the loop: with parts 1, 2 and 4
    // present, only 1 and 2 are read. The loop then stops at part = 3, so partCount becomes 3 - 1
    // = 2.
    for (; QFileInfo::exists(phv::project::partPath(folder, part)); ++part) {
        std::vector<int> rows;
        QString error;
        const bool ok = phv::project::readPartRows(
            phv::project::partPath(folder, part), phv::project::FirstRecordRow,
            [&](int, const QStringList& cells) {
                // Only the first ColumnCount cells form the record line; the identity is then set
                // from the full row, so the order of these two calls matters.
                PlaceRecord record = phv::place::recordFromLine(
                    phv::project::recordLineFromCells(cells.mid(0, phv::place::ColumnCount), false));
                phv::project::setIdentityFromCells(record, cells);
                rows.push_back(record.rowNumber);
                records.push_back(record);
                return true;
            },
            &error);
        if (!ok)
            std::fprintf(stderr, "part %d: %s\n", part, qPrintable(error));
        if (rowNumbers)
            rowNumbers->push_back(rows);
    }
    if (partCount)
        *partCount = part - 1;
    return records;
}

nlohmann::json lifecycleData()
{
    std::ifstream in(phv::fixtures::MapSiteOptions::lifecycleDataFile());
    // With exceptions turned off, a missing or malformed file gives a discarded json value instead
    // of a throw; is_discarded() tells.
    return nlohmann::json::parse(in, nullptr, false);
}

QStringList identityMismatches(const std::vector<PlaceRecord>& records, const phv::fixtures::FixtureData& site)
{
    QStringList mismatches;
    for (const PlaceRecord& r : records) {
        const phv::fixtures::FixturePlace* place = nullptr;
        // Matching is by exact name and the scan runs to the end, so of several places with the
        // same name the last is compared. Names in the site data should be unique for this check.
        for (const auto& candidate : site.places())
            if (QString::fromStdString(candidate.name) == r.name)
                place = &candidate;
        if (!place) {
            mismatches << r.name + QStringLiteral(": no such place");
            continue;
        }
        const auto compare = [&](const char* field, const QString& value, const std::string& expected) {
            if (value != QString::fromStdString(expected))
                mismatches << QStringLiteral("%1: %2 %3, expected %4")
                                  .arg(r.name, QLatin1String(field), value, QString::fromStdString(expected));
        };
        compare("placeId", r.placeId, place->hexId);
        compare("businessStatus", r.businessStatus, place->status);
    }
    return mismatches;
}

std::map<QString, int> countByName(const std::vector<PlaceRecord>& records)
{
    std::map<QString, int> counts;
    for (const PlaceRecord& record : records)
        ++counts[record.name];
    return counts;
}

// The file name is appended directly, so projectFolder must end with a slash, unlike in
// readProject. An existing but empty file gives an empty list, which differs from nullopt for one
// that can't be opened.
std::optional<QStringList> readKeyLines(const QString& projectFolder)
{
    QFile keys(projectFolder + QStringLiteral("hash.txt"));
    if (!keys.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(keys.readAll()).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
}

// Polls Linux's /proc up to 20000 times with 500 µs pauses, so it gives up after at least 10
// seconds. A process whose status can't be opened counts as having taken the signal.
bool signalTaken(qint64 pid, int signal)
{
    for (int look = 0; look < 20000; ++look) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return true; // already gone
        bool pending = false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:"))
                pending = pending || ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1) != 0;
        if (!pending)
            return true;
        QThread::usleep(500);
    }
    return false;
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    // One last look after the deadline, so a condition met during the final pause still counts,
    // and with ms = 0 it is tested once.
    return condition();
}

// Binding to port 0 makes the kernel choose a free port, and getsockname reads the choice back.
// Returns 0 if any of the socket calls fails, so callers should check for it.
int closedLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Bound to a port of the kernel's choice and closed again: nothing listens there.
    const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (socket >= 0)
        ::close(socket);
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace phv::runtest
