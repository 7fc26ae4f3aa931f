#pragma once
// The generic downloader: the built-in HTTP client, or the outside download tools when the
// use-wget flag is on.

#include "update/DownloadTools.h"

#include <QString>

namespace phv::update {

// Where a download shows how many bytes of the current file have arrived (the update
// window's progress bar).
class ByteProgress
{
public:
    virtual ~ByteProgress() = default;
    virtual void setProgressMaximum(qint64 maximum) = 0;
    virtual void setProgressValue(qint64 value) = 0;
};

struct DownloadSettings
{
    QString programFolder; // ends with "/"; the download tools are looked for here
    bool useWget = false;
    QString makerSite; // offered when no download tool is present
    tools::MissingToolSteps missingTool;
    double waitScale = 1.0; // the program's wait scale
};

// true when the built-in client stored the file. The built-in client asks for the size
// first (over "http:" when "https:" gets no answer) and fetches nothing without one. With
// the download tools the answer is always false: callers judge by the file's size.
bool downloadFile(const QString& url, const QString& destination, const DownloadSettings& settings,
                  ByteProgress* progress = nullptr);

// The text at `url` with its line breaks made single CRs and blanks trimmed; empty when it
// cannot be fetched.
QString fetchText(const QString& url, const DownloadSettings& settings);

// CR LF and LF become CR, runs of CR one CR; trailing CRs go (while at least 2 characters
// remain) and blanks at both ends are trimmed.
QString normaliseLineBreaks(QString text);

} // namespace phv::update
