#pragma once
// Every question the project store puts to the user, asked through the program's dialogs
// before the file work they decide, so the store itself only touches files.

#include <QString>
#include <QStringList>

#include <functional>

class LanguageTable;

namespace phv {
class UserDialogs;
}

namespace phv::project {

// The answers that decide a save, asked before any file work.
struct SaveAnswers
{
    QString name;                // empty: cancelled
    bool replaceAnother = false; // another project lies under the name and may be replaced
    bool declined = false;       // ... and the user declined: nothing is saved
};

// Save project as: the project's name, asked until `acceptable` takes the trimmed answer (each
// refused answer shows "INVALID DIRECTORY NAME"), or `knownName` again when it is given (a
// retry); then, when the name is one of `replaceable`, whether that project may be replaced.
SaveAnswers askSaveAnswers(UserDialogs& dialogs, const LanguageTable& language, const QString& defaultName,
                           const QString& knownName, const std::function<bool(const QString&)>& acceptable,
                           const QStringList& replaceable);

// The save under `name` failed: true when the user wants another attempt. Otherwise tells
// that the project was not saved.
bool askRetrySave(UserDialogs& dialogs, const LanguageTable& language, const QString& name);

// At start-up a run ended abnormally: true when it is to be restored.
bool askRestoreInterruptedRun(UserDialogs& dialogs, const LanguageTable& language);

} // namespace phv::project
