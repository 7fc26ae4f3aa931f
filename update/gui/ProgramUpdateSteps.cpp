/*
 * Links start-up to the update code: each method passes values from the program context to a free
 * function, or reads a flag, and hands the answer back unchanged.
 */
#include "update/gui/ProgramUpdateSteps.h"

#include "core/AppContext.h"
#include "update/DownloadTools.h"
#include "update/StartupSteps.h"
#include "update/UpdateConstants.h"
#include "update/gui/UpdateWindow.h"

namespace phv::update {

void ProgramUpdateSteps::chooseUpdateServer(AppContext& context)
{
    // The full qualification is needed: unqualified, the name would find this one-parameter member
    // first and not compile.
    phv::update::chooseUpdateServer(context, context.flags.useWget);
}

bool ProgramUpdateSteps::checkForUpdate(AppContext& context, const std::function<void(const QString&)>& showProgress)
{
    // A local object: it is gone when this method returns, so options.view may be used only during
    // runUpdateSteps.
    UpdateWindow updateWindow(context.language, m_mainWindow.data(), context.environment.waitScale);
    StartupOptions options;
    options.useWget = context.flags.useWget;
    if (m_afterUpdate)
        options.firstParameter = QLatin1String(UpdateParameter);
    options.view = &updateWindow;
    options.repairProgress = showProgress;
    return runUpdateSteps(context, options);
}

bool ProgramUpdateSteps::programEndAsked(const AppContext& context) const
{
    return context.flags.endForMissingTool;
}

} // namespace phv::update
