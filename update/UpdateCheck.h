#pragma once
// The update check: the server probe, the update manifest, the download pass, the
// self-replacement and the start after an update, and the maker's error notice.
//
// Every file the pass downloads is first stored under a temporary name in its target
// folder and checked against its detached signature (".sig" beside it on the server);
// only when every file of the manifest passed are they moved into place.

#include "update/Downloader.h"
#include "update/UpdateView.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

struct AppContext;

namespace phv::update {

// Primary server or, when the probe file cannot be fetched from it, the mirror. Both end
// with "/"; empty when no server is configured.
QString probeServer(const QString& primary, const QString& mirror, const DownloadSettings& settings,
                    const QString& probeFile);

struct ManifestEntry
{
    QString name;
    QString base;      // ends with "/"
    QString subfolder; // "" or "a/b/"
    QString url() const { return base + name; }
};

struct Manifest
{
    bool hasVersion = false;
    QString publishedStamp;
    QVector<ManifestEntry> entries; // one per line, line 1 (the new program file) first
    QStringList rejectedLines;      // lines whose name or subfolder is not a plain path
};

// `text` as fetchText() gives it (CR between lines). Without "VERSION" the published stamp
// is the local one.
Manifest parseManifest(const QString& text, const QString& localStamp);

// true when `published`, read as a decimal number, is greater than `local`.
bool isNewerStamp(const QString& published, const QString& local);

// Downloads `url` and its signature into `temporaryPath` (+ ".sig") with `fetch` and checks
// it. On any failure the files are deleted.
enum class FetchOutcome { Verified, Missing, BadSignature };
using FileFetcher = std::function<void(const QString& url, const QString& destination)>;
FetchOutcome fetchVerified(const QString& url, const QString& temporaryPath, const QByteArray& publicKey,
                           const FileFetcher& fetch, const DownloadSettings& settings);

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
bool installProgramFile(const QString& newProgram, const QString& runningProgram);

// The start with "-update": waits 1000 ms and deletes "deleteme.now" beside the running
// program and in the program folder.
void finishPostUpdateStart(const QString& programFolder, const QString& runningProgram);

// true when the maker's error notice reads "si".
bool errorNoticeCheck(const QString& primary, const QString& mirror, const DownloadSettings& settings);

} // namespace phv::update
