#pragma once
// The projects window's Refresh in the main window: the project's refresh folder opened as
// the window's project and continued as Continue would (the run's view showing it); after a
// run that went through, the report and the swap, the refreshed project opened again and the
// results list's filter of new or changed places offered.

#include "common/PlaceRecord.h"

#include <QString>

#include <functional>
#include <vector>

struct AppContext;

namespace phv::ui {

class MainWindow;

struct WindowRefreshSteps
{
    std::function<bool(const QString& dataFilePath)> open; // opens a project in the window
    // Continue, passing over the previous places given when their list entry is unchanged
    // (empty: every place is opened); true when the run finished.
    std::function<bool(const std::vector<PlaceRecord>& known)> runContinued;
    bool skipUnchanged = false; // the previous places are handed to the run
};

enum class WindowRefreshEnd { Refreshed, Stopped, Failed };

// `counts` gets the report's line of counts, `error` the reason of a failure.
WindowRefreshEnd refreshInWindow(AppContext& context, MainWindow& window, const QString& projectFolder,
                                 const WindowRefreshSteps& steps, QString* counts, QString* error);

} // namespace phv::ui
