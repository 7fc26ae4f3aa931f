// placeharvest: the main program.
#include "app/Application.h"
#include "app/BatchMain.h"
#include "app/QtDiagnostics.h"
#include "browser/host/Environment.h"
#include "common/ProgramCommandLines.h"
#include "common/ProgramFolder.h"
#include "common/ProgramFolderFault.h"
#include "common/ProgramFolderLock.h"
#include "project/ProjectSteps.h"
#include "search/SearchEngine.h"
#include "update/StartupSteps.h"
#include "update/gui/ProgramUpdateSteps.h"
#include "workers/WindowRun.h"

#include <QApplication>

#include <cstdio>

namespace {

void complain(const QString& text)
{
    std::fputs(("placeharvest: " + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

} // namespace

int main(int argc, char** argv)
{
    using Mode = phv::cli::MainCommandLine::Mode;
    // The command line is judged before anything is touched: --help on a machine without a
    // display or a program folder still answers.
    const phv::cli::MainCommandLine commandLine = phv::cli::parseMainCommandLine(phv::cli::argumentsOf(argc, argv));
    const int early = phv::cli::answerEarly(phv::cli::mainProgramSpec(), commandLine.parsed);
    if (early >= 0)
        return early;
    // Without a display Qt would abort while making the application object.
    if (commandLine.mode == Mode::Window && !phv::cli::displayAvailable()) {
        complain(QStringLiteral("the window needs a display (DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM such as "
                                "offscreen); without one run it with --batch KEYWORDS_FILE (see --help)"));
        return 2;
    }

    // The program folder is made and given the shipped data it lacks. A folder that cannot be
    // used stops a run here; the window says so in its box.
    QString folderError;
    if (!phv::prepareProgramFolder(phv::ProgramEnvironment::fromProcess(), &folderError)) {
        const phv::FolderFault fault = phv::programFolderFault(phv::programFolder());
        if (fault == phv::FolderFault::None)
            complain(folderError);
        else if (commandLine.mode != Mode::Window) {
            complain(phv::folderFaultText(fault, phv::programFolder()));
            return 2;
        }
    }
    if (commandLine.mode != Mode::Window) {
        phv::ui::sendQtDiagnosticsToTrace(commandLine.mode != Mode::Worker);
        // A batch run and a coordinator own the folder's settings and projects as the window
        // does; the workers are the coordinator's own and come in.
        phv::ProgramFolderLock lock(phv::programFolder(), phv::ProgramFolderLock::Holder::Run);
        if (commandLine.mode != Mode::Worker && !lock.tryLock()) {
            complain(lock.inUseText() + QStringLiteral("; close it or wait for its run to end"));
            return 2;
        }
        return phv::ui::runCommandWithoutWindows(commandLine, argc, argv);
    }
    // The browser engine takes its switches (sandbox as root, no background traffic) only
    // before the application object exists.
    phv::browser::prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Placeharvest"));
    // The parts the windows call; they live as long as the program.
    phv::project::ProgramProjectSteps projectSteps;
    // The update window is a window of its own.
    phv::update::ProgramUpdateSteps updateSteps(nullptr, commandLine.afterUpdate);
    phv::search::WindowSearchSteps singleBrowser(phv::update::errorNoticeCheck);
    phv::workers::WindowRunSteps searchSteps(singleBrowser); // one browser or several
    phv::ui::Application program(commandLine, {&projectSteps, &updateSteps, &searchSteps});
    return program.run();
}
