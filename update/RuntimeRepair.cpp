/*
 * Brings the companion files on disk into line with the runtime list. Each entry is compared by
 * CRC and size, and one that differs is fetched under a temporary name, checked against the list
 * and the public key, and only then moved over the old file. The fetching function returns no
 * result of its own; success is decided by the check and the move. Files refused by the check are
 * gathered during the loop and shown together in one box at the end.
 */
#include "update/RuntimeRepair.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/OwnTexts.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "update/DownloadTools.h"
#include "update/HttpClient.h"
#include "update/RuntimeFileList.h"
#include "update/UpdateCheck.h"
#include "update/UpdateConstants.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace phv::update {

void fetchRuntimeFile(const QString& url, const QString& name, const QString& destination,
                      const DownloadSettings& settings, const tools::ProgressText& progress)
{
    if (settings.useWget) {
        tools::downloadWithTool({url, destination, false, progress, name + QStringLiteral(" downloading: "),
                                 QStringLiteral("..."), settings.waitScale},
                                settings.programFolder, settings.makerSite, settings.missingTool);
        return;
    }
    // Without a positive size nothing is started and no progress text is shown.
    const qint64 size = http::contentLength(url);
    if (size <= 0)
        return;
    http::AsyncDownload download;
    // This transfer writes straight to the given path, which during a repair is chosen by the
    // checking step.
    if (!download.start(url, destination, size)) {
        if (progress)
            progress(name + QStringLiteral(" download Error"));
        return;
    }
    QElapsedTimer shown;
    shown.start();
    for (;;) {
        switch (download.poll()) {
        case http::AsyncDownload::State::Finished:
            if (progress)
                progress(name + QStringLiteral(" downloaded: ") + QString::number(download.bytesReceived()) +
                         QStringLiteral(" kb"));
            return;
        case http::AsyncDownload::State::Failed:
        // Idle ends the loop like a failure; otherwise a transfer that is not running would be
        // polled forever.
        case http::AsyncDownload::State::Idle:
            if (progress)
                progress(name + QStringLiteral(" download Error"));
            trace::line(QStringLiteral("REPARACIÓN: ") + url + QStringLiteral(" - ") + download.errorText());
            return;
        case http::AsyncDownload::State::Running:
            break;
        }
        // The line changes every 100 ms; the transfer is served more often than that.
        if (progress && shown.elapsed() >= 100) {
            progress(name + QStringLiteral(" downloading: ") + QString::number(download.bytesReceived()) +
                     QStringLiteral(" kb"));
            shown.restart();
        }
        responsiveWait(5, settings.waitScale);
    }
}

RepairResult repairRuntimeFiles(const QString& listText, const RepairOptions& options)
{
    RepairResult result;
    const QString folder = options.download.programFolder;
    // Both early returns come before the marker file is touched, so a forced repair still waits
    // for a run that has a server and a key.
    if (options.server.isEmpty())
        return result;
    if (options.publicKey.isEmpty()) {
        trace::line(QStringLiteral("REPARACIÓN: sin clave pública (updatePublicKey); no se descarga nada"), 0);
        return result;
    }
    bool force = false;
    const QFileInfo forceFile(folder + QLatin1String(ForceRepairName));
    // An empty marker neither forces anything nor is removed. A filled one is deleted before the
    // work starts, so it asks for one forced run even if some files then fail.
    if (forceFile.exists() && forceFile.size() > 0) {
        QFile::remove(forceFile.filePath());
        force = true;
    }
    if (options.progress) {
        options.progress(QString());
        responsiveWait(5, options.download.waitScale);
    }

    QStringList rejected;
    const QVector<RuntimeEntry> entries = parseRuntimeList(listText, &rejected);
    for (const QString& line : rejected)
        trace::line(QStringLiteral("REPARACIÓN: línea no válida en la lista: ") + line);

    QStringList refused;
    const QString base = options.server + QLatin1String(RuntimeFilesPath);
    for (const RuntimeEntry& entry : entries) {
        // The user has been told the program closes: no further file is asked for.
        if (options.download.missingTool.endAsked && *options.download.missingTool.endAsked)
            break;
        const QString destination = folder + entry.path;
        // A missing file gives an empty CRC, which differs from the eight digits of the list, so
        // it is fetched like a damaged one.
        const QString crc = fileCrc32(destination);
        const bool differs = crc != entry.crc || QFileInfo(destination).size() != entry.size;
        if (!differs && !force)
            continue;
        // From here each entry ends either in `installed` or in `failed`. With 5 entries of which
        // 2 differ, and one of those cannot be moved, the result is attempted 2, installed 1 and
        // one failed path.
        ++result.attempted;
        // An entry may lie in a subfolder that does not exist yet.
        QDir().mkpath(QFileInfo(destination).absolutePath());
        const QString url = base + entry.path;
        // Captures by reference, so it must not be kept beyond this turn of the loop. The progress
        // text names the entry's path whatever address is asked for.
        const FileFetcher fetch = [&](const QString& from, const QString& to) {
            fetchRuntimeFile(from, entry.path, to, options.download, options.progress);
        };
        const QString temporary = temporaryNameFor(destination);
        // The list's size and CRC bind the signed file to its path: a signed file of another
        // path never replaces this one.
        const ExpectedFile expected{entry.size, {}, entry.crc, options.publicKey};
        const FetchOutcome outcome = fetchChecked(url, temporary, expected, fetch, options.download);
        // The move is tried only after verification. If it fails, the code below drops the
        // temporary file and lists the path as failed, but not as refused.
        if (outcome == FetchOutcome::Verified && moveIntoPlace(temporary, destination)) {
            ++result.installed;
            trace::line(QStringLiteral("REPARACIÓN: ") + entry.path + QStringLiteral(" actualizado"));
            continue;
        }
        QFile::remove(temporary);
        result.failed.append(entry.path);
        // Only a bad signature or a mismatch reaches the user's box; other failures appear just in
        // `failed` and the trace.
        if (outcome == FetchOutcome::BadSignature || outcome == FetchOutcome::Mismatch)
            refused.append(entry.path + QStringLiteral(": ") +
                           (options.language ? fetchOutcomeText(outcome, *options.language) : fetchOutcomeText(outcome)));
        trace::line(QStringLiteral("REPARACIÓN: ") + entry.path + QStringLiteral(" - ") +
                    (outcome == FetchOutcome::Verified ? QStringLiteral("no se pudo colocar")
                                                       : fetchOutcomeText(outcome) + QStringLiteral(", descartado")));
    }

    if (options.progress) {
        options.progress(QString());
        responsiveWait(5, options.download.waitScale);
    }
    if (!refused.isEmpty()) {
        // Without a language table the built-in Spanish text is used, so each id passed here needs
        // an entry in the own texts.
        const auto text = [&](int id) {
            return options.language ? options.language->message(id) : QString::fromUtf8(language::ownText(id)->spanish);
        };
        // `dialogs` is used without a null check, so the caller must set it.
        options.dialogs->inform(text(msg::UpdateErrorTitle),
                                text(msg::UpdateFilesDiscarded) + QLatin1Char('\n') + refused.join(QLatin1Char('\n')),
                                dialogs::Icon::Error);
    }
    return result;
}

} // namespace phv::update
