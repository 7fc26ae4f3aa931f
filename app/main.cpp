// placeharvest: the main program.
#include "app/Application.h"
#include "browser/host/Environment.h"
#include "project/ProjectSteps.h"
#include "search/BatchRun.h"
#include "search/SearchEngine.h"
#include "update/gui/UpdateHooks.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (phv::search::isBatchCommandLine(argc, argv))
        return phv::search::runBatch(argc, argv);
    // The browser engine takes its switches (sandbox as root, no background traffic) only
    // before the application object exists.
    phv::browser::prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Placeharvest"));
    phv::search::install();
    phv::project::install();
    phv::update::installUpdateHooks(nullptr); // the update window is a window of its own

    phv::ui::Application program(QApplication::arguments());
    return program.run();
}
