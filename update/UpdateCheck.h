#pragma once
// The update check: the server probe, the update manifest, the download pass, the
// self-replacement and the start after an update, and the maker's error notice.
//
// The manifest is trusted only with a valid detached signature (".sig" beside it on the
// server), checked before any line of it is read; it lists the size and SHA-256 of every
// file. Every file the pass downloads is first stored under a temporary name in its target
// folder and checked against them; only when every file passed, and the new program file is
// a program of this platform, are they moved into place.

#include "update/Downloader.h"
#include "update/UpdateView.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

struct AppContext;

class LanguageTable;

namespace phv::update {

// Primary server or, when the probe file cannot be fetched from it, the mirror. Both end
// with "/"; empty when no server is configured. `reached` tells whether the chosen server
// answered the probe (the mirror is probed too when the primary fails).
QString probeServer(const QString& primary, const QString& mirror, const DownloadSettings& settings,
                    const QString& probeFile, bool* reached = nullptr);

struct ManifestEntry
{
    QString name;
    QString base;      // ends with "/"
    QString subfolder; // "" or "a/b/"
    qint64 size = -1;
    QByteArray sha256; // 32 bytes
    QString url() const { return base + name; }
};

struct Manifest
{
    bool hasVersion = false;
    QString publishedStamp;
    QVector<ManifestEntry> entries; // one per line, line 1 (the new program file) first
    QStringList rejectedLines;      // lines whose name or subfolder is not a plain path, or
                                    // without size and SHA-256
};

// `text` with CR between lines. Fields of a line: "VERSION" (line 1), the published stamp
// (line 1), name, base address, subfolder, size in bytes, SHA-256 (64 hexadecimal digits).
// Without "VERSION" the published stamp is the local one.
Manifest parseManifest(const QString& text, const QString& localStamp);

// The manifest at `url`, trusted: empty `text` and `signatureValid` true when there is none
// to read; `signatureValid` false when it is there without a valid signature by `publicKey`
// (its text is then not given).
struct SignedText
{
    QString text;
    bool signatureValid = false;
};
SignedText fetchSignedManifest(const QString& url, const QByteArray& publicKey, const DownloadSettings& settings);

// true when `published`, read as a decimal number, is greater than `local`.
bool isNewerStamp(const QString& published, const QString& local);

// What a downloaded file must be. A size of -1 and empty checks are not tested.
struct ExpectedFile
{
    qint64 size = -1;
    QByteArray sha256;       // 32 bytes
    QString crc32;           // 8 lower-case hexadecimal digits
    QByteArray signatureKey; // set: the file's ".sig" must be a valid signature by this key
};

// Downloads `url` into `temporaryPath` with `fetch` (and its signature into
// `temporaryPath` + ".sig" when asked) and checks it. On any failure the files are deleted.
enum class FetchOutcome { Verified, Missing, Incomplete, Mismatch, BadSignature };
using FileFetcher = std::function<void(const QString& url, const QString& destination)>;
FetchOutcome fetchChecked(const QString& url, const QString& temporaryPath, const ExpectedFile& expected,
                          const FileFetcher& fetch, const DownloadSettings& settings);

// The reason of a failed fetch as the trace says it, e.g. "la firma no es válida".
QString fetchOutcomeText(FetchOutcome outcome);
// The same in the language of `language`, for the user's boxes.
QString fetchOutcomeText(FetchOutcome outcome, const LanguageTable& language);

// true when `path` is a program (ELF executable) for the machine this program runs on.
bool isProgramOfThisPlatform(const QString& path);

// The temporary name a download to `destination` is stored under until it is verified.
QString temporaryNameFor(const QString& destination);

// Moves a verified file into place, keeping the permissions of the file it replaces; a new
// program file (ELF or script) becomes executable.
bool moveIntoPlace(const QString& verifiedFile, const QString& destination);

struct UpdateCheckOptions
{
    DownloadSettings download;
    QString manifestUrl;
    QByteArray publicKey;   // 32 bytes; empty: nothing is downloaded
    QString runningProgram; // full path of the running program file
    QString firstParameter; // "-update" on the start after an update
    UpdateView* view = nullptr;
};

enum class UpdateResult {
    NoUpdate,  // nothing newer (or nothing to check)
    Installed, // the new program is in place: restart with "-update" and end
    Failed     // the pass was given up; the user has been told; start-up goes on
};

// The whole check. Settings are saved (autoUpdate) before installing.
UpdateResult runUpdateCheck(AppContext& context, const UpdateCheckOptions& options);

// Renames the running program to "deleteme.now" in its folder and `newProgram` to the
// running program's path, with execute permission. On failure puts the old program back.
bool installProgramFile(const QString& newProgram, const QString& runningProgram, double waitScale);

// The start with "-update": waits 1000 ms and deletes "deleteme.now" beside the running
// program and in the program folder.
void finishPostUpdateStart(const QString& programFolder, const QString& runningProgram, double waitScale);

// true when the maker's error notice reads "si".
bool errorNoticeCheck(const QString& primary, const QString& mirror, const DownloadSettings& settings);
// The same at a server already chosen (ending with "/").
bool fetchErrorNotice(const QString& server, const DownloadSettings& settings);

} // namespace phv::update
