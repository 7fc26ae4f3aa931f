#include "core/ProgramContext.h"

#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "common/RecordJson.h"
#include "core/CountryData.h"
#include "core/LocationChoices.h"
#include "core/Settings.h"
#include "core/Trace.h"

#include <QDir>
#include <QFile>

namespace phv {

void prepareProgramFolderData(const QString& programFolder)
{
    QDir().mkpath(programFolder + QStringLiteral("Projects"));
    QDir().mkpath(programFolder + QStringLiteral("TempPRJ"));
    country::moveCountryDataFiles(programFolder);
    country::ensureCountryList(programFolder);
}

QStringList loadProgramContext(AppContext& context)
{
    prepareProgramFolderData(programFolder());
    applyConfigDefaults(context.config);
    return readProgramFolder(context);
}

QStringList readProgramFolder(AppContext& context)
{
    settings::read(context);
    const QString folder = programFolder();
    context.language.seedControlTexts();
    context.language.load(context.config.idiomaPrograma, folder);
    QStringList problems;
    context.endpoints = Endpoints::load(folder + QStringLiteral("endpoints.json"), &problems);
    return problems;
}

void openRunTrace(const AppContext& context, const QStringList& problems)
{
    trace::openNew(context.language.message(msg::TraceCreationDate));
    trace::traceUnseenDialogs(*context.dialogs);
    for (const QString& problem : problems)
        trace::line(problem, 0);
}

QString readKeywordFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

void restoreLocationChoices(AppContext& context, LocationChoices& locations)
{
    const QString folder = programFolder();
    locations.setTexts(LocationTexts::fromLanguage(context.language));
    locations.refreshCountries(folder);
    if (!context.proyecto.paisCODIGO.isEmpty())
        locations.restoreFrom(context.proyecto, context.config, *context.dialogs, folder);
}

} // namespace phv
