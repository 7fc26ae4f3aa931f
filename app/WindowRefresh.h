#pragma once
// The projects window's Refresh in the main window: the project's refresh folder opened as
// the window's project and continued as Continue would (the run's view showing it); after a
// run that went through, the report and the swap, the refreshed project opened again and the
// results list's filter of new or changed places offered.

#include <QString>

#include <functional>

struct AppContext;

namespace phv::ui {

class MainWindow;

struct WindowRefreshSteps
{
    std::function<bool(const QString& dataFilePath)> open; // opens a project in the window
    std::function<bool()> runContinued;                    // Continue; true when the run finished
};

enum class WindowRefreshEnd { Refreshed, Stopped, Failed };

// `counts` gets the report's line of counts, `error` the reason of a failure.
WindowRefreshEnd refreshInWindow(AppContext& context, MainWindow& window, const QString& projectFolder,
                                 const WindowRefreshSteps& steps, QString* counts, QString* error);

} // namespace phv::ui
