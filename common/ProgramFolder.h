#pragma once
#include <QString>

namespace phv {

// The folder every relative file name is taken from: PLACEHARVEST_HOME when set,
// otherwise the folder of the running executable. Always ends with "/".
QString programFolder();

// programFolder() + relative name.
QString inProgramFolder(const QString& relativeName);

// Our own helper programs ("mailfetch.dat", "phvexport_v2.dat", ...): looked up in the
// program folder first, then beside the running executable. Returns the path found, or
// the program-folder path when neither exists (callers report the missing file).
QString helperProgramPath(const QString& fileName);

} // namespace phv
