/*
 * Runs the update work of a program start on state kept in AppContext. It picks a server, hands
 * the signed index to runUpdateCheck() and, unless that installs something or a missing tool asks
 * for the end, hands the companion file list to repairRuntimeFiles(). The chosen server, whether
 * it answered and the error notice live in context.updateServer, so a later notice query reuses
 * the start-up probe. A blank server address ends the probe, the update steps and the notice query
 * early. runUpdateSteps() returns true to ask for a restart, which a start that follows an update
 * never does.
 */
#include "update/StartupSteps.h"

#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "update/DownloadTools.h"
#include "update/RuntimeRepair.h"
#include "update/UpdateCheck.h"
#include "update/UpdateConstants.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace phv::update {

namespace {

// A blank setting gives an empty key silently, while text that parsePublicKey() refuses also
// leaves a trace line, so the two cases can be told apart. runUpdateCheck() stops on an empty key
// before it requests anything.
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

DownloadSettings downloadSettings(AppContext& context, bool useWget)
{
    DownloadSettings settings{programFolder(), useWget, context.endpoints.makerSite};
    // The settings hold a pointer into the context, not a copy of the flag, so the context must
    // outlive them and every copy of them.
    settings.missingTool.endAsked = &context.flags.endForMissingTool;
    settings.missingTool.dialogs = context.dialogs;
    settings.waitScale = context.environment.waitScale;
    return settings;
}

QString chooseUpdateServer(AppContext& context, bool useWget)
{
    phv::state::UpdateServerState& state = context.updateServer;
    if (context.endpoints.updateServer.trimmed().isEmpty()) {
        state.server.clear();
        return QString();
    }
    // probeServer() returns an address even when nobody answers, so a filled `server` only means
    // that the probe was made; `reached` tells whether it succeeded.
    state.server =
        probeServer(context.endpoints.updateServer, context.endpoints.updateMirror, downloadSettings(context, useWget),
                    QDir::tempPath() + QLatin1Char('/') + QLatin1String(ProbeTempName), &state.reached);
    return state.server;
}

QString chosenUpdateServer(const AppContext& context)
{
    return context.updateServer.server;
}

void forgetChosenUpdateServer(AppContext& context)
{
    // Resetting the whole state also drops the cached error notice, so the next query probes and
    // fetches again.
    context.updateServer = phv::state::UpdateServerState();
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
    // Held by reference so that the values chooseUpdateServer() writes into the context are seen
    // below.
    const phv::state::UpdateServerState& server = context.updateServer;
    if (server.server.isEmpty())
        chooseUpdateServer(context, options.useWget);
    if (!server.reached) {
        // Neither server answered the probe: every further request would only wait.
        trace::line(QStringLiteral("ACTUALIZACIÓN: ningún servidor responde; comprobación y reparación omitidas"), 0);
        // runUpdateCheck() normally does this clean-up for a start with the update parameter; it
        // is skipped here, so the replaced program must be removed now.
        if (afterUpdate)
            finishPostUpdateStart(settings.programFolder, running, settings.waitScale);
        return false;
    }
    const QByteArray key = publicKeyOf(context);

    UpdateCheckOptions check;
    check.download = settings;
    check.manifestUrl = server.server + QLatin1String(UpdateFolderPath) + QLatin1String(ManifestName);
    check.publicKey = key;
    check.runningProgram = running;
    check.firstParameter = options.firstParameter;
    check.view = options.view;
    // After an installation the repair is left to the restarted program: its update parameter
    // makes runUpdateCheck() return NoUpdate, and control then reaches the repair below.
    if (runUpdateCheck(context, check) == UpdateResult::Installed)
        return true;
    if (context.flags.endForMissingTool)
        return false;

    QFile list(settings.programFolder + QLatin1String(RuntimeListName));
    if (!list.open(QIODevice::ReadOnly)) {
        trace::line(QStringLiteral("REPARACIÓN: no hay lista de archivos (") + list.fileName() +
                        QStringLiteral("); paso omitido"),
                    0);
        return false;
    }
    RepairOptions repair;
    repair.download = settings;
    repair.server = server.server;
    repair.publicKey = key;
    repair.progress = options.repairProgress;
    repair.dialogs = context.dialogs;
    repair.language = &context.language;
    const RepairResult result = repairRuntimeFiles(QString::fromUtf8(list.readAll()), repair);
    // A start right after an update does not restart again, so a file the server keeps
    // serving differently can never make the program restart in a loop.
    return result.installed > 0 && !afterUpdate;
}

bool errorNoticePending(AppContext& context, bool useWget)
{
    if (context.endpoints.updateServer.trimmed().isEmpty())
        return false;
    // Browser sessions restart during runs; the maker's notice is read once per program start,
    // from the server the start-up probe chose.
    phv::state::UpdateServerState& state = context.updateServer;
    // The optional separates "not asked yet" from a stored "no", so a false answer is kept too.
    if (state.errorNotice)
        return *state.errorNotice;
    if (state.server.isEmpty())
        chooseUpdateServer(context, useWget);
    // With no server reached, false is stored without a request, and later calls do not try again.
    state.errorNotice = state.reached && fetchErrorNotice(state.server, downloadSettings(context, useWget));
    return *state.errorNotice;
}

bool errorNoticeCheck(AppContext& context)
{
    return errorNoticePending(context, context.flags.useWget);
}

} // namespace phv::update
