#include "project/files/ProjectFormat.h"

#include <QFileInfo>

namespace phv::projectformat {

QString startMarker()
{
    return QStringLiteral("[DATOS_INICIO]");
}

QString partFileName(int partNumber)
{
    return QStringLiteral("tmp_") + QString::number(partNumber).rightJustified(4, QLatin1Char('0')) +
           QStringLiteral(".xlsx");
}

QString partPath(const QString& projectFolder, int partNumber)
{
    return folderWithSlash(projectFolder) + partFileName(partNumber);
}

QString partFilePattern()
{
    return QStringLiteral("tmp_*.xlsx");
}

bool partIsPresent(const QString& path)
{
    const QFileInfo part(path);
    return part.isFile() && part.size() >= MinimumPartSize;
}

QString keyFileName()
{
    return QStringLiteral("hash.txt");
}

QString dataFileName()
{
    return QStringLiteral("$phv_scrap.tmp");
}

QString folderWithSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace phv::projectformat
