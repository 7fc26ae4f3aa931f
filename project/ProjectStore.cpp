/*
 * Saves, opens and resumes projects as folders on disk and keeps the context and the temporary
 * workbook writer in step with them. A save runs in a fixed order: find which names would replace
 * another project, ask the user, make a SavePlan, then let saveToPlan() copy the folder and write
 * the data file. Opening reads into copies of the settings and project and takes them over only
 * once the workbook part has loaded. Folder comparisons go through canonicalFolder(), on which the
 * checks before copying and deleting depend. The current project file links an interrupted run to
 * resumeInterruptedRun() and is removed by a successful save.
 */
#include "project/ProjectStore.h"

#include "core/AppContext.h"
#include "core/CurrentProject.h"
#include "core/Trace.h"
#include "core/Wait.h"
#include "common/PlaceRecord.h"
#include "common/ProgramFolder.h"
#include "project/files/ProjectFormat.h"
#include "project/files/ProjectDataFile.h"
#include "common/RecordJson.h"
#include "project/ProjectQuestions.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace phv::project {

namespace {

// The resolved folder, also for one that does not exist yet (its parent resolved).
QString canonicalFolder(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Empty for a path that does not exist. For a new "Projects/Madrid/" the parent "Projects" is
    // then resolved and "/Madrid" added, so links in the parent are still followed.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        const QString parent = QFileInfo(info.path()).canonicalFilePath();
        canonical = parent.isEmpty() ? info.filePath() : parent + QLatin1Char('/') + info.fileName();
    }
    // The closing slash makes isInside() compare whole folder names: "/a/Projects2/" does not
    // start with "/a/Projects/", though it would without the slashes.
    return canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

// True when both name the same folder (which must exist).
bool isSameFolder(const QString& a, const QString& b)
{
    // The check on `b` comes first because canonicalFolder() also returns a path for a folder that
    // does not exist.
    return QFileInfo::exists(b) && canonicalFolder(a) == canonicalFolder(b);
}

// True when `path` lies strictly inside `root` (both resolved).
bool isInside(const QString& path, const QString& root)
{
    const QString folder = canonicalFolder(path);
    const QString base = canonicalFolder(root);
    return folder.startsWith(base) && folder != base;
}

bool copyFolder(const QString& source, const QString& target)
{
    // Both paths must end in a slash, since file names are appended directly. Existing files in
    // the target are overwritten and others stay, so a clean replacement needs the target emptied
    // first. A failure stops at once and leaves what was copied so far.
    if (!QDir().mkpath(target))
        return false;
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString destination = target + info.fileName();
        if (info.isDir()) {
            if (!copyFolder(info.filePath() + QLatin1Char('/'), destination + QLatin1Char('/')))
                return false;
        } else {
            // QFile::copy() refuses to overwrite an existing file.
            QFile::remove(destination);
            if (!QFile::copy(info.filePath(), destination))
                return false;
        }
    }
    return true;
}

// Names that pass isValidProjectName() can still be refused by the file system the
// program folder lives on (a FAT or SMB share): try one in a scratch folder.
bool fileSystemAccepts(const QString& name)
{
    // QTemporaryDir does not create missing parent folders. The scratch folder and the trial
    // folder in it are deleted when `scratch` goes out of scope.
    QDir().mkpath(phv::programFolder());
    QTemporaryDir scratch(phv::inProgramFolder(QStringLiteral(".name-check-XXXXXX")));
    return scratch.isValid() && QDir(scratch.path()).mkdir(name) &&
           QFileInfo(scratch.path() + QLatin1Char('/') + name).isDir();
}

QStringList sortedCaseless(QStringList names, bool descending)
{
    // Equal names must compare false in both directions, as std::sort requires; negating the
    // ascending test would break that.
    std::sort(names.begin(), names.end(), [descending](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
    return names;
}

} // namespace

bool isValidProjectName(const QString& name)
{
    // The name becomes one folder name, so "." and ".." are refused because they would lead to
    // another folder. The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each
    // make 256 and are refused.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
        name.toUtf8().size() > 255)
        return false;
    for (QChar ch : name)
        if (ch == QLatin1Char('/') || ch.unicode() < 32 || ch.unicode() == 127)
            return false;
    return true;
}

QString savedProjectsFolder()
{
    return phv::inProgramFolder(QStringLiteral("Projects/"));
}

QString temporaryProjectsFolder()
{
    return phv::inProgramFolder(QStringLiteral("TempPRJ/"));
}

QStringList projectNames(bool temporary)
{
    const QString folder = temporary ? temporaryProjectsFolder() : savedProjectsFolder();
    return sortedCaseless(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), temporary);
}

QStringList projectFiles(const QString& projectFolder)
{
    return sortedCaseless(QDir(projectFolder).entryList(QDir::Files | QDir::Hidden), false);
}

