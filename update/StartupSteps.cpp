/*
 * Runs the update work of a program start and keeps what it learnt about the server in one
 * process-wide record. The address a probe chose, and whether it answered, are reused by the
 * update check, the repair of the companion files and the error notice until
 * forgetChosenUpdateServer() resets them. runUpdateSteps() goes from check to repair, leaves at
 * the first reason to skip, and asks its caller for a restart through the return value.
 */
#include "update/StartupSteps.h"

#include "core/AppContext.h"
#include "core/Trace.h"
#include "common/ProgramFolder.h"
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

// What this start learnt about the update server; the steps and the browser starts share it.
struct ServerState
{
    // May be filled while `reached` is false: probeServer() returns an address even when nobody
    // answered. Empty means not probed yet or none configured, so test `reached` before making a
    // request.
    QString server;
    bool reached = false;
    // No value means the notice was not asked for yet; false is already an answer and is not
    // fetched again.
    std::optional<bool> errorNotice; // asked once per program start
};

// Created at the first call and returned by reference, so callers change the one shared record.
ServerState& state()
{
    static ServerState instance;
    return instance;
}

QString& chosenServer()
{
    return state().server;
}

// A filled-in key that does not parse is traced, while a blank setting gives an empty key without
// this trace line.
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
        // Drops the address of an earlier probe, so that later steps do not go on using a server
        // that is no longer configured.
        chosenServer().clear();
        return QString();
    }
    // One call fills both fields: the address through the return value, `reached` through the
    // pointer into the same record. An error notice answer already held stays as it is.
    state().server =
        probeServer(context.endpoints.updateServer, context.endpoints.updateMirror, downloadSettings(context, useWget),
                    QDir::tempPath() + QLatin1Char('/') + QLatin1String(ProbeTempName), &state().reached);
    return chosenServer();
}

QString chosenUpdateServer()
{
    return chosenServer();
}

void forgetChosenUpdateServer()
{
    // Resets the error notice answer as well, so the next step probes and asks again.
    state() = ServerState();
}

bool runUpdateSteps(AppContext& context, const StartupOptions& options)
{
    const DownloadSettings settings = downloadSettings(context, options.useWget);
    const QString running =
        options.runningProgram.isEmpty() ? QCoreApplication::applicationFilePath() : options.runningProgram;
    const bool afterUpdate = options.firstParameter == QLatin1String(UpdateParameter);
    if (context.endpoints.updateServer.trimmed().isEmpty()) {
        // The replaced program file must go even when updates have been switched off since; no
        // later step of this start would delete it.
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
    // An address left by an earlier chooseUpdateServer() call is reused without a second probe.
    if (chosenServer().isEmpty())
        chooseUpdateServer(context, options.useWget);
    if (!state().reached) {
        // Neither server answered the probe: every further request would only wait.
        trace::line(QStringLiteral("ACTUALIZACIÓN: ningún servidor responde; comprobación y reparación omitidas"), 0);
        // runUpdateCheck() normally does this clean-up, but this path returns before reaching it.
        if (afterUpdate)
            finishPostUpdateStart(settings.programFolder, running);
        return false;
    }
    const QByteArray key = publicKeyOf(context);

    UpdateCheckOptions check;
    check.download = settings;
    check.manifestUrl = chosenServer() + QLatin1String(UpdateFolderPath) + QLatin1String(ManifestName);
    check.publicKey = key;
    check.runningProgram = running;
    check.firstParameter = options.firstParameter;
    check.view = options.view;
    // After an installation the restart comes first, and the repair is left to the start with
    // "-update". NoUpdate and Failed both go on to the repair below.
    if (runUpdateCheck(context, check) == UpdateResult::Installed)
        return true;
    // Tested between the two steps, so that an end asked for during the check does not begin the
    // repair downloads.
    if (tools::programEndAsked())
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
    // Browser sessions restart during runs; the maker's notice is read once per program start,
    // from the server the start-up probe chose.
    if (state().errorNotice)
        return *state().errorNotice;
    if (chosenServer().isEmpty())
        chooseUpdateServer(context, useWget);
    // With `reached` false the && makes no request and stores false, so a silent server costs the
    // browser starts no further waiting.
    state().errorNotice = state().reached && fetchErrorNotice(chosenServer(), downloadSettings(context, useWget));
    return *state().errorNotice;
}

} // namespace phv::update
