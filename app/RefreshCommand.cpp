#include "app/RefreshCommand.h"

#include "common/AtomicFile.h"
#include "core/ConsoleRunView.h"
#include "core/CurrentProject.h"
#include "project/ProjectStore.h"
#include "refresh/ProjectState.h"
#include "refresh/RefreshWork.h"
#include "refresh/StateSwap.h"

#include <cstdio>
#include <vector>

namespace phv::ui {

namespace {

int fail(const QString& message)
{
    std::fputs(("placeharvest --refresh: " + message + QLatin1Char('\n')).toUtf8().constData(), stderr);
    return 2;
}

} // namespace

int runRefresh(const phv::cli::MainCommandLine& commandLine, const RefreshBatch& runBatch)
{
    const QString project =
        phv::refresh::resolveProject(commandLine.refreshProject, phv::project::savedProjectsFolder());
    if (project.isEmpty())
        return fail(QStringLiteral("\"%1\" is neither a saved project's name nor a project folder")
                        .arg(commandLine.refreshProject));
    QString error;
    // A swap a kill cut short is completed first: the project is whole before anything else.
    if (!phv::refresh::finishPendingSwap(project, &error))
        return fail(error);
    QString keywords;
    const bool ready = commandLine.continueRun ? phv::refresh::workToContinue(project, &keywords, &error)
                                               : phv::refresh::startWorkFolder(project, &keywords, &error);
    if (!ready)
        return fail(error);
    const QString keywordFile = phv::refresh::refreshFolder(project) + QStringLiteral("keywords.txt");
    if (!phv::writeFileAtomically(keywordFile, keywords.toUtf8(), &error))
        return fail(error);
    const QString work = phv::refresh::workFolder(project);
    if (!phv::currentProject::write(work))
        return fail(QStringLiteral("the current project file cannot be written"));

    // The previous state's places, for a refresh that passes over unchanged ones.
    std::vector<PlaceRecord> known;
    if (commandLine.skipUnchanged && !phv::refresh::readProjectPlaces(project, &known, &error))
        return fail(error);

    phv::cli::MainCommandLine run = commandLine;
    run.keywordsFile = keywordFile;
    run.continueRun = true;
    run.refreshProject = project;
    const int code = runBatch(run, known);
    if (code != 0) {
        // The refresh's folder stays for --continue; the project is untouched.
        if (code != 2)
            printLine(QStringLiteral("project: ") + project);
        return code;
    }

    const QString stamp = phv::refresh::stampNow();
    QString counts;
    if (!phv::refresh::finishRefresh(project, stamp, &counts, &error))
        return fail(error + QStringLiteral("; --refresh with --continue finishes it"));
    printLine(counts);
    printLine(QStringLiteral("history: ") + phv::refresh::historyFolder(project) + stamp + QLatin1Char('/'));
    printLine(QStringLiteral("project: ") + project);
    return 0;
}

} // namespace phv::ui
