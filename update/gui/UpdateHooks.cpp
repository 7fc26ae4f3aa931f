/*
 * Fills the start-up hooks with lambdas that call the update functions. They run later than
 * installUpdateHooks, so the wget flag, the parameter and the status line port are looked up at
 * the time of each call.
 */
#include "update/gui/UpdateHooks.h"

#include "core/AppContext.h"
#include "core/MainWindowPort.h"
#include "core/ProgramHooks.h"
#include "core/ProgramState.h"
#include "update/StartupSteps.h"
#include "update/gui/UpdateWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace phv::update {

void installUpdateHooks(QWidget* mainWindow)
{
    // Captured as a QPointer: if the main window is deleted before the hook runs, data() is null
    // instead of dangling.
    QPointer<QWidget> main(mainWindow);
    auto& hooks = phv::hooks::programHooks();
    hooks.chooseUpdateServer = [](AppContext& context) { chooseUpdateServer(context, phv::state::useWget()); };
    hooks.checkForUpdate = [main](AppContext& context) {
        UpdateWindow window(context.language, main.data());
        StartupOptions options;
        options.useWget = phv::state::useWget();
        options.firstParameter = QCoreApplication::arguments().value(1);
        options.view = &window;
        options.repairProgress = [](const QString& text) {
            // Without a main window port the progress text is dropped and the repair goes on.
            if (auto* port = phv::mainWindowPort())
                port->setStatusLine1(text);
        };
        return runUpdateSteps(context, options);
    };
}

bool errorNoticePendingNow(const AppContext& context)
{
    return errorNoticePending(context, phv::state::useWget());
}

} // namespace phv::update
