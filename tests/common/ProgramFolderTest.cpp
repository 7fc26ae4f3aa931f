#include "core/UserDialogs.h"
#include "common/ProgramFolder.h"
#include "support/EnvGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using phv_test::EnvGuard;

TEST(ProgramFolder, HomeVariableReplacesExecutableFolder)
{
    QTemporaryDir dir;
    EnvGuard home("PLACEHARVEST_HOME", dir.path().toUtf8());
    EXPECT_EQ(phv::programFolder(), QDir(dir.path()).absolutePath() + "/");
    EXPECT_EQ(phv::inProgramFolder("placeharvest.cfg"), QDir(dir.path()).absolutePath() + "/placeharvest.cfg");
}

TEST(ProgramFolder, HelperProgramsAreLookedUpInHomeFirst)
{
    QTemporaryDir dir;
    EnvGuard home("PLACEHARVEST_HOME", dir.path().toUtf8());
    const QString inHome = phv::inProgramFolder("mailfetch.dat");
    EXPECT_EQ(phv::helperProgramPath("mailfetch.dat"), inHome) << "missing everywhere: the home path is reported";
    QFile f(inHome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(phv::helperProgramPath("mailfetch.dat"), inHome);
}

TEST(UserDialogs, SuppressedQuestionTakesTheSafeAnswerAndScriptedAnswersComeFirst)
{
    EnvGuard noDialogs("PLACEHARVEST_NO_DIALOGS", "1");
    using namespace phv::dialogs;
    EXPECT_EQ(ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::No);
    setNextAnswer(Answer::Yes);
    EXPECT_EQ(ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::Yes);
    EXPECT_EQ(ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::No);
    EXPECT_TRUE(chooseFile({"save", "/tmp", "", true}).isEmpty());
    setNextFileName("/tmp/out.csv");
    EXPECT_EQ(chooseFile({"save", "/tmp", "", true}), "/tmp/out.csv");
}

} // namespace
