/*
 * Supplies the dialog-based defaults of a run view and the pair of functions that switch its
 * controls around a run. The pair works only through the view's virtual setters, so a view that
 * overrides none of them is unaffected.
 */
#include "core/RunView.h"

#include "common/OwnMessages.h"
#include "core/UserDialogs.h"

namespace phv {

RunView::KeepProject RunView::askKeepProject()
{
    const auto answer =
        dialogs::ask({own::text(own::Text::KeepProjectTitle, {}), own::text(own::Text::KeepProjectQuestion, {}),
                      dialogs::Buttons::YesNoCancel, dialogs::Icon::Question, dialogs::Answer::Yes});
    if (answer == dialogs::Answer::Yes)
        return KeepProject::Keep;
    if (answer == dialogs::Answer::Cancel)
        return KeepProject::Cancel;
    // Reached for No, and for any answer other than Yes or Cancel.
    return KeepProject::Discard;
}

void RunView::showRunEnd(const QString& text)
{
    dialogs::inform(own::text(own::Text::RunEndTitle, {}), text);
}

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
