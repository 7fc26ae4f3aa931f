/*
 * Finds out whether the server publishes a newer build and installs it. runUpdateCheck() drives
 * the work: the index is fetched and its signature verified, parseManifest() turns it into
 * entries, and each file is downloaded under a temporary name beside its destination and checked.
 * Only when all of them pass are files moved, companions first and the running program last. The
 * index signature vouches for the SHA-256 values, so the files of an update need no signature of
 * their own. Server probing, the error notice and the checked download are separate functions that
 * other update steps can call.
 */
#include "update/UpdateCheck.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/OwnTexts.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "update/DownloadTools.h"
#include "update/HttpClient.h"
#include "update/RuntimeFileList.h"
#include "update/UpdateConstants.h"
#include "update/UpdateSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace phv::update {

namespace {

// An own text by its id; the trace's form is the Spanish one.
using TextOf = std::function<QString(int)>;
// The id must be one that has an own text, because the result of ownText() is dereferenced
// directly.
QString traceText(int id)
{
    return QString::fromUtf8(language::ownText(id)->spanish);
}

// With the wait of 10 before each attempt, renameWithRetries() waits 10010 in total before it
// gives up, before waitScale is applied.
constexpr int RenameAttempts = 1001;

// A blank address stays empty instead of becoming "/", so callers can test the result to see
// whether a server or base is configured.
QString withSlash(QString address)
{
    address = address.trimmed();
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

// Only the digits at the start count: "20240115b" gives 20240115. Text without leading digits
// gives 0, as does a number too large for 64 bits.
qint64 leadingNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    int digits = 0;
    while (digits < trimmed.size() && trimmed.at(digits).isDigit())
        ++digits;
    return trimmed.left(digits).toLongLong();
}

bool renameFile(const QString& from, const QString& to)
{
    // std::rename() replaces an existing destination in one step, whereas QFile::rename() refuses
    // one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Only a move across file systems is worth a copy; other errors, such as missing permission,
    // are returned to the caller.
    if (errno != EXDEV)
        return false;
    // Another file system: copy, then remove the source.
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::remove(from);
}

bool renameWithRetries(const QString& from, const QString& to, double waitScale)
{
    for (int attempt = 0; attempt < RenameAttempts; ++attempt) {
        responsiveWait(10, waitScale);
        if (renameFile(from, to))
            return true;
    }
    return false;
}

bool looksLikeProgram(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape. Scripts starting with "#!" count as programs too.
    return head == QByteArray("\x7f"
                              "ELF",
                              4) ||
           head.startsWith("#!");
}

QByteArray fileHead(const QString& path, int size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// An empty result means the file could not be read. It can never equal a 32-byte expected hash, so
// fetchChecked() treats an unreadable file as a mismatch.
QByteArray fileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// `url` into `file` with the built-in client or the download tool; true when it arrived.
bool fetchToFile(const QString& url, const QString& file, const DownloadSettings& settings)
{
    // The tool's result is non-empty on success, which is turned into the same yes or no that
    // downloadFile() gives.
    if (settings.useWget)
        return !tools::downloadWithTool({url, file, false, {}, {}, {}, settings.waitScale}, settings.programFolder,
                                        settings.makerSite, settings.missingTool)
                    .isEmpty();
    return downloadFile(url, file, settings);
}

// The whole content at `url`, or empty: into memory, or through the download tool and a
// file of the temporary folder.
QByteArray fetchBytes(const QString& url, const QString& temporaryName, const DownloadSettings& settings)
{
    if (!settings.useWget) {
        bool ok = false;
        const QByteArray data = http::fetch(url, &ok);
        return ok ? data : QByteArray();
    }
    const QString temporary = QDir::tempPath() + QLatin1Char('/') + temporaryName;
    // A file left by an earlier run would otherwise be taken for the new content if the download
    // failed.
    QFile::remove(temporary);
    QByteArray data;
    if (fetchToFile(url, temporary, settings)) {
        QFile file(temporary);
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    }
    QFile::remove(temporary);
    return data;
}

bool fetchProbe(const QString& server, const DownloadSettings& settings, const QString& probeFile)
{
    // The old probe file is removed first, so that it cannot be confused with a new answer.
    QFile::remove(probeFile);
    return fetchToFile(server + QLatin1String(ProbePath), probeFile, settings);
}

constexpr QFile::Permissions ExecutePermissions = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// `detail` builds the failure's text from own texts: the trace gets it in Spanish, as every
// line of the trace, and the box in the interface's language.
void reportFailure(AppContext& context, const std::function<QString(const TextOf&)>& detail)
{
    trace::line(QStringLiteral("ACTUALIZACIÓN: ") + detail(traceText), 0);
    const LanguageTable& language = context.language;
    const TextOf shown = [&](int id) { return language.message(id); };
    context.dialogs->inform(language.message(msg::UpdateErrorTitle),
                            language.message(msg::UpdateNotDownloaded) + QStringLiteral("\n\n") + detail(shown),
                            dialogs::Icon::Error);
}

// The signature beside each file goes with it; removing a file that does not exist does no harm,
// so callers need not know which were created.
void removeAll(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile::remove(path);
        QFile::remove(path + QLatin1String(SignatureSuffix));
    }
}

} // namespace

