#include "app/WindowRefresh.h"

#include "app/MainWindow.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "refresh/ProjectState.h"
#include "refresh/RefreshWork.h"
#include "refresh/StateSwap.h"

#include <QFileInfo>

namespace phv::ui {

WindowRefreshEnd refreshInWindow(AppContext& context, MainWindow& window, const QString& projectFolder,
                                 const WindowRefreshSteps& steps, QString* counts, QString* error)
{
    QString keywords;
    // A refresh stopped earlier goes on; a swap cut short is completed first.
    const QString work = phv::refresh::workFolder(projectFolder);
    const QString workData = work + QStringLiteral("$phv_scrap.tmp");
    const bool ready = phv::refresh::finishPendingSwap(projectFolder, error) &&
                       (QFileInfo::exists(workData) ? phv::refresh::workToContinue(projectFolder, &keywords, error)
                                                    : phv::refresh::startWorkFolder(projectFolder, &keywords, error)) &&
                       phv::refresh::makeFirstPart(projectFolder, phv::place::headerTexts(context.language), error);
    if (!ready)
        return WindowRefreshEnd::Failed;
    if (!steps.open(workData)) {
        *error = QStringLiteral("the refresh's folder %1 cannot be opened").arg(work);
        return WindowRefreshEnd::Failed;
    }
    std::vector<PlaceRecord> known;
    if (steps.skipUnchanged && !phv::refresh::readProjectPlaces(projectFolder, &known, error))
        return WindowRefreshEnd::Failed;
    if (!steps.runContinued(known))
        return WindowRefreshEnd::Stopped; // Refresh again goes on where it stopped, the project untouched
    if (!phv::refresh::finishRefresh(projectFolder, phv::refresh::stampNow(), counts, error))
        return WindowRefreshEnd::Failed;
    steps.open(projectFolder + QStringLiteral("$phv_scrap.tmp"));
    window.showChangesFilter(true);
    return WindowRefreshEnd::Refreshed;
}

} // namespace phv::ui
