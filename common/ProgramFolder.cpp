#include "common/ProgramFolder.h"

#include "common/ProgramFolderFault.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace phv {

namespace {
// The path must not be empty, or it would turn into the root folder.
QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// Shipped files that are data, not programs: the user's copy may be edited and is kept.
const char* const ShippedFolders[] = {"paises"};
const char* const ShippedFiles[] = {"webstoignore.txt", "mailstoignore.txt"};

bool copyMissing(const QString& source, const QString& target, int& copied)
{
    if (QFileInfo::exists(target))
        return true;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    // Copy under a temporary name first: an interrupted first start leaves no half file
    // that a later start would take for the user's own.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // A program starting beside this one in the same folder may have copied it meanwhile.
    if (!QFile::copy(source, partial))
        return QFileInfo::exists(target);
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target);
    }
    ++copied;
    return true;
}
} // namespace

QString executableFolder()
{
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    // Qt knows the folder only once the application object exists; before that, the Linux link to
    // the running executable gives it.
    return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

bool isInstalledProgram(const QString& executableFolder)
{
    if (QFileInfo::exists(withSlash(executableFolder) + QLatin1String(PackageMarkerName)))
        return true;
    // Without a marker, a folder that cannot be written to counts as installed, since no data
    // could be kept there.
    return ::access(QFile::encodeName(executableFolder).constData(), W_OK) != 0;
}

QString packageVersion(const QString& executableFolder)
{
    QFile marker(withSlash(executableFolder) + QLatin1String(PackageMarkerName));
    if (!marker.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(marker.read(200)).trimmed();
}

QString userDataProgramFolder(const QString& givenDataHome)
{
    QString dataHome = givenDataHome;
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(QDir::cleanPath(dataHome + QStringLiteral("/placeharvest")));
}

QString programFolderFor(const QString& executableFolder, const ProgramEnvironment& environment)
{
    if (!environment.home.isEmpty())
        return withSlash(QDir(environment.home).absolutePath());
    if (isInstalledProgram(executableFolder))
        return userDataProgramFolder(environment.dataHome);
    return withSlash(executableFolder);
}

QString programFolder()
{
    return programFolderFor(executableFolder(), ProgramEnvironment::folderFromProcess());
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
    // Found in neither place: the caller gets a path that does not exist, under the program
    // folder.
    return inHome;
}

// Returns the number of new files, 0 when all were there, or -1 at the first failure. Files
// already copied stay, and a later call skips them.
int copyShippedData(const QString& from, const QString& to)
{
    const QString source = withSlash(from);
    const QString target = withSlash(to);
    int copied = 0;
    for (const char* folder : ShippedFolders) {
        const QString base = source + QLatin1String(folder);
        QDirIterator files(base, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString relative = QLatin1String(folder) + QLatin1Char('/') + QDir(base).relativeFilePath(file);
            if (!copyMissing(file, target + relative, copied))
                return -1;
        }
    }
    for (const char* name : ShippedFiles) {
        // A file that was not shipped is passed over, not an error.
        if (QFileInfo(source + QLatin1String(name)).isFile() &&
            !copyMissing(source + QLatin1String(name), target + QLatin1String(name), copied))
            return -1;
    }
    return copied;
}

bool prepareProgramFolder(const ProgramEnvironment& environment, QString* error)
{
    // Any folder but the executable's own, PLACEHARVEST_HOME's too, gets the shipped data the
    // way an installed program's folder does.
    const QString executable = executableFolder();
    const QString folder = programFolderFor(executable, environment);
    if (QDir(folder) == QDir(executable))
        return true;
    QDir().mkpath(folder); // made where its parent allows; what stops it is named below
    const FolderFault fault = programFolderFault(folder);
    if (fault != FolderFault::None) {
        if (error)
            *error = folderFaultText(fault, folder);
        return false;
    }
    if (copyShippedData(executable, folder) < 0) {
        if (error)
            *error =
                QStringLiteral("cannot copy the shipped data from ") + executable + QStringLiteral(" into ") + folder;
        return false;
    }
    return true;
}

} // namespace phv
