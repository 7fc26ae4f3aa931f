/*
 * Checks, on real files in temporary folders, how a refreshed project state replaces the saved one
 * and how a refresh's work folder is prepared. The swap tests share one fixture: its constructor
 * lays out a project with a finished state beside it, the test calls the swap, and expectRefreshed
 * reads the folders back. The same end state is demanded after an undisturbed swap and after one
 * cut short and finished later. The last test covers the earlier stage: it writes a data file,
 * starts a work folder from it and reads both back.
 */
#include "refresh/StateSwap.h"
#include "refresh/RefreshWork.h"

#include "common/Records.h"
#include "project/files/ProjectDataFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace phv::refresh;
using phv_test::readFile;
using phv_test::writeFile;

namespace {

const QString kStamp = QStringLiteral("20270104-120000");

// A project folder holding a data file and a part, with a complete refreshed state beside it.
struct ProjectWithRefresh
{
    QTemporaryDir dir;
    QString project() const { return dir.path() + "/Bakeries/"; }

    ProjectWithRefresh()
    {
        writeFile(project() + "$phv_scrap.tmp", "old data");
        writeFile(project() + "tmp_0001.xlsx", "old part");
        // The refreshed state has no hash.txt, so this file shows whether the swap moves old files
        // away or merely overwrites those that have a new counterpart.
        writeFile(project() + "hash.txt", "1\r\n");
        // An earlier kept state: the swap must leave it in the history, and its folder name serves
        // below as a stamp already in use.
        writeFile(project() + "history/20260101-000000/$phv_scrap.tmp", "older data");
        writeFile(workFolder(project()) + "$phv_scrap.tmp", "new data");
        writeFile(workFolder(project()) + "tmp_0001.xlsx", "new part");
        writeFile(workFolder(project()) + "changes.jsonl", "{}\n");
    }

    void expectRefreshed() const
    {
        EXPECT_EQ(readFile(project() + "$phv_scrap.tmp"), "new data");
        EXPECT_EQ(readFile(project() + "tmp_0001.xlsx"), "new part");
        EXPECT_EQ(readFile(project() + "changes.jsonl"), "{}\n");
        EXPECT_FALSE(QFileInfo::exists(project() + "hash.txt")) << "the refreshed state made no key file";
        const QString kept = historyFolder(project()) + kStamp + '/';
        EXPECT_EQ(readFile(kept + "$phv_scrap.tmp"), "old data");
        EXPECT_EQ(readFile(kept + "tmp_0001.xlsx"), "old part");
        EXPECT_EQ(readFile(kept + "hash.txt"), "1\r\n");
        // Oldest first: the state that was there before, then the one just kept.
        EXPECT_EQ(historyStates(project()), QStringList({"20260101-000000", kStamp}));
        EXPECT_FALSE(QFileInfo::exists(refreshFolder(project())));
        EXPECT_FALSE(swapPending(project()));
    }
};

} // namespace

TEST(StateSwap, RefreshedStateBecomesTheProjectAndThePreviousOneIsKept)
{
    ProjectWithRefresh folder;
    QString error;
    ASSERT_TRUE(swapInRefreshedState(folder.project(), kStamp, &error)) << error.toStdString();
    folder.expectRefreshed();
}

// A kill before any rename of the swap: the next start completes it from the list.
TEST(StateSwap, ASwapStoppedAtAnyStepIsCompletedByTheNextStart)
{
    // The callback refuses every step numbered stopAt or higher: 0 stops at the first question, 3
    // lets only steps below 3 pass.
    for (int stopAt = 0; stopAt < 8; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ProjectWithRefresh folder;
        const bool done =
            swapInRefreshedState(folder.project(), kStamp, nullptr, [stopAt](int step) { return step < stopAt; });
        // No step was refused because stopAt lies beyond the last one, so the swap must already be
        // complete.
        if (done) {
            folder.expectRefreshed();
            continue;
        }
        // This holds for stopAt 0 too, so the swap must be recorded as pending before it first
        // asks the callback.
        EXPECT_TRUE(swapPending(folder.project()));
        QString error;
        ASSERT_TRUE(finishPendingSwap(folder.project(), &error)) << error.toStdString();
        folder.expectRefreshed();
    }
}

