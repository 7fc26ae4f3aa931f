#pragma once
// Why a program folder cannot be used, each fault named as it is: a folder that is missing,
// a file or read-only is never reported as one in use by another Placeharvest.

#include <QString>

namespace phv {

enum class FolderFault { None, Missing, NotAFolder, NotWritable };

// The folder as it is now; start-up has made it before where its parent allows.
FolderFault programFolderFault(const QString& folder);

// The refusal for standard error ("the program folder F is not a folder"); empty for None.
QString folderFaultText(FolderFault fault, const QString& folder);

// The window's own text for the fault (msg::ProgramFolderMissing ...), its %1 the folder; 0 for None.
int folderFaultMessageId(FolderFault fault);

} // namespace phv
