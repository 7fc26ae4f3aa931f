#pragma once
// The repair of the companion files: every file of the runtime file list whose CRC-32 or
// size differs from the list (or every file, when "cefforce.txt" asks for it) is fetched
// again from the server's runtime folder, checked against the list's size and CRC and
// against its signature, and put in place. The user's data is never in the list.

#include "update/DownloadTools.h"
#include "update/Downloader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class LanguageTable;

namespace phv::update {

struct RepairOptions
{
    DownloadSettings download;
    QString server;               // the chosen update server, ending with "/"
    QByteArray publicKey;         // 32 bytes; empty: nothing is fetched
    tools::ProgressText progress; // progress line ("name downloading: n kb"); may be empty
    // Where refused files are reported (the program's boxes); by default nobody sees them.
    std::shared_ptr<UserDialogs> dialogs = std::make_shared<UserDialogs>(true);
    // The table the report's texts come from; none: the Spanish texts.
    const LanguageTable* language = nullptr;
};

struct RepairResult
{
    int attempted = 0;  // files that needed fetching
    int installed = 0;  // files fetched, verified and put in place
    QStringList failed; // files that could not be fetched or failed their checks
};

RepairResult repairRuntimeFiles(const QString& listText, const RepairOptions& options);

// Fetches one runtime file from `url` into `destination`, showing "name downloading: n kb"
// while it arrives; no check of its content.
void fetchRuntimeFile(const QString& url, const QString& name, const QString& destination,
                      const DownloadSettings& settings, const tools::ProgressText& progress);

} // namespace phv::update
