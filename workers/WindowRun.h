#pragma once
// Start and Continue in the main window: with "Browsers at once" above 1 the run goes to the
// coordinator (worker processes with browsers of their own) and the window shows the places as
// they reach the project and the queue's progress in its status lines; otherwise the search
// engine runs in the window's own browser.

#include "core/ProgramParts.h"

#include <QString>

struct AppContext;

namespace phv::workers {

// The run with several browsers, shown in `window`. The workers run workerProgram (this
// program when empty); areaText: the stored form of the window's area (empty: none).
// `known`: a refresh's previous places the workers pass over when their list entry is unchanged.
// True when the run went through to its end.
bool runFromWindow(AppContext& context, MainWindowPort& window, bool continueMode, const QString& workerProgram = {},
                   const QString& areaText = {}, const std::vector<PlaceRecord>& known = {});

// The search steps of the windowed program: Start and Continue with one browser (the window's
// own, through `singleBrowser`) or several.
class WindowRunSteps final : public phv::SearchSteps
{
public:
    explicit WindowRunSteps(phv::SearchSteps& singleBrowser) : m_single(singleBrowser) {}
    bool startBrowser(AppContext& context, MainWindowPort& window, QWidget* browserArea) override;
    void unloadBrowser() override;
    void run(AppContext& context, MainWindowPort& window, bool continueMode, const std::function<bool()>& quitRequested,
             const std::vector<PlaceRecord>& known) override;
    bool lastRunFinished() const override { return m_lastFinished; }

private:
    phv::SearchSteps& m_single;
    bool m_lastFinished = false;
};

} // namespace phv::workers
