// placeharvest --refresh against the local map site: harvest, change the site, refresh; the
// report gives each place its status, the previous state is kept whole under history/, and a
// killed refresh or a shared one ends with the same report.
#include "search/run/RunSupport.h"
#include "queue/PostgresServer.h"
#include "support/QtPrinters.h"


#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QRegularExpression>

#include <csignal>
#include <fstream>
#include <map>

using namespace phv::runtest;
using nlohmann::json;

namespace {

// "tapas" near Madrid, two pages of three; nothing near Sevilla.
json siteData(bool changed)
{
    json places = json::array();
    for (int n = 1; n <= 7; ++n)
        places.push_back(place("p" + std::to_string(n), "Bar " + std::to_string(n), "Madrid", "Madrid",
                               "Comunidad de Madrid", 1));
    json results = {"p1", "p2", "p3", "p4", "p5", "p6"};
    if (changed) {
        places[1]["phone"] = "+34 911 222 333";
        places[2]["website"] = "https://p3.example/nueva/";
        places[4]["name"] = "Bar Cinco Nuevo"; // renamed and moved: the same place id
        places[4]["address"] = "Plaza Mayor 5, Madrid";
        places[5]["rating"] = "4,8"; // a rating change alone leaves the place unchanged
        results = {"p1", "p2", "p3", "p5", "p6", "p7"}; // p4 gone, p7 new
    }
    return json{{"switches", {{"pageSize", 3}, {"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}}},
                {"places", places},
                {"searches", json::array({{{"keyword", "tapas"}, {"near", "madrid"}, {"results", results}},
                                          {{"keyword", "tapas"}, {"near", "sevilla"}, {"results", json::array()}}})}};
}

// What the report must say of that change, by name.
const std::map<QString, QString> kExpected = {
    {"Bar 1", "unchanged"}, {"Bar 2", "changed"},         {"Bar 3", "changed"}, {"Bar Cinco Nuevo", "changed"},
    {"Bar 6", "unchanged"}, {"Bar 7", "new"},             {"Bar 4", "not_seen"},
};

std::map<QString, QString> statusesIn(const QString& changesFile)
{
    std::map<QString, QString> statuses;
    QFile file(changesFile);
    if (!file.open(QIODevice::ReadOnly))
        return statuses;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            statuses[object.value("name").toString()] = object.value("status").toString();
        }
    return statuses;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of a folder (not its subfolders) by name.
std::map<QString, QByteArray> filesOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = readAll(folder + name);
    return files;
}

class RefreshRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        STRconfig config = fullOptions();
        config.opiniones = 0;
        home = std::make_unique<RunHome>(siteData(false), config, QStringList{"tapas"});
        ASSERT_TRUE(home->ok());
        const BatchResult harvest = home->run(false);
        ASSERT_EQ(harvest.exitCode, 0) << harvest.lines.join('\n').toStdString() << harvest.errors.toStdString();
        project = home->path() + "Projects/Bares/";
        QDir().mkpath(home->path() + "Projects");
        ASSERT_TRUE(QDir().rename(harvest.projectFolder(), project));
        before = filesOf(project);
        ASSERT_EQ(readProject(project).size(), 6u);

        // The site changes: a new one with the changed data, where the program now goes.
        const std::string dataPath = (home->path() + "changed-site.json").toStdString();
        std::ofstream(dataPath) << siteData(true).dump(1);
        phv::fixtures::MapSiteOptions options;
        options.dataFile = dataPath;
        options.https = true;
        changedSite = std::make_unique<phv::fixtures::MapSiteFixture>(options);
        std::string error;
        ASSERT_TRUE(changedSite->start(&error)) << error;
        QFile endpoints(home->path() + "endpoints.json");
        ASSERT_TRUE(endpoints.open(QIODevice::WriteOnly | QIODevice::Truncate));
        endpoints.write(QByteArray::fromStdString(changedSite->endpointsJson()));
    }

    BatchResult refresh(const QStringList& extra = {}) const
    {
        auto process = home->startProgram(QStringList{"--refresh", "Bares"} + extra);
        return RunHome::finish(*process, {}, 240000);
    }

    // The refresh ended well: the report as expected, the previous state under history/.
    void expectRefreshed(const BatchResult& result) const
    {
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        EXPECT_EQ(result.linesStartingWith("changes: "),
                  QStringList({"changes: new 1, changed 3, unchanged 2, closed 0, not_seen 1"}))
            << result.lines.join('\n').toStdString();
        EXPECT_EQ(result.lines.last(), "project: " + project);
        EXPECT_EQ(statusesIn(project + "changes.jsonl"), kExpected);
        const QStringList kept = QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(filesOf(project + "history/" + kept.first() + "/"), before) << "the previous state is kept whole";
        EXPECT_FALSE(QFileInfo::exists(project + "refresh"));
        std::vector<PlaceRecord> now = readProject(project);
        QStringList names;
        for (const PlaceRecord& record : now)
            names << record.name;
        EXPECT_EQ(names, QStringList({"Bar 1", "Bar 2", "Bar 3", "Bar Cinco Nuevo", "Bar 6", "Bar 7"}));
    }

    std::unique_ptr<RunHome> home;
    std::unique_ptr<phv::fixtures::MapSiteFixture> changedSite;
    QString project;
    std::map<QString, QByteArray> before;
};

} // namespace