QString probeServer(const QString& primary, const QString& mirror, const DownloadSettings& settings,
                    const QString& probeFile, bool* reached)
{
    // The returned address is the last one tried. With a silent primary and a configured mirror it
    // is the mirror, whether or not that answers; without a mirror it stays the primary. Callers
    // must look at `reached` before using it.
    QString server = withSlash(primary);
    if (reached)
        *reached = false;
    if (server.isEmpty())
        return QString();
    bool answered = fetchProbe(server, settings, probeFile);
    // The mirror is probed too, so that a start with both servers silent skips the update
    // steps instead of waiting on every request.
    if (!answered && !withSlash(mirror).isEmpty()) {
        server = withSlash(mirror);
        answered = fetchProbe(server, settings, probeFile);
    }
    if (reached)
        *reached = answered;
    trace::line(QStringLiteral("ACTUALIZACIÓN: servidor ") + server +
                    (answered ? QString() : QStringLiteral(" (no responde)")),
                0);
    return server;
}

// Fields are separated by "#": 0 marker, 1 stamp, 2 name, 3 base address, 4 subfolder, 5 size, 6
// SHA-256. Marker and stamp count only on the first line, but that line is also read as a file
// entry, and its file is the program itself.
Manifest parseManifest(const QString& text, const QString& localStamp)
{
    Manifest manifest;
    const QStringList lines = text.split(QLatin1Char('\r'));
    manifest.hasVersion =
        !text.isEmpty() && lines.first().section(QLatin1Char('#'), 0, 0).trimmed() == QLatin1String("VERSION");
    // Without the VERSION marker the published stamp equals the local one, so isNewerStamp() is
    // false and the check ends without an update.
    manifest.publishedStamp = manifest.hasVersion ? text.section(QLatin1Char('#'), 1, 1).trimmed() : localStamp;
    if (!manifest.hasVersion)
        return manifest;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        ManifestEntry entry;
        entry.name = line.section(QLatin1Char('#'), 2, 2).trimmed();
        entry.base = withSlash(line.section(QLatin1Char('#'), 3, 3));
        const QString sub = line.section(QLatin1Char('#'), 4, 4).trimmed();
        bool sizeOk = false;
        entry.size = line.section(QLatin1Char('#'), 5, 5).trimmed().toLongLong(&sizeOk);
        const QString sha = line.section(QLatin1Char('#'), 6, 6).trimmed();
        static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
        // Size and hash are both compulsory: a missing or negative size, or a hash that is not
        // exactly 64 hexadecimal digits, rejects the line.
        const bool checksOk = sizeOk && entry.size >= 0 && hex64.match(sha).hasMatch();
        if (checksOk)
            entry.sha256 = QByteArray::fromHex(sha.toLatin1());
        // Names and subfolders come from the server: they must stay inside the program folder.
        const bool nameOk = !entry.name.isEmpty() && safeRelativePath(entry.name) == entry.name &&
                            !entry.name.contains(QLatin1Char('/'));
        QString subfolder;
        bool subOk = true;
        if (!sub.isEmpty()) {
            // Outer separators are dropped before the check, so "\lang\" becomes "/lang/" and then
            // "lang" before safeRelativePath() sees it. An empty answer rejects the line;
            // otherwise a "/" is added so that folder, subfolder and name can simply be joined.
            QString trimmedSub = QString(sub).replace(QLatin1Char('\\'), QLatin1Char('/'));
            while (trimmedSub.startsWith(QLatin1Char('/')))
                trimmedSub.remove(0, 1);
            while (trimmedSub.endsWith(QLatin1Char('/')))
                trimmedSub.chop(1);
            subfolder = safeRelativePath(trimmedSub);
            subOk = !subfolder.isEmpty();
            subfolder += QLatin1Char('/');
        }
        // Rejected lines are collected rather than dropped, because runUpdateCheck() refuses the
        // whole update if there is even one.
        if (!nameOk || !subOk || !checksOk || entry.base.isEmpty()) {
            manifest.rejectedLines.append(line.trimmed());
            continue;
        }
        entry.subfolder = subfolder;
        manifest.entries.append(entry);
    }
    return manifest;
}

