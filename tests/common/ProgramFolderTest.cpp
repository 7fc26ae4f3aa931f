#include "core/AppContext.h"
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

// The home path is expected both before and after the file exists, so a caller gets a usable path
// to report even when nothing is found. An empty file is enough to count as present.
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

// The context's no-dialogs switch decides whether the window's boxes are shown, and a copy of
// the context shows the same boxes (its scripted answers and presenters are the original's).
TEST(UserDialogs, TheContextsSwitchDecidesAndItsCopiesShareTheBoxes)
{
    using namespace phv::dialogs;
    const Request question{"t", "keep?", Buttons::YesNo, Icon::Question, Answer::No};
    for (const bool noDialogs : {false, true}) {
        SCOPED_TRACE(noDialogs);
        phv::ProgramEnvironment environment;
        environment.noDialogs = noDialogs;
        AppContext context(environment);
        int shown = 0;
        context.dialogs->setPresenters([&shown](const Request&) { return ++shown, Answer::Yes; },
                                       [](const FileRequest&) { return QStringLiteral("/tmp/chosen.csv"); });
        EXPECT_EQ(context.dialogs->ask(question), noDialogs ? Answer::No : Answer::Yes);
        EXPECT_EQ(shown, noDialogs ? 0 : 1);

        AppContext copy(context);
        copy.dialogs->setNextAnswer(Answer::Cancel);
        EXPECT_EQ(context.dialogs->ask(question), Answer::Cancel);
        EXPECT_EQ(copy.dialogs->chooseFile({"save", "/tmp", "", true}), noDialogs ? QString() : "/tmp/chosen.csv");
    }
}

} // namespace
