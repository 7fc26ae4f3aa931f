#include "refresh/RefreshWork.h"

#include "refresh/ChangesFile.h"
#include "refresh/ProjectState.h"
#include "refresh/StateSwap.h"

#include "common/RecordJson.h"
#include "project/files/ProjectDataFile.h"
#include "project/files/ProjectFormat.h"
#include "project/workbook/Workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phv::refresh {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool readDataFile(const QString& folder, STRconfig& config, STRProyecto& project)
{
    return phv::datafile::read(folder + phv::datafile::fileName(), config, project, QString()).projectLoaded;
}

} // namespace

QString resolveProject(const QString& project, const QString& savedProjectsFolder)
{
    if (project.trimmed().isEmpty())
        return QString();
    const auto holdsProject = [](const QString& folder) {
        return QFileInfo::exists(folder + phv::datafile::fileName());
    };
    // A bare name is a saved project's first; a name reaches no further than the saved projects.
    const bool bareName =
        !project.contains(QLatin1Char('/')) && project != QLatin1String(".") && project != QLatin1String("..");
    if (bareName) {
        const QString saved = QDir(savedProjectsFolder).filePath(project) + QLatin1Char('/');
        if (holdsProject(saved))
            return QDir::cleanPath(saved) + QLatin1Char('/');
    }
    const QString folder = QDir::cleanPath(QFileInfo(project).absoluteFilePath()) + QLatin1Char('/');
    return holdsProject(folder) ? folder : QString();
}

bool startWorkFolder(const QString& projectFolder, QString* keywords, QString* error)
{
    STRconfig config;
    STRProyecto project;
    if (!readDataFile(projectFolder, config, project))
        return fail(error, QStringLiteral("%1 holds no project that can be read").arg(projectFolder));
    if (project.keywords.trimmed().isEmpty())
        return fail(error, QStringLiteral("the project %1 keeps no keywords to search again").arg(projectFolder));
    const QString work = workFolder(projectFolder);
    if (QFileInfo::exists(work) && !QDir(work).removeRecursively())
        return fail(error, QStringLiteral("%1 could not be emptied").arg(work));
    if (!QDir().mkpath(work))
        return fail(error, QStringLiteral("%1 could not be made").arg(work));
    const QString text = project.keywords;
    phv::resetRunPosition(project);
    project.LugaresEnUsoIDX = 0;
    project.fichero.clear(); // the project's own part, not the refresh's
    project.rutaPROYECTO = work;
    QString writeError;
    if (!phv::datafile::write(config, project, text, &writeError))
        return fail(error, writeError);
    const QString area = QDir(projectFolder).filePath(QStringLiteral("area.txt"));
    if (QFileInfo::exists(area) && !QFile::copy(area, work + QStringLiteral("area.txt")))
        return fail(error, QStringLiteral("the project's area could not be copied"));
    *keywords = text;
    return true;
}

bool makeFirstPart(const QString& projectFolder, const QStringList& headers, QString* error)
{
    const QString part = projectformat::partPath(workFolder(projectFolder), 1);
    if (QFileInfo::exists(part))
        return true;
    auto book = phv::workbook::Workbook::create(phv::workbook::Format::Xlsx);
    phv::workbook::Sheet* sheet = book->addSheet(QStringLiteral("sheet1"));
    bool written = sheet && sheet->writeStr(projectformat::MarkerRow, 0, projectformat::startMarker());
    for (int column = 0; written && column < headers.size(); ++column)
        written = sheet->writeStr(projectformat::HeaderRow, column, headers[column]);
    if (written && book->save(part))
        return true;
    return fail(error, QStringLiteral("%1 could not be made: %2").arg(part, book->errorMessage()));
}

bool workToContinue(const QString& projectFolder, QString* keywords, QString* error)
{
    STRconfig config;
    STRProyecto project;
    if (!readDataFile(workFolder(projectFolder), config, project))
        return fail(error, QStringLiteral("there is no refresh of %1 to continue").arg(projectFolder));
    *keywords = project.keywords;
    return true;
}

bool finishRefresh(const QString& projectFolder, const QString& stamp, QString* counts, QString* error)
{
    const QString work = workFolder(projectFolder);
    std::vector<PlaceRecord> previous;
    std::vector<PlaceRecord> refreshed;
    if (!readProjectPlaces(projectFolder, &previous, error) || !readProjectPlaces(work, &refreshed, error))
        return false;
    const auto report = compareStates(previous, refreshed);
    if (!writeReport(work + changesFileName(), report, error))
        return false;
    if (!swapInRefreshedState(projectFolder, stamp, error))
        return false;
    *counts = countsLine(report);
    return true;
}

QString stampNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

} // namespace phv::refresh
