/*
 * Chooses the folder a save dialog opens in. rememberExportFolder leaves one UTF-8 line in a text
 * file in the program folder, and saveDialogStartFolder reads it back in a later dialog. The
 * stored folder is checked again on reading, as it may have been deleted meanwhile.
 */
#include "export_tool/StartFolder.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isInside(const QString& folder, const QString& parent)
{
    if (parent.isEmpty())
        return false;
    // The closing slash makes whole folder names compare: "/opt/app2" is not inside "/opt/app",
    // while "/opt/app" counts as inside itself.
    const QString inner = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    const QString outer = QDir::cleanPath(QFileInfo(parent).absoluteFilePath()) + QLatin1Char('/');
    return inner.startsWith(outer);
}

} // namespace

QString lastExportFolderFile(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("last_export_folder.txt"));
}

QString saveDialogStartFolder(const QString& programFolder, const QString& documentsFolder)
{
    QFile file(lastExportFolderFile(programFolder));
    if (file.open(QIODevice::ReadOnly)) {
        // Trimming drops the line end that rememberExportFolder adds.
        const QString last = QString::fromUtf8(file.readLine()).trimmed();
        if (!last.isEmpty() && QFileInfo(last).isDir() && !isInside(last, programFolder))
            return last;
    }
    if (!documentsFolder.isEmpty() && QFileInfo(documentsFolder).isDir() && !isInside(documentsFolder, programFolder))
        return documentsFolder;
    return QDir::homePath();
}

bool rememberExportFolder(const QString& programFolder, const QString& chosenFile, QString* error)
{
    const QString folder = QFileInfo(chosenFile.trimmed()).absolutePath();
    return phv::writeFileAtomically(lastExportFolderFile(programFolder), folder.toUtf8() + '\n', error);
}
