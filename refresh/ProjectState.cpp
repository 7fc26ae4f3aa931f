#include "refresh/ProjectState.h"

#include "project/files/ProjectDataFile.h"
#include "project/files/WorkbookParts.h"

#include <QFileInfo>

namespace phv::refresh {

namespace {

// The id and the status follow the 24 columns; a part stored before has neither.
PlaceRecord placeFromLine(const QString& line)
{
    PlaceRecord record = phv::place::recordFromLine(line);
    const QStringList cells = line.split(QLatin1Char('\n'));
    record.placeId = cells.value(phv::place::ColumnCount).trimmed();
    record.businessStatus = cells.value(phv::place::ColumnCount + 1).trimmed();
    return record;
}

} // namespace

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
        const bool read = phv::project::readPartRecordLines(
            path, phv::project::FirstRecordRow, true,
            [places](int, const QString& line) {
                PlaceRecord record = placeFromLine(line);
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
