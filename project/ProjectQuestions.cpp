/*
 * Puts the save and restore questions to the user and turns the dialog answers into plain values,
 * touching no files itself. A save first gets its name, then, if that name belongs to a
 * replaceable project, a yes or no on replacing it; both travel back together in SaveAnswers. The
 * caller supplies the name check and the replaceable names, so these must be worked out
 * beforehand. After a failed attempt askRetrySave() decides whether the caller goes round again.
 */
#include "project/ProjectQuestions.h"

#include "core/UserDialogs.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"

namespace phv::project {

namespace {

QString askProjectName(UserDialogs& dialogs, const LanguageTable& language, const QString& defaultName,
                       const std::function<bool(const QString&)>& acceptable)
{
    // Ends only with an accepted name or an empty one. Emptiness is tested first, so a cancelled
    // or blank answer leaves the loop without reaching `acceptable`; without a check function the
    // first answer is taken.
    while (true) {
        const QString name =
            dialogs.askText({language.message(msg::SaveProjectAs), language.message(msg::ProjectNameLabel), defaultName})
                .trimmed();
        if (name.isEmpty() || !acceptable || acceptable(name))
            return name;
        dialogs.inform(QStringLiteral("INFO"), QStringLiteral("INVALID DIRECTORY NAME"), phv::dialogs::Icon::Warning);
    }
}

bool askReplaceProject(UserDialogs& dialogs, const LanguageTable& language)
{
    // No is the preset answer, because Yes lets the caller delete the other project's folder.
    const auto answer =
        dialogs.ask({language.message(msg::OverwriteAttention),
                     language.message(msg::ProjectFolderExists) + QStringLiteral(".\r\n\r\n") +
                         language.message(msg::OverwriteQuestion),
                     phv::dialogs::Buttons::YesNo, phv::dialogs::Icon::Warning, phv::dialogs::Answer::No});
    return answer == phv::dialogs::Answer::Yes;
}

} // namespace

SaveAnswers askSaveAnswers(UserDialogs& dialogs, const LanguageTable& language, const QString& defaultName,
                           const QString& knownName, const std::function<bool(const QString&)>& acceptable,
                           const QStringList& replaceable)
{
    SaveAnswers answers;
    answers.name = knownName.isEmpty() ? askProjectName(dialogs, language, defaultName, acceptable) : knownName;
    // A cancelled save and a name that replaces nothing both return here with the two flags false;
    // the caller tells them apart by the empty name.
    if (answers.name.isEmpty() || !replaceable.contains(answers.name))
        return answers;
    answers.replaceAnother = askReplaceProject(dialogs, language);
    // Exactly one of the two flags is true once the question was asked, so `declined` cannot be
    // confused with a question that was not needed.
    answers.declined = !answers.replaceAnother;
    return answers;
}

bool askRetrySave(UserDialogs& dialogs, const LanguageTable& language, const QString& name)
{
    const auto retry = dialogs.ask({QStringLiteral("Error"),
                                    language.message(msg::ExportFailed) + QStringLiteral("\r\n\r\n") + name +
                                        QStringLiteral("\r\n\r\n") + language.message(msg::RetryQuestion),
                                    phv::dialogs::Buttons::YesNo, phv::dialogs::Icon::Error, phv::dialogs::Answer::No});
    if (retry == phv::dialogs::Answer::Yes)
        return true;
    dialogs.inform(language.message(msg::Information), language.message(msg::OperationCancelled) +
                                                           QStringLiteral("\r\n\r\n") +
                                                           language.message(msg::ProjectNotSaved));
    return false;
}

bool askRestoreInterruptedRun(UserDialogs& dialogs, const LanguageTable& language)
{
    // Here Yes is preset, unlike in the questions above: declining makes the caller drop the
    // pointer to the interrupted run.
    const auto answer = dialogs.ask(
        {language.message(msg::RestoreAttention),
         language.message(msg::InterruptedRun) + QStringLiteral(".\n\n") + language.message(msg::RestoreQuestion) +
             QStringLiteral("\n\n(") + language.message(msg::LostForever) + QLatin1Char(')'),
         phv::dialogs::Buttons::YesNo, phv::dialogs::Icon::Warning, phv::dialogs::Answer::Yes});
    return answer == phv::dialogs::Answer::Yes;
}

} // namespace phv::project
