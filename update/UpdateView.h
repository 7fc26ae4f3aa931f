#pragma once
// What the update check shows while it runs: the update window, or nothing (no window in
// tests and batch runs). The window itself lives in update/gui.

#include "update/Downloader.h"

#include <QString>

namespace phv::update {

class UpdateView : public ByteProgress
{
public:
    // Disables the main window and opens the small form (versions only) over it with the
    // local stamp, an empty progress bar and the start-up check box unticked.
    virtual void showChecking(const QString& localStamp) = 0;
    virtual void showPublishedStamp(const QString& stamp) = 0;
    // Grows to the full form for the download pass.
    virtual void showDownloadPass(const QString& fileCounter) = 0;
    virtual void showFileCounter(const QString& fileCounter) = 0;
    // State of the check box "Buscar actualización al inicio del programa".
    virtual bool checkAtStart() const = 0;
    // The user pressed Leave during the download pass.
    virtual bool leaveRequested() const = 0;
    // Closes the window and gives the main window back.
    virtual void finish() = 0;
};

} // namespace phv::update
