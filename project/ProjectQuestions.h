#pragma once
// Every question the project store puts to the user, asked through phv::dialogs before the
// file work they decide, so the store itself only touches files.

#include <QString>

#include <functional>

class LanguageTable;

namespace phv::project {

// Save project as: the project's name, asked until `acceptable` takes the trimmed answer
// (each refused answer shows "INVALID DIRECTORY NAME"). Empty: cancelled.
QString askProjectName(const LanguageTable& language, const QString& defaultName,
                       const std::function<bool(const QString&)>& acceptable);

// Another project is saved under the chosen name: true when it may be replaced.
bool askReplaceProject(const LanguageTable& language);

// The save under `name` failed: true when the user wants another attempt. Otherwise tells
// that the project was not saved.
bool askRetrySave(const LanguageTable& language, const QString& name);

// At start-up a run ended abnormally: true when it is to be restored.
bool askRestoreInterruptedRun(const LanguageTable& language);

} // namespace phv::project
