// placeharvest: the main program.
#include "app/Application.h"
#include "app/BatchMain.h"
#include "browser/host/Environment.h"
#include "common/ProgramFolder.h"
#include "project/ProjectSteps.h"
#include "search/SearchEngine.h"
#include "update/gui/ProgramUpdateSteps.h"
#include "workers/WindowRun.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    // An installed program keeps its user data in the user's folder: fill it on first start.
    QString folderError;
    if (!phv::prepareProgramFolder(&folderError)) {
        std::fprintf(stderr, "placeharvest: %s\n", folderError.toLocal8Bit().constData());
        if (!QFileInfo(phv::programFolder()).isDir())
            return 2;
    }
    if (phv::ui::isCommandWithoutWindows(argc, argv))
        return phv::ui::runCommandWithoutWindows(argc, argv);
    // The browser engine takes its switches (sandbox as root, no background traffic) only
    // before the application object exists.
    phv::browser::prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Placeharvest"));
    // The parts the windows call; they live as long as the program.
    phv::project::ProgramProjectSteps projectSteps;
    phv::update::ProgramUpdateSteps updateSteps; // the update window is a window of its own
    phv::search::WindowSearchSteps singleBrowser;
    phv::workers::WindowRunSteps searchSteps(singleBrowser); // one browser or several
    phv::ui::Application program(QApplication::arguments(), {&projectSteps, &updateSteps, &searchSteps});
    return program.run();
}
