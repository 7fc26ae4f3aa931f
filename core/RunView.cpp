#include "core/RunView.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "core/UserDialogs.h"

namespace phv {

RunView::KeepProject RunView::askKeepProject(UserDialogs& dialogs, const LanguageTable& language)
{
    const QString paragraphs = QStringLiteral("\r\n\r\n");
    const QString question = language.message(msg::KeepProjectHasData) + paragraphs +
                             language.message(msg::KeepProjectQuestion) + paragraphs +
                             language.message(msg::KeepProjectChoices);
    const auto answer = dialogs.ask({language.message(msg::KeepProjectTitle), question, dialogs::Buttons::YesNoCancel,
                                     dialogs::Icon::Question, dialogs::Answer::Yes});
    if (answer == dialogs::Answer::Yes)
        return KeepProject::Keep;
    if (answer == dialogs::Answer::Cancel)
        return KeepProject::Cancel;
    return KeepProject::Discard;
}

void RunView::showRunEnd(UserDialogs& dialogs, const LanguageTable& language, const QString& text)
{
    dialogs.inform(language.message(msg::RunEndTitle), text);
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
