#pragma once
// The update steps of start-up: chooseUpdateServer probes the servers, checkForUpdate runs the
// update check with the update window over `mainWindow` and then the companion-file repair
// (its progress in the main window's status line), and answers true when the program is to
// restart with "-update".

#include "core/ProgramParts.h"

#include <QPointer>
#include <QWidget>

namespace phv::update {

class ProgramUpdateSteps final : public phv::UpdateSteps
{
public:
    // mainWindow: the window the update window is centred over; none: a window of its own.
    // afterUpdate: the program was started with "-update".
    explicit ProgramUpdateSteps(QWidget* mainWindow = nullptr, bool afterUpdate = false)
        : m_mainWindow(mainWindow), m_afterUpdate(afterUpdate)
    {}

    void chooseUpdateServer(AppContext& context) override;
    bool checkForUpdate(AppContext& context, const std::function<void(const QString&)>& showProgress) override;
    bool programEndAsked(const AppContext& context) const override;

private:
    QPointer<QWidget> m_mainWindow;
    bool m_afterUpdate;
};

} // namespace phv::update