TEST_F(RefreshRun, ReportsWhatChangedAndKeepsThePreviousState)
{
    expectRefreshed(refresh());
    // The kept state is a project of its own: it exports as the project did before.
    const QString kept = project + "history/" + QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).first() + "/";
    QProcess exporter;
    exporter.setProgram(QStringLiteral(PHV_DIST_DIR) + "/phvexport_v2.dat");
    exporter.setArguments({"IDIOMA=english", "FUNCION=J", "RUTAPROYECTO=" + kept, "HORARIOEN1COL=1",
                           "OPINIONESEN1FILA=1", "SALIDA=" + home->path() + "kept.jsonl"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PLACEHARVEST_HOME", home->path());
    exporter.setProcessEnvironment(environment);
    exporter.start();
    ASSERT_TRUE(exporter.waitForFinished(60000));
    EXPECT_EQ(exporter.exitCode(), 1) << exporter.readAllStandardOutput().toStdString();
    const QByteArray kept_lines = readAll(home->path() + "kept.jsonl");
    EXPECT_EQ(kept_lines.count('\n'), 6);
    EXPECT_TRUE(kept_lines.contains("\"name\":\"Bar 4\""));
    EXPECT_FALSE(kept_lines.contains("Bar Cinco Nuevo"));
}

// Killed with SIGKILL in the middle, the project is as it was; --continue ends with the same
// report as a refresh that went through.
TEST_F(RefreshRun, AKilledRefreshContinuesToTheSameReport)
{
    auto process = home->startProgram({"--refresh", "Bares"}, 0.05, true);
    QStringList lines;
    ASSERT_TRUE(RunHome::readUntil(*process, lines, [](const QStringList& so) {
        return so.filter(QRegularExpression("^place: ")).size() >= 3;
    })) << lines.join('\n').toStdString();
    ::kill(-pid_t(process->processId()), SIGKILL);
    process->waitForFinished(30000);
    EXPECT_EQ(filesOf(project), before) << "the saved project is untouched until the refresh ends";
    EXPECT_TRUE(QFileInfo::exists(project + "refresh/work/tmp_0001.xlsx"));
    EXPECT_FALSE(QFileInfo::exists(project + "history"));
    expectRefreshed(refresh({"--continue"}));
}

// A shared run makes the same searches: the same report, with SQLite and with PostgreSQL.
TEST_F(RefreshRun, ASharedRefreshGivesTheSameReport)
{
    expectRefreshed(refresh({"--workers", "2"}));
}

TEST_F(RefreshRun, ARefreshOverAPostgresqlQueueGivesTheSameReport)
{
    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString queue = server->newDatabase(&error);
    ASSERT_FALSE(queue.isEmpty()) << error.toStdString();
    expectRefreshed(refresh({"--workers", "2", "--queue", queue}));
}

TEST_F(RefreshRun, RefusesAProjectThatIsNotThere)
{
    auto process = home->startProgram({"--refresh", "Nada"});
    const BatchResult result = RunHome::finish(*process, {}, 60000);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.errors.contains("placeharvest --refresh: \"Nada\" is neither a saved project's name nor a "
                                       "project folder"))
        << result.errors.toStdString();
    auto again = home->startProgram({"--refresh", "Bares", "--continue"});
    const BatchResult nothing = RunHome::finish(*again, {}, 60000);
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_TRUE(nothing.errors.contains("there is no refresh of")) << nothing.errors.toStdString();
    EXPECT_EQ(filesOf(project), before);
}