TEST(StateSwap, RefusesAnIncompleteStateOrAStampInUse)
{
    ProjectWithRefresh folder;
    QFile::remove(workFolder(folder.project()) + "$phv_scrap.tmp");
    QString error;
    EXPECT_FALSE(swapInRefreshedState(folder.project(), kStamp, &error));
    EXPECT_NE(error.indexOf("not complete"), -1) << error.toStdString();
    // Completes the state again, so that the next two refusals come from the stamp: one names an
    // existing history folder, the other contains a path.
    writeFile(workFolder(folder.project()) + "$phv_scrap.tmp", "new data");
    EXPECT_FALSE(swapInRefreshedState(folder.project(), "20260101-000000", &error));
    EXPECT_FALSE(swapInRefreshedState(folder.project(), "../x", &error));
    EXPECT_EQ(readFile(folder.project() + "$phv_scrap.tmp"), "old data") << "a refused swap changes nothing";
    EXPECT_FALSE(swapPending(folder.project()));
}

// The work folder starts from the project's data file at the start of its searches.
TEST(RefreshWork, StartsFromTheProjectsOwnSearches)
{
    QTemporaryDir dir;
    const QString project = dir.path() + "/Projects/Bakeries/";
    QDir().mkpath(project);
    STRconfig config;
    config.opiniones = 1;
    STRProyecto saved;
    saved.rutaPROYECTO = project;
    // Progress unlike that of a fresh start, so the resets show below: idKeyword 3 becomes 0,
    // xlsParteNumero 2 becomes 1 and fichasGrabadas 700 becomes 0.
    saved.idKeyword = 3;
    saved.xlsParteNumero = 2;
    saved.fichasGrabadas = 700;
    saved.paisCODIGO = "ES";
    ASSERT_TRUE(phv::datafile::write(config, saved, "bakery\ncafe"));
    writeFile(project + "area.txt", "40.1,-3.8,40.5,-3.5");

    EXPECT_EQ(resolveProject("Bakeries", dir.path() + "/Projects"), project);
    EXPECT_EQ(resolveProject(project, dir.path() + "/Projects"), project);
    EXPECT_EQ(resolveProject("../Projects/Bakeries", dir.path() + "/Projects/x"), QString());
    EXPECT_EQ(resolveProject("Nothing", dir.path() + "/Projects"), QString());

    QString keywords;
    QString error;
    // Nothing can be continued before startWorkFolder has run; the same call succeeds afterwards.
    EXPECT_FALSE(workToContinue(project, &keywords, &error));
    ASSERT_TRUE(startWorkFolder(project, &keywords, &error)) << error.toStdString();
    EXPECT_EQ(keywords, "bakery\ncafe");
    STRconfig workConfig;
    STRProyecto work;
    ASSERT_TRUE(phv::datafile::read(workFolder(project) + "$phv_scrap.tmp", workConfig, work, "english").projectLoaded);
    EXPECT_EQ(work.keywords, "bakery\ncafe");
    EXPECT_EQ(work.idKeyword, 0);
    EXPECT_EQ(work.xlsParteNumero, 1);
    EXPECT_EQ(work.fichasGrabadas, 0);
    // Settings carry over where progress does not.
    EXPECT_EQ(work.paisCODIGO, "ES");
    EXPECT_EQ(workConfig.opiniones, 1);
    EXPECT_EQ(readFile(workFolder(project) + "area.txt"), "40.1,-3.8,40.5,-3.5");
    ASSERT_TRUE(workToContinue(project, &keywords, &error));
    EXPECT_EQ(keywords, "bakery\ncafe");
    // The saved project is left as it was.
    STRProyecto again;
    ASSERT_TRUE(phv::datafile::read(project + "$phv_scrap.tmp", workConfig, again, "english").projectLoaded);
    EXPECT_EQ(again.idKeyword, 3);
    EXPECT_EQ(again.fichasGrabadas, 700);
}
