// placeharvest --refresh against the local map site: harvest, change the site, refresh; the
// report gives each place its status, the previous state is kept whole under history/, and a
// killed refresh or a shared one ends with the same report.
#include "common/RecordJson.h"
#include "project/workbook/Workbook.h"
#include "queue/PostgresServer.h"
#include "search/run/RunSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>

using namespace phv::runtest;
using nlohmann::json;

namespace {

// The fixture's bakeries: a harvest, then the site as it is later (a phone and a website
// changed, a place closed, one gone, one new, one renamed and moved with the same id; two
// closed already).
json siteData(const json& switches)
{
    std::ifstream file(phv::fixtures::MapSiteOptions::lifecycleDataFile());
    json data = json::parse(file);
    data["switches"] = {{"settleMs", 0}, {"loadMs", 0}, {"overlayMs", 0}};
    data["switches"].update(switches);
    return data;
}

// What the report must say of that change, by name.
const std::map<QString, QString> kExpected = {
    {"Horno San Onofre", "unchanged"},
    {"Panadería Tahona Real", "unchanged"},
    {"Obrador del Barrio", "closed"},
    {"Pan de Lujo", "closed"},
    {"La Miga", "changed"},
    {"Pan y Mantequilla", "closed"},
    {"Levadura Madre", "not_seen"},
    {"Masa Madre Nueva", "new"},
    {"Goya Obrador", "changed"},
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
    virtual json siteSwitches() const { return json::object(); }

    void SetUp() override
    {
        STRconfig config = fullOptions();
        config.opiniones = 0;
        home = std::make_unique<RunHome>(siteData(siteSwitches()), config, QStringList{"panaderias"});
        ASSERT_TRUE(home->ok());
        const BatchResult harvest = home->run(false);
        ASSERT_EQ(harvest.exitCode, 0) << harvest.lines.join('\n').toStdString() << harvest.errors.toStdString();
        project = home->path() + "Projects/Panaderias/";
        QDir().mkpath(home->path() + "Projects");
        ASSERT_TRUE(QDir().rename(harvest.projectFolder(), project));
        before = filesOf(project);
        ASSERT_EQ(readProject(project).size(), 8u);
        home->site().setSwitch("changed", true);
    }

    BatchResult refresh(const QStringList& extra = {}) const
    {
        auto process = home->startProgram(QStringList{"--refresh", "Panaderias"} + extra);
        return RunHome::finish(*process, {}, 240000);
    }

    // The refresh ended well: the report as expected, the previous state under history/.
    void expectRefreshed(const BatchResult& result) const
    {
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        EXPECT_EQ(result.linesStartingWith("changes: "),
                  QStringList({"changes: new 1, changed 2, unchanged 2, closed 3, not_seen 1"}))
            << result.lines.join('\n').toStdString();
        EXPECT_EQ(result.lines.last(), "project: " + project);
        EXPECT_EQ(statusesIn(project + "changes.jsonl"), kExpected);
        const QStringList kept = QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(filesOf(project + "history/" + kept.first() + "/"), before) << "the previous state is kept whole";
        EXPECT_FALSE(QFileInfo::exists(project + "refresh"));
        std::map<QString, int> now = countByName(readProject(project));
        EXPECT_EQ(now.size(), 8u);
        EXPECT_EQ(now.count("Goya Obrador"), 1u);
        EXPECT_EQ(now.count("Levadura Madre"), 0u);
    }

    std::unique_ptr<RunHome> home;
    QString project;
    std::map<QString, QByteArray> before;
};

} // namespace

TEST_F(RefreshRun, ReportsWhatChangedAndKeepsThePreviousState)
{
    expectRefreshed(refresh());
    // The kept state is a project of its own: it exports as the project did before.
    const QString kept =
        project + "history/" + QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).first() + "/";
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
    EXPECT_EQ(kept_lines.count('\n'), 8);
    EXPECT_TRUE(kept_lines.contains("\"name\":\"Levadura Madre\""));
    EXPECT_FALSE(kept_lines.contains("Goya Obrador"));
}

// Killed with SIGKILL in the middle, the project is as it was; --continue ends with the same
// report as a refresh that went through.
TEST_F(RefreshRun, AKilledRefreshContinuesToTheSameReport)
{
    auto process = home->startProgram({"--refresh", "Panaderias"}, 0.05, true);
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
    auto again = home->startProgram({"--refresh", "Panaderias", "--continue"});
    const BatchResult nothing = RunHome::finish(*again, {}, 60000);
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_TRUE(nothing.errors.contains("there is no refresh of")) << nothing.errors.toStdString();
    EXPECT_EQ(filesOf(project), before);
}

