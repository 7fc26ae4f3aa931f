#pragma once
// The current project pointer "currentprj.txt" of the program folder: the project folder
// of the run in progress, as UTF-8 text without line end. Present after an abnormal end.

#include <QString>

namespace phv::currentProject {

QString defaultPath(); // inProgramFolder("currentprj.txt")

// Replaces the file with `projectFolder`. Failures are not reported (returns false).
bool write(const QString& projectFolder, const QString& path = defaultPath());
// The stored folder; empty when the file is missing or unreadable.
QString read(const QString& path = defaultPath());
bool exists(const QString& path = defaultPath());
void remove(const QString& path = defaultPath());

} // namespace phv::currentProject