// Equal stamps are not newer, so a program that is up to date does not install itself again.
bool isNewerStamp(const QString& published, const QString& local)
{
    return leadingNumber(published) > leadingNumber(local);
}

// For "/a/lib/x.so" this gives "/a/lib/.x.so.phvnew". Staying in the destination's folder lets the
// final move normally be a plain rename within one file system.
QString temporaryNameFor(const QString& destination)
{
    const QFileInfo info(destination);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".phvnew");
}

SignedText fetchSignedManifest(const QString& url, const QByteArray& publicKey, const DownloadSettings& settings)
{
    SignedText result;
    const QByteArray manifest = fetchBytes(url, QLatin1String(ManifestTempName), settings);
    if (manifest.isEmpty()) {
        // An empty index leaves the text empty too, which parseManifest() reads as no version; the
        // check then ends quietly instead of reporting a bad signature.
        result.signatureValid = true; // nothing published: nothing to trust or refuse
        return result;
    }
    const QByteArray signature = fetchBytes(url + QLatin1String(SignatureSuffix),
                                            QLatin1String(ManifestTempName) + QLatin1String(SignatureSuffix), settings);
    // The signature covers the bytes as received, so it must be checked before decoding and line
    // break changes, which may alter them.
    result.signatureValid = verifySignature(manifest, signature, publicKey);
    if (result.signatureValid)
        result.text = normaliseLineBreaks(QString::fromUtf8(manifest));
    return result;
}

// On Verified the file stays at `temporaryPath` and the caller owns it; on every other outcome it
// is deleted together with its signature. A negative expected size or an empty hash, CRC or key
// turns that check off.
FetchOutcome fetchChecked(const QString& url, const QString& temporaryPath, const ExpectedFile& expected,
                          const FileFetcher& fetch, const DownloadSettings& settings)
{
    const QString signaturePath = temporaryPath + QLatin1String(SignatureSuffix);
    removeAll({temporaryPath});
    // The fetcher's own result is not needed: old files were removed above, so whatever is on disk
    // now is what arrived.
    fetch(url, temporaryPath);
    const qint64 size = QFileInfo(temporaryPath).size();
    FetchOutcome outcome = FetchOutcome::Verified;
    if (size <= 0)
        outcome = FetchOutcome::Missing;
    else if (expected.size >= 0 && size < expected.size)
        outcome = FetchOutcome::Incomplete;
    else if ((expected.size >= 0 && size != expected.size) ||
             (!expected.sha256.isEmpty() && fileSha256(temporaryPath) != expected.sha256) ||
             (!expected.crc32.isEmpty() && fileCrc32(temporaryPath) != expected.crc32))
        outcome = FetchOutcome::Mismatch;
    else if (!expected.signatureKey.isEmpty()) {
        // The signature is requested only after the content has passed the other checks, and
        // without the caller's fetcher, so it does not show up as a file of its own.
        downloadFile(url + QLatin1String(SignatureSuffix), signaturePath, settings);
        if (!verifyFileSignature(temporaryPath, signaturePath, expected.signatureKey))
            outcome = FetchOutcome::BadSignature;
    }
    if (outcome == FetchOutcome::Verified)
        QFile::remove(signaturePath);
    else
        removeAll({temporaryPath});
    return outcome;
}

