// The start-up every way of running shares (the window, the batch run, the coordinator, the
// worker all call loadProgramContext), and the restart budget of a worker slot.
#include "common/RecordJson.h"
#include "core/AppContext.h"
#include "core/LocationChoices.h"
#include "core/ProgramContext.h"
#include "core/Settings.h"
#include "support/EnvGuard.h"
#include "support/TestFiles.h"
#include "workers/RestartBudget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(SharedStartUp, AFreshProgramFolderGetsItsCountryDataAndTheLoopItsLocalities)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + QLatin1Char('/');
    phv_test::EnvGuard programFolder("PLACEHARVEST_HOME", folder.toUtf8());
    // A country file dropped into the folder, no country list: a program folder never started.
    phv_test::writeFile(folder + "ES.dat", QStringLiteral("Madrid\tMadrid\tComunidad de Madrid\t3000000\n"
                                                          "Sevilla\tSevilla\tAndalucía\t700000\n")
                                               .toUtf8());
    STRconfig config;
    phv::applyConfigDefaults(config);
    config.loopUbicaciones = 1;
    STRProyecto project;
    project.paisCODIGO = QStringLiteral("ES");
    phv_test::writeFile(folder + phv::settings::fileName(),
                        phv::settings::buildText(config, project, QDateTime::currentDateTime()).toUtf8());

    AppContext context;
    phv::loadProgramContext(context);
    EXPECT_TRUE(QFile::exists(folder + "paises/ES.dat"));
    EXPECT_FALSE(QFile::exists(folder + "ES.dat"));
    QFile list(folder + "paises/countrylist.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("SPAIN, ES"));
    EXPECT_TRUE(QDir(folder + "Projects").exists());
    EXPECT_TRUE(QDir(folder + "TempPRJ").exists());
    EXPECT_EQ(context.config.loopUbicaciones, 1) << "the settings are read after the defaults";

    LocationChoices locations;
    phv::restoreLocationChoices(context, locations);
    QStringList provinces;
    for (const LocalityEntry& entry : locations.buildLocalityList(context.proyecto, context.config))
        provinces << entry.province;
    EXPECT_EQ(provinces, (QStringList{"Madrid", "Sevilla"}));
}

TEST(RestartBudget, ThreeRestartsPerWorkerAndOneMoreEachRefillPeriod)
{
    phv::workers::RestartBudget budget(3, 1000);
    EXPECT_TRUE(budget.take(0));
    EXPECT_TRUE(budget.take(10));
    EXPECT_TRUE(budget.take(20));
    EXPECT_FALSE(budget.take(30)) << "a worker that keeps dying is not started again";
    EXPECT_FALSE(budget.take(999));
    EXPECT_TRUE(budget.take(1000)) << "one restart back after a period";
    EXPECT_FALSE(budget.take(1001));
    EXPECT_EQ(budget.left(5000), 3) << "never more than the budget";
    EXPECT_TRUE(budget.take(5000));
    EXPECT_EQ(budget.left(5500), 2);
}
