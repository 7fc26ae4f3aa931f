#include "common/ProgramFolderFault.h"

#include "common/MessageIds.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace phv {

FolderFault programFolderFault(const QString& folder)
{
    // Without its last "/", so that a file or a dangling link in its place is seen as one.
    const QFileInfo info(folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
    if (!info.exists())
        return info.isSymLink() ? FolderFault::NotAFolder : FolderFault::Missing;
    if (!info.isDir())
        return FolderFault::NotAFolder;
    // The real user, as the lock, the settings and the projects are written with it.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return FolderFault::NotWritable;
    return FolderFault::None;
}

QString folderFaultText(FolderFault fault, const QString& folder)
{
    switch (fault) {
    case FolderFault::None:
        break;
    case FolderFault::Missing:
        return QStringLiteral("the program folder %1 does not exist and cannot be created; set PLACEHARVEST_HOME to "
                              "a folder you can write")
            .arg(folder);
    case FolderFault::NotAFolder:
        return QStringLiteral("the program folder %1 is not a folder; set PLACEHARVEST_HOME to a folder").arg(folder);
    case FolderFault::NotWritable:
        return QStringLiteral("the program folder %1 cannot be written by this user; set PLACEHARVEST_HOME to a "
                              "folder you can write")
            .arg(folder);
    }
    return QString();
}

int folderFaultMessageId(FolderFault fault)
{
    switch (fault) {
    case FolderFault::None:
        break;
    case FolderFault::Missing:
        return msg::ProgramFolderMissing;
    case FolderFault::NotAFolder:
        return msg::ProgramFolderNotAFolder;
    case FolderFault::NotWritable:
        return msg::ProgramFolderNotWritable;
    }
    return 0;
}

} // namespace phv