// A project stored before ids were read: its parts hold the 24 columns only. The places are
// matched on name and address, so the renamed place is a new one and the old name not seen.
TEST_F(RefreshRun, AProjectWithoutIdsIsMatchedOnNameAndAddress)
{
    using namespace phv::workbook;
    const QString part = project + "tmp_0001.xlsx";
    auto stored = Workbook::createForFile(part);
    ASSERT_TRUE(stored->load(part)) << stored->errorMessage().toStdString();
    auto older = Workbook::createForFile(part);
    Sheet* sheet = older->addSheet("sheet1");
    const Sheet* from = stored->getSheet(0);
    ASSERT_GT(from->lastCol(), phv::place::ColumnCount) << "the harvest stored ids to take away";
    for (int row = 0; row < from->lastRow(); ++row)
        for (int column = 0; column < phv::place::ColumnCount; ++column)
            if (!from->readText(row, column).isEmpty())
                sheet->writeStr(row, column, from->readText(row, column));
    ASSERT_TRUE(older->save(part)) << older->errorMessage().toStdString();

    const BatchResult result = refresh();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    std::map<QString, QString> expected = kExpected;
    expected["Goya Obrador"] = "new";
    expected["Horno de Goya"] = "not_seen";
    EXPECT_EQ(statusesIn(project + "changes.jsonl"), expected);
    EXPECT_EQ(result.linesStartingWith("changes: "),
              QStringList({"changes: new 2, changed 1, unchanged 2, closed 3, not_seen 2"}));
}

// Results as links that carry the place's id: a refresh that passes over unchanged list
// entries opens only the renamed and the new place; the others are kept as they were, so a
// change the list does not show (a phone, a closing) goes unseen, as the switch says.
class RefreshRunOverLinks : public RefreshRun
{
protected:
    json siteSwitches() const override { return {{"layout", "link"}, {"linkIds", true}}; }
};

TEST_F(RefreshRunOverLinks, SkippingUnchangedEntriesOpensOnlyTheChangedOnes)
{
    const BatchResult result = refresh({"--skip-unchanged"});
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    std::map<QString, QString> expected = kExpected;
    expected["La Miga"] = "unchanged";
    expected["Pan y Mantequilla"] = "unchanged";
    EXPECT_EQ(statusesIn(project + "changes.jsonl"), expected);
    // Two places read (opened), eight stored.
    EXPECT_EQ(result.linesStartingWith("place: ").last(), "place: read 2, stored 8: Masa Madre Nueva");
    EXPECT_EQ(countByName(readProject(project)).size(), 8u) << "the places passed over stay in the project";

    // By default every place is opened again, and the changes the list hides are found.
    const BatchResult again = refresh();
    ASSERT_EQ(again.exitCode, 0) << again.lines.join('\n').toStdString() << again.errors.toStdString();
    EXPECT_EQ(again.linesStartingWith("changes: "),
              QStringList({"changes: new 0, changed 1, unchanged 4, closed 3, not_seen 0"}));
    EXPECT_EQ(statusesIn(project + "changes.jsonl").at("La Miga"), "changed");
    EXPECT_EQ(again.linesStartingWith("place: ").last(), "place: read 8, stored 8: Masa Madre Nueva");
    EXPECT_EQ(QDir(project + "history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// The same pass over unchanged entries in a shared refresh: its workers know the previous
// places through the queue, and store those passed over as the one-browser refresh does.
TEST_F(RefreshRunOverLinks, ASharedRefreshSkipsAsOneBrowserDoes)
{
    const auto storedPlaces = [this] {
        QStringList places;
        for (const PlaceRecord& place : readProject(project)) {
            PlaceRecord own = place;
            own.rowNumber = 0; // the row a shared run's writer gives may differ; the place may not
            places << phv::recordToJson(own);
        }
        return places;
    };
    // The project back as it was before any refresh.
    const auto restore = [this] {
        QDir(project + "history").removeRecursively();
        for (const QString& name : QDir(project).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(project + name);
        for (const auto& [name, bytes] : before) {
            QFile file(project + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    };
    const BatchResult alone = refresh({"--skip-unchanged"});
    ASSERT_EQ(alone.exitCode, 0) << alone.lines.join('\n').toStdString() << alone.errors.toStdString();
    const QByteArray report = readAll(project + "changes.jsonl");
    const QStringList places = storedPlaces();
    ASSERT_EQ(places.size(), 8);

    QString error;
    phv_test::PostgresServer* server = phv_test::sharedPostgres->server(&error);
    ASSERT_NE(server, nullptr) << error.toStdString();
    const QString postgres = server->newDatabase(&error);
    ASSERT_FALSE(postgres.isEmpty()) << error.toStdString();
    for (const QStringList& shared :
         {QStringList{"--workers", "2"}, QStringList{"--workers", "2", "--queue", postgres}}) {
        restore();
        const BatchResult result = refresh(QStringList{"--skip-unchanged"} + shared);
        ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
        EXPECT_EQ(result.linesStartingWith("changes: "), alone.linesStartingWith("changes: "))
            << shared.join(" ").toStdString();
        EXPECT_EQ(readAll(project + "changes.jsonl"), report) << shared.join(" ").toStdString();
        EXPECT_EQ(storedPlaces(), places) << shared.join(" ").toStdString();
    }
}
