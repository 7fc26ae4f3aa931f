#pragma once
// One program folder, one process: the window, a batch run and the coordinator of a shared
// run hold "placeharvest.lock" in the program folder while they run. The hold is an flock()
// on that file, so the kernel lets go of it when the holder dies: a crash never leaves a lock
// that blocks the next start. The workers of a shared run take no lock: they are the
// coordinator's own.

#include <QString>

namespace phv {

class ProgramFolderLock
{
public:
    // Who holds it: the window, or a run without windows (a batch run, a coordinator). The
    // window's own restarts ("autoinicio", "-update") may run beside a window, never beside a run.
    enum class Holder { Window, Run };

    ProgramFolderLock(const QString& programFolder, Holder holder);
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

    // Takes the lock at once or not at all.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    // "the program folder F is in use by another Placeharvest (process P)": for the refusal.
    QString inUseText() const;
    // True when the holder named in the file is a window.
    bool heldByWindow() const;

    static QString fileName() { return QStringLiteral("placeharvest.lock"); }

private:
    QString m_folder;
    QString m_path;
    Holder m_holder;
    int m_fd = -1;
};

} // namespace phv