namespace {
// 0 stands for "no text" and belongs to Verified; both fetchOutcomeText() forms turn it into an
// empty string.
int fetchOutcomeTextId(FetchOutcome outcome)
{
    switch (outcome) {
    case FetchOutcome::Verified:
        break;
    case FetchOutcome::Missing:
        return msg::UpdateFileMissing;
    case FetchOutcome::Incomplete:
        return msg::UpdateFileIncomplete;
    case FetchOutcome::Mismatch:
        return msg::UpdateFileMismatch;
    case FetchOutcome::BadSignature:
        return msg::UpdateBadSignature;
    }
    return 0;
}
} // namespace

QString fetchOutcomeText(FetchOutcome outcome)
{
    const int id = fetchOutcomeTextId(outcome);
    return id ? traceText(id) : QString();
}

QString fetchOutcomeText(FetchOutcome outcome, const LanguageTable& language)
{
    const int id = fetchOutcomeTextId(outcome);
    return id ? language.message(id) : QString();
}

bool isProgramOfThisPlatform(const QString& path)
{
    // ELF identification (class, byte order), type and machine must be those of this program.
    constexpr int HeadSize = 20;
    const QByteArray head = fileHead(path, HeadSize);
    // /proc/self/exe leads to the running executable itself, so the comparison does not depend on
    // the program's path or name.
    const QByteArray own = fileHead(QStringLiteral("/proc/self/exe"), HeadSize);
    if (head.size() < HeadSize || own.size() < HeadSize ||
        !head.startsWith("\x7f"
                         "ELF"))
        return false;
    const bool littleEndian = head.at(5) == 1;
    // The type is the two-byte field at offset 16, read in the file's own byte order: bytes 3 and
    // 0 in a little-endian file give 3, a shared object.
    const int type = littleEndian ? static_cast<uchar>(head.at(16)) | static_cast<uchar>(head.at(17)) << 8
                                  : static_cast<uchar>(head.at(17)) | static_cast<uchar>(head.at(16)) << 8;
    constexpr int Executable = 2;
    constexpr int SharedObject = 3; // position-independent programs
    // The first 6 bytes cover the magic, class and byte order; bytes 18 and 19 are the machine.
    // Those must equal this program's, while the type may be either of the two accepted ones.
    return head.mid(0, 6) == own.mid(0, 6) && head.mid(18, 2) == own.mid(18, 2) &&
           (type == Executable || type == SharedObject);
}

bool moveIntoPlace(const QString& verifiedFile, const QString& destination)
{
    const QFileInfo old(destination);
    const bool replaces = old.exists();
    // Read before the rename, which replaces the old file together with its permissions.
    const QFile::Permissions permissions = old.permissions();
    QDir().mkpath(old.absolutePath());
    // On failure the verified file is not deleted here; that is left to the caller.
    if (!renameFile(verifiedFile, destination)) {
        trace::line(QStringLiteral("ACTUALIZACIÓN: no se pudo colocar ") + destination, 0);
        return false;
    }
    if (replaces)
        QFile::setPermissions(destination, permissions);
    else if (looksLikeProgram(destination))
        QFile::setPermissions(destination, QFile::permissions(destination) | ExecutePermissions);
    return true;
}

// The running file is first renamed aside and the new one then takes its path. On Linux a running
// process keeps using its renamed file, so this works while the program is open. The renamed file
// stays behind until finishPostUpdateStart() removes it at the next start.
bool installProgramFile(const QString& newProgram, const QString& runningProgram, double waitScale)
{
    const QFileInfo running(runningProgram);
    const QString replaced = running.absolutePath() + QLatin1Char('/') + QLatin1String(ReplacedProgramName);
    // Read now, because after the first rename nothing is left at this path to ask.
    const QFile::Permissions permissions = running.permissions();
    if (!renameWithRetries(running.absoluteFilePath(), replaced, waitScale)) {
        trace::line(QStringLiteral("ACTUALIZACIÓN: no se pudo apartar ") + runningProgram, 0);
        QFile::remove(newProgram);
        return false;
    }
    responsiveWait(200, waitScale);
    if (!renameWithRetries(newProgram, running.absoluteFilePath(), waitScale)) {
        trace::line(QStringLiteral("ACTUALIZACIÓN: no se pudo colocar el programa nuevo; se restaura el anterior"), 0);
        // Puts the old program back under its own name, so that the user still has something to
        // start.
        renameFile(replaced, running.absoluteFilePath());
        QFile::remove(newProgram);
        return false;
    }
    QFile::setPermissions(running.absoluteFilePath(), permissions | ExecutePermissions);
    responsiveWait(1500, waitScale);
    return true;
}

