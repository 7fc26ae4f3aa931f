/*
 * Keeps a program folder to one process at a time through an flock() on a file in it, whose text
 * names the holder. tryLock() opens and locks the file, then checks that it is still the one at
 * that path, because unlock() deletes it. The query methods only read the text back, so they work
 * without holding the lock.
 */
#include "common/ProgramFolderLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace phv {

namespace {

const char* holderWord(ProgramFolderLock::Holder holder)
{
    return holder == ProgramFolderLock::Holder::Window ? "window" : "run";
}

} // namespace

ProgramFolderLock::ProgramFolderLock(const QString& programFolder, Holder holder)
    : m_folder(programFolder), m_path(programFolder + fileName()), m_holder(holder)
{}

ProgramFolderLock::~ProgramFolderLock()
{
    unlock();
}

bool ProgramFolderLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // A holder removes the file as it lets go: a lock taken on the removed file is no lock,
    // so try again on the file that is there now.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held
        {
        };
        struct stat named
        {
        };
        // If the old holder unlinks the file between this open() and flock(), the lock sits on an
        // inode without a name while the next process creates a new file; comparing inode and
        // device catches that.
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            m_fd = fd;
            // Who holds it, for the refusal of the next one.
            const QByteArray who = QByteArray::number(qint64(::getpid())) + "\nplaceharvest\n" +
                                   QSysInfo::machineHostName().toUtf8() + '\n' + holderWord(m_holder) + '\n';
            if (::ftruncate(fd, 0) == 0 && ::write(fd, who.constData(), size_t(who.size())) < 0)
                ::ftruncate(fd, 0);
            return true;
        }
        ::close(fd);
    }
    return false;
}

void ProgramFolderLock::unlock()
{
    // Without this guard, the destructor after a refused tryLock() would delete the real holder's
    // file. The unlink below comes before the close, while the lock is still held; afterwards it
    // could remove a file another process had just locked.
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd); // lets go of the flock
    m_fd = -1;
}

QString ProgramFolderLock::inUseText() const
{
    QString text = QStringLiteral("the program folder %1 is in use by another Placeharvest").arg(m_folder);
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 pid = file.readLine().trimmed().toLongLong();
        if (pid > 0)
            text += QStringLiteral(" (process %1)").arg(pid);
    }
    return text;
}

bool ProgramFolderLock::heldByWindow() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Index 3 is the fourth line tryLock() writes, after process id, program name and host;
    // value() yields an empty array when the file is shorter.
    const QList<QByteArray> lines = file.readAll().split('\n');
    return lines.value(3) == holderWord(Holder::Window);
}

} // namespace phv