namespace {

// What a save needs whatever its name: a project folder with a data file whose text builds.
bool projectSaveable(AppContext& context, const QString& keywords)
{
    const STRProyecto& project = context.proyecto;
    // The data file's text is built here only to see whether it can be; nothing is written. This
    // lets a save fail before any folder is touched.
    const bool built =
        !phv::datafile::isFailureText(phv::datafile::buildText(context.config, context.proyecto, keywords));
    return built && !project.rutaPROYECTO.isEmpty() && QFileInfo(phv::datafile::pathFor(project)).isFile();
}

SavePlan planFor(const AppContext& context, const QString& name, const QString& keywords, bool saveable)
{
    SavePlan plan;
    plan.name = name;
    plan.keywords = keywords;
    plan.target = savedProjectsFolder() + name + QLatin1Char('/');
    const QString source = context.proyecto.rutaPROYECTO;
    // A project folder that holds the target (a data file lying directly in "Projects/")
    // would be copied into itself.
    plan.possible = saveable && isValidProjectName(name) && !isInside(plan.target, source);
    // A project saved again under its own name finds its own folder there, which is no replacement
    // and needs no question.
    plan.replacesAnother = plan.possible && QFileInfo::exists(plan.target) && !isSameFolder(source, plan.target);
    return plan;
}

} // namespace

SavePlan planSave(AppContext& context, const QString& name, const QString& keywords)
{
    return planFor(context, name, keywords, projectSaveable(context, keywords));
}

bool saveToPlan(AppContext& context, const SavePlan& plan, bool mayReplace, const ProjectHooks& hooks)
{
    if (!plan.possible)
        return false;
    auto& project = context.proyecto;
    const QString source = project.rutaPROYECTO;
    const QString& target = plan.target;
    // When the project already lies in the target, copying and deleting are skipped and only the
    // data file is written again.
    if (!isSameFolder(source, target)) {
        // The disk is looked at again because it may have changed since the plan was made: a
        // folder that appeared meanwhile has replacesAnother false and stops the save. Deletion
        // also needs the user's consent and a target strictly inside the saved projects folder,
        // and it comes last in the condition so that each check guards it.
        if (QFileInfo::exists(target) &&
            (!plan.replacesAnother || !mayReplace || !isInside(target, savedProjectsFolder()) ||
             !QDir(target).removeRecursively()))
            return false;
        // The project still points to its source at this stage, so a failed copy leaves the
        // context unchanged.
        if (!copyFolder(source, target))
            return false;
        // A temporary project is moved, not copied.
        if (source.contains(QLatin1String("TempPRJ/")) && isInside(source, temporaryProjectsFolder())) {
            // Reached only after a complete copy. The results of these removals are ignored, since
            // leftovers in the temporary folder do not harm the saved project.
            QDir folder(source);
            folder.remove(projectformat::keyFileName());
            folder.remove(phv::datafile::fileName());
            for (const QString& part : folder.entryList({projectformat::partFilePattern()}, QDir::Files))
                folder.remove(part);
            folder.removeRecursively();
        }
        project.rutaPROYECTO = target;
        project.idUnico = plan.name;
        // Keeps the file name and changes only the folder, so a part under "TempPRJ/x/" is now
        // looked for under the target.
        if (!project.fichero.isEmpty())
            project.fichero = target + QFileInfo(project.fichero).fileName();
        // The writer follows the project to its new folder.
        TemporaryWorkbook& writer = temporaryWorkbook(context);
        // A writer without a project part is left alone.
        if (writer.hasProjectPart())
            writer.setCurrentPart(partPath(target, project.xlsParteNumero));
    }
    QString error;
    // Written after the fields above, so that it gets the new folder and name. If it fails the
    // project has already moved; a retry under the same name then finds source and target equal
    // and only repeats this write.
    if (!phv::datafile::write(context.config, project, plan.keywords, &error)) {
        phv::trace::line(QStringLiteral("EXPORT_PROYECTO_TMP(): ") + error, 1);
        return false;
    }
    if (hooks.refreshProjectLists)
        hooks.refreshProjectLists();
    // resumeInterruptedRun() acts only while this file exists, so a saved project is not offered
    // for restoring at the next start.
    phv::currentProject::remove();
    return true;
}

QStringList replaceableProjects(AppContext& context, const QString& keywords)
{
    QStringList names;
    // With nothing to save the list stays empty, so the user is not asked about replacing a
    // project for a save that must fail.
    if (!projectSaveable(context, keywords))
        return names;
    const QStringList saved =
        QDir(savedProjectsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : saved) {
        // Passes true because saveability was checked once above; planSave() would build the data
        // text again for each name.
        if (planFor(context, name, keywords, true).replacesAnother)
            names.append(name);
    }
    return names;
}

