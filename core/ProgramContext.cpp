/*
 * Prepares a program folder, loads its settings, addresses and interface language into one
 * context, and supplies the helpers that a run needs afterwards. Problems in the address file are
 * handed back as text, because the trace that records them opens later, with a heading in the
 * language just loaded.
 */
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
#include <QFileInfo>
#include <QRegularExpression>

namespace phv {

void prepareProgramFolderData(const QString& programFolder)
{
    // The folder path must end with a slash, since names are appended directly. mkpath also
    // succeeds for an existing folder, so repeated starts do no harm.
    QDir().mkpath(programFolder + QStringLiteral("Projects"));
    QDir().mkpath(programFolder + QStringLiteral("TempPRJ"));
    country::moveCountryDataFiles(programFolder);
    country::ensureCountryList(programFolder);
}

QStringList loadProgramContext(AppContext& context)
{
    prepareProgramFolderData(programFolder());
    // Defaults go in before the stored settings are read; the other order would overwrite the
    // user's values.
    applyConfigDefaults(context.config);
    return readProgramFolder(context);
}

QStringList readProgramFolder(AppContext& context)
{
    // Settings come first because idiomaPrograma, used below, picks the language to load.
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

QString readKeywordFile(const QString& path, QString* error)
{
    // On success the error text stays untouched, so a caller must test the returned keywords, not
    // the error.
    const auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    const QFileInfo info(path);
    if (!info.exists())
        return failed(QStringLiteral("the keyword file %1 does not exist").arg(path));
    if (info.isDir())
        return failed(QStringLiteral("the keyword file %1 is a folder").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("the keyword file %1 cannot be read: %2").arg(path, file.errorString()));
    const QString keywords = QString::fromUtf8(file.readAll()).trimmed();
    if (keywords.isEmpty())
        return failed(QStringLiteral("no keywords in ") + path);
    return keywords;
}

QStringList longKeywordWarnings(const QString& keywords)
{
    QStringList warnings;
    // The two-character line end is tried first; otherwise a Windows line end would split twice
    // and shift the keyword numbers in the warnings.
    const QStringList lines = keywords.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 0; i < lines.size(); ++i) {
        // size() counts UTF-16 units, so a character outside the basic plane counts as two. A
        // length of 1000 passes, 1001 warns.
        const qsizetype length = lines.at(i).trimmed().size();
        if (length > MaxKeywordLength)
            warnings.append(QStringLiteral("keyword %1 has %2 characters, over %3; the map site may cut or refuse it")
                                .arg(i + 1)
                                .arg(length)
                                .arg(QStringLiteral("1,000")));
    }
    return warnings;
}

void restoreLocationChoices(AppContext& context, LocationChoices& locations)
{
    const QString folder = programFolder();
    locations.setTexts(LocationTexts::fromLanguage(context.language));
    // The country list must be filled before the restore, which looks for the stored code in it.
    locations.refreshCountries(folder);
    if (!context.proyecto.paisCODIGO.isEmpty())
        locations.restoreFrom(context.proyecto, context.config, *context.dialogs, folder);
}

} // namespace phv
