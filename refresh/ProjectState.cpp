#include "refresh/ProjectState.h"

#include "project/files/ProjectDataFile.h"
#include "project/files/WorkbookParts.h"

#include <QFileInfo>

namespace phv::refresh {

bool readProjectPlaces(const QString& projectFolder, std::vector<PlaceRecord>* places, QString* error)
{
    QString folder = projectFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    STRconfig config;
    STRProyecto project;
    if (!phv::datafile::read(folder + phv::datafile::fileName(), config, project, QString()).projectLoaded) {
        if (error)
            *error = QStringLiteral("no project data file in ") + folder;
        return false;
    }
    places->clear();
    const int last = phv::project::lastPresentPart(folder, project.xlsParteNumero);
    for (int part = 1; part <= last; ++part) {
        const QString path = phv::project::partPath(folder, part);
        if (!QFileInfo::exists(path))
            continue; // a lost middle part: its places were lost before this refresh
        const bool read = phv::project::readPartRows(
            path, phv::project::FirstRecordRow,
            [places](int, const QStringList& cells) {
                PlaceRecord record = phv::place::recordFromLine(phv::project::recordLineFromCells(cells, true));
                phv::project::setIdentityFromCells(record, cells);
                if (!record.name.trimmed().isEmpty())
                    places->push_back(record);
                return true;
            },
            error);
        if (!read)
            return false;
    }
    return true;
}

} // namespace phv::refresh