bool saveProjectAs(AppContext& context, const ProjectHooks& hooks)
{
    QString name;
    // `name` is empty in the first round, so the user is asked for one. A retry passes the earlier
    // name, which skips that question, but keywords and replaceable names are worked out afresh.
    do {
        const QString keywords = hooks.keywordText ? hooks.keywordText() : context.proyecto.keywords;
        // Every question first, from what the folders hold now; then the file work.
        const QStringList replaceable = replaceableProjects(context, keywords);
        const SaveAnswers answers = askSaveAnswers(
            *context.dialogs, context.language, context.proyecto.idUnico, name,
            [](const QString& answer) { return isValidProjectName(answer) && fileSystemAccepts(answer); }, replaceable);
        if (answers.name.isEmpty())
            return false;
        name = answers.name;
        // Declining to replace the other project ends the save with nothing changed.
        const SavePlan plan = planSave(context, name, keywords);
        // A declined replacement counts as done: saveToPlan() is not called, no retry is offered,
        // and the function returns true although nothing was saved.
        const bool done = answers.declined || saveToPlan(context, plan, answers.replaceAnother, hooks);
        phv::trace::line(QStringLiteral("EXPORT_PROYECTO_TMP() result: ") + QString::number(done ? 1 : 0) +
                             QStringLiteral("\nArchivoDestino = ") + name,
                         done ? -1 : 1);
        if (done)
            return true;
    } while (askRetrySave(*context.dialogs, context.language, name));
    return false;
}

OpenResult openProject(AppContext& context, const QString& dataFilePath, RecordLines& lines, TemporaryWorkbook& writer,
                       const std::function<void(int row)>& progress)
{
    OpenResult result;
    // Work on copies: if the data file or the part cannot be read, the settings and project in the
    // context stay as they were.
    STRconfig config = context.config;
    STRProyecto project = context.proyecto;
    const auto read = phv::datafile::read(dataFilePath, config, project, context.config.idiomaPrograma);
    if (!read.loaded())
        return result;
    // A data file that names no language takes the program's own.
    if (project.idiomaProyecto.isEmpty())
        project.idiomaProyecto = context.config.idiomaPrograma;
    // A stored part number below 1 is raised, so 0 is passed on as 1.
    const int part = findLastPartNumber(project.rutaPROYECTO, std::max(1, project.xlsParteNumero));
    const QString partFile = partPath(project.rutaPROYECTO, part);
    // Only a book that is open has anything to close; closing none is traced as an error.
    if (writer.isOpen())
        writer.close();
    if (!loadPartIntoRecords(partFile, lines, config.opiniones, progress))
        return result;
    // The whole project is assigned first, because it would overwrite the part number and file set
    // after it.
    context.config = config;
    context.proyecto = project;
    context.proyecto.xlsParteNumero = part;
    context.proyecto.fichero = partFile;
    writer.setCurrentPart(partFile);
    phv::responsiveWait(10, context.environment.waitScale);
    result.loaded = true;
    result.records = lines.recordCount();
    result.partPath = partFile;
    return result;
}

bool resumeInterruptedRun(AppContext& context, bool autostart,
                          const std::function<bool(const QString& dataFilePath)>& open)
{
    const QString pointer = phv::currentProject::defaultPath();
    if (!QFileInfo::exists(pointer))
        return false;
    // Autostart goes straight on without a dialog. Declining removes the pointer file, so the same
    // run is not asked about again.
    if (!autostart && !askRestoreInterruptedRun(*context.dialogs, context.language)) {
        phv::currentProject::remove();
        return false;
    }
    QFile file(pointer);
    if (!file.open(QIODevice::ReadOnly)) {
        // The pointer exists but gives no folder, so the run position is reset and a later run
        // does not carry on from the middle of a project that was not loaded.
        phv::resetRunPosition(context.proyecto);
        return false;
    }
    // Only the first line counts; trimming also removes its line end.
    QString folder = QString::fromUtf8(file.readLine()).trimmed();
    if (folder.isEmpty()) {
        phv::resetRunPosition(context.proyecto);
        return false;
    }
    // A relative entry is taken from the program folder: "TempPRJ/x" becomes that folder plus
    // "TempPRJ/x", and then gets its closing slash.
    if (!folder.startsWith(QLatin1Char('/')) && !folder.contains(phv::programFolder()))
        folder = phv::programFolder() + folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QFileInfo dataFile(folder + phv::datafile::fileName());
    // An empty data file is not opened, and neither is one when no callback was given.
    if (dataFile.isFile() && dataFile.size() > 0 && open)
        return open(dataFile.filePath());
    return false;
}

} // namespace phv::project
