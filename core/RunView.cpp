#include "core/RunView.h"

namespace phv {

void lockRunControls(RunView& view)
{
    view.setRunOptionsEnabled(false);
    view.setStartEnabled(false);
    view.setContinueEnabled(false);
    view.setCancelEnabled(true);
    view.setStatusLine2(QString());
}

void unlockRunControls(RunView& view, bool canContinue)
{
    view.setStartEnabled(true);
    view.setContinueEnabled(canContinue);
    view.setRunOptionsEnabled(true);
}

} // namespace phv