void finishPostUpdateStart(const QString& programFolder, const QString& runningProgram, double waitScale)
{
    responsiveWait(1000, waitScale);
    QFile::remove(programFolder + QLatin1String(ReplacedProgramName));
    // The running program may lie outside the program folder, and installProgramFile() leaves the
    // replaced file beside the running one, so both places are cleared.
    if (!runningProgram.isEmpty())
        QFile::remove(QFileInfo(runningProgram).absolutePath() + QLatin1Char('/') + QLatin1String(ReplacedProgramName));
}

UpdateResult runUpdateCheck(AppContext& context, const UpdateCheckOptions& options)
{
    const QString folder = options.download.programFolder;
    // The start after an update does not check again; it only cleans up, and NoUpdate lets the
    // caller go on to its next step.
    if (options.firstParameter == QLatin1String(UpdateParameter)) {
        finishPostUpdateStart(folder, options.runningProgram, context.environment.waitScale);
        return UpdateResult::NoUpdate;
    }
    const QFileInfo replaced(folder + QLatin1String(ReplacedProgramName));
    if (replaced.exists() && replaced.size() > 0)
        QFile::remove(replaced.filePath());
    if (options.manifestUrl.isEmpty())
        return UpdateResult::NoUpdate;
    if (options.publicKey.isEmpty()) {
        trace::line(QStringLiteral("ACTUALIZACIÓN: sin clave pública (updatePublicKey); no se descarga nada"), 0);
        return UpdateResult::NoUpdate;
    }

    UpdateView* view = options.view;
    const QString local = localBuildStamp();
    if (view)
        view->showChecking(local);
    // Every early end after the window is shown must go through this, or the window stays open and
    // the user's check-at-start choice is lost.
    const auto close = [&] {
        if (view) {
            context.config.autoUpdate = view->checkAtStart() ? 1 : 0;
            view->finish();
        }
    };

    const SignedText published = fetchSignedManifest(options.manifestUrl, options.publicKey, options.download);
    if (!published.signatureValid) {
        if (view)
            view->showPublishedStamp(local);
        reportFailure(context, [](const TextOf& text) {
            return text(msg::UpdateIndexUnsigned).arg(QLatin1String(ManifestName)) + QLatin1Char(' ') +
                   text(msg::UpdateNothingInstalled);
        });
        close();
        return UpdateResult::Failed;
    }
    const Manifest manifest = parseManifest(published.text, local);
    if (view)
        view->showPublishedStamp(manifest.publishedStamp);
    trace::line(QStringLiteral("ACTUALIZACIÓN: versión publicada ") + manifest.publishedStamp, 0);
    if (!isNewerStamp(manifest.publishedStamp, local)) {
        responsiveWait(800, context.environment.waitScale);
        close();
        return UpdateResult::NoUpdate;
    }
    // This is looked at only for a newer stamp, so an unusable line in an index that offers
    // nothing new does not disturb the user. One bad line refuses the update as a whole.
    if (!manifest.rejectedLines.isEmpty() || manifest.entries.isEmpty()) {
        reportFailure(context, [&](const TextOf& text) {
            return text(msg::UpdateIndexInvalid).arg(manifest.rejectedLines.join(QLatin1String(", ")));
        });
        close();
        return UpdateResult::Failed;
    }

    const int count = manifest.entries.size();
    const auto counter = [count](int i) { return QStringLiteral("(%1 de %2)").arg(i).arg(count); };
    if (view)
        view->showDownloadPass(counter(0));
    responsiveWait(10, context.environment.waitScale);

    // Both lists grow together and only after a file is verified, so index i means the same entry
    // in both and in the manifest, and index 0 is the program.
    QStringList temporaries;
    QStringList destinations;
    const FileFetcher fetch = [&](const QString& url, const QString& destination) {
        downloadFile(url, destination, options.download, view);
    };
    for (int i = 0; i < count; ++i) {
        const ManifestEntry& entry = manifest.entries.at(i);
        if (view) {
            // Asked before each file; nothing has been put in place yet, so leaving only costs the
            // temporary files.
            if (view->leaveRequested()) {
                removeAll(temporaries);
                close();
                return UpdateResult::NoUpdate;
            }
            view->showFileCounter(counter(i + 1));
        }
        responsiveWait(10, context.environment.waitScale);
        const QString destination = folder + entry.subfolder + entry.name;
        const QString temporary = temporaryNameFor(destination);
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // No CRC and no signature key are given: size and SHA-256 come from the index, whose
        // signature was already verified.
        const FetchOutcome outcome = fetchChecked(
            entry.url(), temporary, ExpectedFile{entry.size, entry.sha256, {}, {}}, fetch, options.download);
        if (outcome != FetchOutcome::Verified) {
            removeAll(temporaries);
            reportFailure(context, [&](const TextOf& text) {
                return entry.name + QStringLiteral(": ") + text(fetchOutcomeTextId(outcome)) + QStringLiteral(". ") +
                       text(msg::UpdateNothingInstalled);
            });
            close();
            return UpdateResult::Failed;
        }
        temporaries.append(temporary);
        destinations.append(destination);
    }
    // Last check before anything is replaced: a correctly hashed file for another machine would
    // leave a program that cannot start.
    if (!isProgramOfThisPlatform(temporaries.first())) {
        removeAll(temporaries);
        reportFailure(context, [&](const TextOf& text) {
            return text(msg::UpdateNotAProgram).arg(manifest.entries.first().name) + QLatin1Char(' ') +
                   text(msg::UpdateNothingInstalled);
        });
        close();
        return UpdateResult::Failed;
    }

    responsiveWait(500, context.environment.waitScale);
    if (view)
        context.config.autoUpdate = view->checkAtStart() ? 1 : 0;
    // The settings are written before the files change, so the restarted program finds the user's
    // latest choice.
    settings::save(context);

    // Companion files first; the program file last, through the rename of the running one.
    for (int i = 1; i < count; ++i) {
        if (!moveIntoPlace(temporaries.at(i), destinations.at(i))) {
            removeAll(temporaries.mid(i));
            reportFailure(context,
                          [&](const TextOf& text) { return text(msg::UpdateFileNotReplaced).arg(destinations.at(i)); });
            close();
            return UpdateResult::Failed;
        }
    }
    // The program goes to the path of the running executable, not to the destination computed from
    // its entry.
    if (!installProgramFile(temporaries.first(), options.runningProgram, context.environment.waitScale)) {
        reportFailure(context,
                      [&](const TextOf& text) { return text(msg::UpdateProgramNotReplaced).arg(options.runningProgram); });
        close();
        return UpdateResult::Failed;
    }
    trace::line(QStringLiteral("ACTUALIZACIÓN: instalada la versión ") + manifest.publishedStamp, 0);
    // close() is not needed here, as the check-at-start choice was already stored before the
    // settings were saved.
    if (view)
        view->finish();
    return UpdateResult::Installed;
}

