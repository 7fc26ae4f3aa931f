/*
 * Keeps one folder path in a small file through calls that share only the path argument, so a
 * caller with its own path must pass it each time.
 */
#include "core/CurrentProject.h"

#include "common/AtomicFile.h"
#include "common/ProgramFolder.h"

#include <QFile>

namespace phv::currentProject {

QString defaultPath()
{
    return phv::inProgramFolder(QStringLiteral("currentprj.txt"));
}

bool write(const QString& projectFolder, const QString& path)
{
    return writeFileAtomically(path, projectFolder.toUtf8());
}

QString read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Trimming also removes a line end added by hand.
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool exists(const QString& path)
{
    return QFile::exists(path);
}

void remove(const QString& path)
{
    QFile::remove(path);
}

} // namespace phv::currentProject
