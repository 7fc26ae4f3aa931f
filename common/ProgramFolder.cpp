#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace phv {

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}
} // namespace

QString programFolder()
{
    const QString home = qEnvironmentVariable("PLACEHARVEST_HOME");
    if (!home.isEmpty())
        return withSlash(QDir(home).absolutePath());
    return executableFolder();
}

QString inProgramFolder(const QString& relativeName)
{
    return programFolder() + relativeName;
}

QString helperProgramPath(const QString& fileName)
{
    const QString inHome = inProgramFolder(fileName);
    if (QFileInfo::exists(inHome))
        return inHome;
    const QString besideExecutable = executableFolder() + fileName;
    if (QFileInfo::exists(besideExecutable))
        return besideExecutable;
    return inHome;
}

} // namespace phv
