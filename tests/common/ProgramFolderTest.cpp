#include "core/UserDialogs.h"
#include "common/ProgramEnvironment.h"
#include "common/ProgramFolder.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using phv_test::EnvGuard;

TEST(ProgramFolder, HomeVariableReplacesExecutableFolder)
{
    phv_test::TemporaryProgramHome home;
    EXPECT_EQ(phv::programFolder(), QDir(home.path()).absolutePath() + "/");
    EXPECT_EQ(phv::inProgramFolder("placeharvest.cfg"), QDir(home.path()).absolutePath() + "/placeharvest.cfg");
}

TEST(ProgramFolder, HelperProgramsAreLookedUpInHomeFirst)
{
    phv_test::TemporaryProgramHome home;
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
    phv::UserDialogs dialogs{phv::ProgramEnvironment::fromProcess().noDialogs};
    EXPECT_EQ(dialogs.ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::No);
    dialogs.setNextAnswer(Answer::Yes);
    EXPECT_EQ(dialogs.ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::Yes);
    EXPECT_EQ(dialogs.ask({"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No}), Answer::No);
    EXPECT_TRUE(dialogs.chooseFile({"save", "/tmp", "", true}).isEmpty());
    dialogs.setNextFileName("/tmp/out.csv");
    EXPECT_EQ(dialogs.chooseFile({"save", "/tmp", "", true}), "/tmp/out.csv");
}

} // namespace
