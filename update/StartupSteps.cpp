#include "update/StartupSteps.h"

#include "app/core/AppContext.h"
#include "app/core/Trace.h"
#include "common/ProgramFolder.h"
#include "update/RuntimeRepair.h"
#include "update/UpdateCheck.h"
#include "update/UpdateConstants.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phv::update {

namespace {

QString& chosenServer()
{
    static QString server;
    return server;
}

QByteArray publicKeyOf(const AppContext& context)
{
    const QString text = context.endpoints.updatePublicKey;
    const QByteArray key = parsePublicKey(text);
    if (key.isEmpty() && !text.trimmed().isEmpty())
        trace::line(
            QStringLiteral("ACTUALIZACIÓN: updatePublicKey no son 64 dígitos hexadecimales; no se descarga nada"), 0);
    return key;
}

} // namespace

DownloadSettings downloadSettings(const AppContext& context, bool useWget)
{
    return DownloadSettings{programFolder(), useWget, context.endpoints.makerSite};
}

QString chooseUpdateServer(const AppContext& context, bool useWget)
{
    if (context.endpoints.updateServer.trimmed().isEmpty()) {
        chosenServer().clear();
        return QString();
    }
    chosenServer() =
        probeServer(context.endpoints.updateServer, context.endpoints.updateMirror, downloadSettings(context, useWget),
                    QDir::tempPath() + QLatin1Char('/') + QLatin1String(ProbeTempName));
    return chosenServer();
}

QString chosenUpdateServer()
{
    return chosenServer();
}

void forgetChosenUpdateServer()
{
    chosenServer().clear();
}

bool runUpdateSteps(AppContext& context, const StartupOptions& options)
{
    const DownloadSettings settings = downloadSettings(context, options.useWget);
    const QString running =
        options.runningProgram.isEmpty() ? QCoreApplication::applicationFilePath() : options.runningProgram;
    const bool afterUpdate = options.firstParameter == QLatin1String(UpdateParameter);
    if (context.endpoints.updateServer.trimmed().isEmpty()) {
        if (afterUpdate)
            QFile::remove(settings.programFolder + QLatin1String(ReplacedProgramName));
        return false;
    }
    // A packaged program is updated by its package manager: nothing is replaced here.
    const QString runningFolder = QFileInfo(running).absolutePath();
    if (isInstalledProgram(runningFolder)) {
        const QString version = packageVersion(runningFolder);
        trace::line(QStringLiteral("ACTUALIZACIÓN: no se puede escribir en ") + runningFolder +
                        QStringLiteral("; versión del paquete ") +
                        (version.isEmpty() ? QStringLiteral("desconocida") : version) +
                        QStringLiteral("; no se busca actualización"),
                    0);
        return false;
    }
    if (chosenServer().isEmpty())
        chooseUpdateServer(context, options.useWget);
    const QByteArray key = publicKeyOf(context);

    UpdateCheckOptions check;
    check.download = settings;
    check.manifestUrl = chosenServer() + QLatin1String(UpdateFolderPath) + QLatin1String(ManifestName);
    check.publicKey = key;
    check.runningProgram = running;
    check.firstParameter = options.firstParameter;
    check.view = options.view;
    if (runUpdateCheck(context, check) == UpdateResult::Installed)
        return true;

    QFile list(settings.programFolder + QLatin1String(RuntimeListName));
    if (!list.open(QIODevice::ReadOnly)) {
        trace::line(QStringLiteral("REPARACIÓN: no hay lista de archivos (") + list.fileName() +
                        QStringLiteral("); paso omitido"),
                    0);
        return false;
    }
    RepairOptions repair;
    repair.download = settings;
    repair.server = chosenServer();
    repair.publicKey = key;
    repair.progress = options.repairProgress;
    const RepairResult result = repairRuntimeFiles(QString::fromUtf8(list.readAll()), repair);
    // A start right after an update does not restart again, so a file the server keeps
    // serving differently can never make the program restart in a loop.
    return result.installed > 0 && !afterUpdate;
}

bool errorNoticePending(const AppContext& context, bool useWget)
{
    if (context.endpoints.updateServer.trimmed().isEmpty())
        return false;
    return errorNoticeCheck(context.endpoints.updateServer, context.endpoints.updateMirror,
                            downloadSettings(context, useWget));
}

} // namespace phv::update
