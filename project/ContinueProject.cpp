#include "project/ContinueProject.h"

#include "project/files/ProjectDataFile.h"
#include "core/CurrentProject.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"

#include <QFileInfo>

namespace phv::project {

bool loadProjectToContinue(AppContext& context, RecordLines& lines)
{
    QString folder = phv::currentProject::read();
    if (folder.isEmpty())
        folder = context.proyecto.rutaPROYECTO;
    if (folder.isEmpty())
        return false;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const auto loaded = phv::datafile::read(folder + phv::datafile::fileName(), context.config, context.proyecto,
                                            context.config.idiomaPrograma);
    if (!loaded.projectLoaded)
        return false;
    const int part = findLastPartNumber(context.proyecto.rutaPROYECTO, context.proyecto.xlsParteNumero);
    context.proyecto.xlsParteNumero = part;
    const QString partFile = partPath(context.proyecto.rutaPROYECTO, part);
    temporaryWorkbook(context).setCurrentPart(partFile);
    lines.clear();
    // A run that ended before its first place was written (a coordinator killed early) has a
    // data file but no part yet: there is nothing to load, and the run continues from its start.
    if (part == 1 && !QFileInfo::exists(partFile))
        return true;
    return loadPartIntoRecords(partFile, lines, context.config.opiniones);
}

bool projectForWindowlessRun(AppContext& context, RecordLines& lines, bool continueRun)
{
    if (continueRun)
        return loadProjectToContinue(context, lines);
    context.proyecto.xlsParteNumero = 1;
    return true;
}

} // namespace phv::project
