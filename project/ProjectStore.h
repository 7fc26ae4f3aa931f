#pragma once
// Projects as the user handles them: saving the current project under a name, opening a
// saved or temporary one, and restoring a run that ended abnormally. Every file operation
// stays inside the program folder's "Projects/" and "TempPRJ/". The questions are asked
// through ProjectQuestions.h before the file work they decide; the file work asks nothing.

#include <QString>
#include <QStringList>

#include <functional>

struct AppContext;
class RecordLines;

namespace phv::project {

class TemporaryWorkbook;

// A name the user may give a project: not empty after trimming, not "." or "..", no "/",
// no NUL or other control character, at most 255 bytes. A name never reaches outside
// "Projects/".
bool isValidProjectName(const QString& name);

// programFolder() + "Projects/" and + "TempPRJ/".
QString savedProjectsFolder();
QString temporaryProjectsFolder();

// Saved projects alphabetically (letter case ignored), temporary ones newest first.
QStringList projectNames(bool temporary);
// The plain files of a project folder, alphabetically.
QStringList projectFiles(const QString& projectFolder);

struct ProjectHooks
{
    std::function<QString()> keywordText;      // the keyword box, for the data file
    std::function<void()> refreshProjectLists; // the projects window, after a save
};

// Saving under a name goes in two halves: what the save would do, found without changing a
// file, and then the file work, which gets the user's answers and asks nothing.
struct SavePlan
{
    QString name;
    QString target;   // savedProjectsFolder() + name + "/"
    QString keywords; // the keyword box, for the data file
    // The project can be saved there: a valid name, a data file to save, a target outside
    // the project folder, and the data file's text builds.
    bool possible = false;
    // Another project lies at the target; it is replaced only when the user agrees.
    bool replacesAnother = false;
};
// Sets project.keywords from `keywords`, as building the data file does.
SavePlan planSave(AppContext& context, const QString& name, const QString& keywords);

// The file work of a possible plan: a temporary project is moved to the target, a saved one
// copied (the project at the target removed first when the plan replaces one and
// `mayReplace`; otherwise a project there fails the save), the writer follows the project,
// the data file is written, the lists refreshed and the current project file removed. Saving
// a project under its own name writes only the data file. True when saved.
bool saveToPlan(AppContext& context, const SavePlan& plan, bool mayReplace, const ProjectHooks& hooks);

// The saved projects that a save under their name would replace (another project than this
// one, and the save possible), so that the replace question is asked before any file work.
QStringList replaceableProjects(AppContext& context, const QString& keywords);

// Save project as: first the questions (the name, default the project id, and whether to
// replace a project saved under it), then the file work; offers a retry on failure. True when
// saved, and also when the user declined to replace the other project (nothing is saved then).
bool saveProjectAs(AppContext& context, const ProjectHooks& hooks);

struct OpenResult
{
    bool loaded = false;
    int records = 0;
    QString partPath;
};

// Open project (mode "P" or "R"): the data file, then the last workbook part read back
// into `lines`; the part becomes the writer's current part. progress(row) every 500 rows.
OpenResult openProject(AppContext& context, const QString& dataFilePath, RecordLines& lines,
                       TemporaryWorkbook& writer, const std::function<void(int row)>& progress = {});

// Resume interrupted run at start-up: nothing without "currentprj.txt"; otherwise asks
// (autostart answers Yes), then opens the project with `open`. True when a project was opened.
bool resumeInterruptedRun(AppContext& context, bool autostart,
                          const std::function<bool(const QString& dataFilePath)>& open);

} // namespace phv::project