bool errorNoticeCheck(const QString& primary, const QString& mirror, const DownloadSettings& settings)
{
    const QString file = QDir::tempPath() + QLatin1Char('/') + QLatin1String(ErrorNoticeTempName);
    QFile::remove(file);
    bool reached = false;
    // The probe writes to the same temporary file as the notice; fetchErrorNotice() removes it
    // before its own download, so the probe's content is never read as the notice.
    const QString server = probeServer(primary, mirror, settings, file, &reached);
    return reached && fetchErrorNotice(server, settings);
}

bool fetchErrorNotice(const QString& server, const DownloadSettings& settings)
{
    if (server.isEmpty())
        return false;
    const QString file = QDir::tempPath() + QLatin1Char('/') + QLatin1String(ErrorNoticeTempName);
    QFile::remove(file);
    fetchToFile(server + QLatin1String(ErrorNoticePath), file, settings); // a failure leaves no file
    QFile notice(file);
    if (!notice.open(QIODevice::ReadOnly))
        return false;
    // Case and surrounding blanks do not matter: "SI" with a line break counts as "si". Any other
    // content, or no file, means no notice.
    const QString text = QString::fromUtf8(notice.readAll()).trimmed().toLower();
    notice.close();
    notice.remove();
    return text == QLatin1String("si");
}

} // namespace phv::update
