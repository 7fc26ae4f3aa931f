#pragma once
#include "common/ProgramEnvironment.h"

#include <QString>

namespace phv {

// The folder every relative file name is taken from: programFolderFor() of the running
// executable. Tests point PLACEHARVEST_HOME at temporary folders while they run, so this one
// looks at the process's environment when asked. Always ends with "/".
QString programFolder();

// programFolder() + relative name.
QString inProgramFolder(const QString& relativeName);

// The folder of the running executable, ending with "/".
QString executableFolder();

// Our own helper programs ("mailfetch.dat", "phvexport_v2.dat", ...): looked up in the
// program folder first, then beside the running executable. Returns the path found, or
// the program-folder path when neither exists (callers report the missing file).
QString helperProgramPath(const QString& fileName);

// The file the package puts beside the installed executable; it holds the package's version.
inline constexpr char PackageMarkerName[] = "phvpackage.txt";

// An installed program keeps no user data beside its executable: the folder holds the
// package marker, or the real user cannot write it (access(), so a set-uid start does not
// count). Root can write anywhere, which is why the marker decides first.
bool isInstalledProgram(const QString& executableFolder);

// The package's version from the marker beside the executable; empty when not installed
// from a package.
QString packageVersion(const QString& executableFolder);

// DATA_HOME/placeharvest/ (an absolute `dataHome` only, as the XDG rules say),
// else ~/.local/share/placeharvest/.
QString userDataProgramFolder(const QString& dataHome);

// The program folder a program whose executable lies in `executableFolder` uses: the
// environment's home when set; else, for an installed program, the user's data folder;
// otherwise the executable's folder.
QString programFolderFor(const QString& executableFolder, const ProgramEnvironment& environment);

// Copies the shipped data ("paises/" and the ignore lists) from `from` into `to` where a
// file is missing there; a file the user already has is never replaced. Returns the number
// of files copied, or -1 when one could not be copied.
int copyShippedData(const QString& from, const QString& to);

// First thing at start-up: when the program folder is not the executable's folder (whether
// named by PLACEHARVEST_HOME or the user's data folder), creates it and fills in the missing
// shipped data. Returns false (and `error` says why) when the folder cannot be used
// (programFolderFault()) or a file cannot be copied.
bool prepareProgramFolder(const ProgramEnvironment& environment, QString* error = nullptr);

} // namespace phv
