#pragma once
// The outside download tools the user may place in the program folder: GNU Wget
// ("wget.dat"), xh ("xh.dat") and aria2 ("aria2.dat"). Each runner starts its tool with
// fixed arguments, follows the tool's own output for progress and success, and answers
// "OK", the downloaded text (read back), or an empty text on failure.

#include "core/UserDialogs.h"

#include <QString>

#include <functional>
#include <memory>

namespace phv::tools {

inline const char* const WgetFile = "wget.dat";
inline const char* const XhFile = "xh.dat";
inline const char* const Aria2File = "aria2.dat";
// A tool file counts as present only above this size.
constexpr qint64 MinimumToolSize = 100;

using ProgressText = std::function<void(const QString&)>;

struct DownloadRequest
{
    QString url;
    QString destination; // full path of the file to write
    bool readBack = false;
    ProgressText progress; // empty: no progress shown
    QString prefix;
    QString suffix;
    double waitScale = 1.0; // the program's wait scale
};

enum class Tool { None, Wget, Xh, Aria2 };

// What the missing-tool question may end in: the maker's address opened in the default
// browser and the program told to end, recorded in *endAsked (the program's context keeps it:
// the update steps stop and the program ends in order). Tests replace the opener and the end.
struct MissingToolSteps
{
    std::function<void(const QString&)> openUrl; // empty: xdg-open
    std::function<void()> endProgram;            // empty: nothing more
    bool* endAsked = nullptr;
    // Where the question is asked (the program's boxes); by default nobody answers.
    std::shared_ptr<UserDialogs> dialogs = std::make_shared<UserDialogs>(true);
};

// The first tool present in `programFolder` (ending with "/"): wget, then xh, then aria2.
Tool chooseTool(const QString& programFolder);

// Runs the chosen tool; with none present asks whether to fetch Wget from the maker's site
// `makerSite` (empty: only tells that the tool is missing). Yes opens the address, tells
// that the program closes and takes the end steps of `missing`; the process itself is never
// ended here.
QString downloadWithTool(const DownloadRequest& request, const QString& programFolder, const QString& makerSite,
                         const MissingToolSteps& missing = {});

QString runWget(const DownloadRequest& request, const QString& programFolder);
QString runXh(const DownloadRequest& request, const QString& programFolder);
QString runAria2(const DownloadRequest& request, const QString& programFolder);

// For item "tamfichero" the response's Content-Length as decimal text (empty when none);
// for any other item the last block of xh's header output.
QString xhHeaderValue(const QString& url, const QString& item, const QString& programFolder);

// The output readers, one block of tool output each.
// Wget: the percentage of the last progress line in the block ("51%"), or empty.
QString wgetPercentage(const QString& block);
// Wget: true when the block holds "'destination' saved [received/total]" with equal counts.
bool wgetSavedComplete(const QString& block, const QString& destination);
// aria2: the percentage of the summary line ("39%"), or empty.
QString aria2Percentage(const QString& block);
// xh --headers: the Content-Length as decimal text, or empty.
QString xhContentLength(const QString& block);
// prefix + " " + percentage + " " + suffix, leaving out what is empty.
QString progressText(const QString& percentage, const QString& prefix, const QString& suffix);

} // namespace phv::tools
