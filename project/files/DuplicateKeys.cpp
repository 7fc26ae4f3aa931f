#include "project/files/DuplicateKeys.h"
#include "project/files/ProjectFormat.h"

#include <zlib.h>

#include <limits>

DuplicateKeys::DuplicateKeys() = default;

DuplicateKeys::~DuplicateKeys()
{
    close();
}

int32_t DuplicateKeys::keyFor(const QString& name, const QString& address)
{
    const QByteArray bytes = (name + address).toUtf8();
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return int32_t(uint32_t(crc));
}

QString DuplicateKeys::keyFilePath(const QString& projectFolder)
{
    return projectFolder + phv::projectformat::keyFileName();
}

bool DuplicateKeys::openFile(const QString& projectFolder, bool truncate)
{
    close();
    if (projectFolder.isEmpty())
        return false;
    auto file = std::make_unique<QFile>(keyFilePath(projectFolder));
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (truncate)
        mode |= QIODevice::Truncate;
    if (!file->open(mode))
        return false;
    m_file = std::move(file);
    return true;
}

bool DuplicateKeys::create(const QString& projectFolder)
{
    return openFile(projectFolder, true);
}

bool DuplicateKeys::openAppend(const QString& projectFolder)
{
    if (!openFile(projectFolder, false))
        return false;
    seekToEnd();
    return true;
}

void DuplicateKeys::seekToEnd()
{
    const qint64 size = m_file->size();
    m_file->seek(size);
    if (size == 0)
        return;
    // A last line cut short (a crash mid-write) must not merge with the next key.
    char last = 0;
    if (m_file->seek(size - 1) && m_file->getChar(&last) && last != '\n')
        m_file->write("\r\n");
    m_file->seek(m_file->size());
}

bool DuplicateKeys::add(int32_t key, bool reopen, const QString& projectFolder)
{
    if (key == 0)
        return false;
    remember(key);
    if (m_deferFileWrites) {
        m_pending.append(key);
        return false;
    }
    return writeKey(key, reopen, projectFolder);
}

bool DuplicateKeys::writePending(const QString& projectFolder)
{
    bool allWritten = true;
    for (int32_t key : std::as_const(m_pending))
        allWritten = writeKey(key, true, projectFolder) && allWritten;
    m_pending.clear();
    return allWritten;
}

bool DuplicateKeys::writeKey(int32_t key, bool reopen, const QString& projectFolder)
{
    if (reopen)
        openAppend(projectFolder);
    bool written = false;
    if (m_file) {
        const QByteArray line = QByteArray::number(key) + "\r\n";
        // Flushed at once: the key must be on disk before the record reaches the workbook.
        written = m_file->write(line) == line.size() && m_file->flush();
    }
    if (reopen)
        close();
    return written;
}

bool DuplicateKeys::load(const QString& projectFolder)
{
    if (!openFile(projectFolder, false))
        return false;
    clearKeys();
    const QByteArray content = m_file->readAll();
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Keys written as unsigned CRCs are the same keys; anything unreadable is skipped.
        if (!ok || value < std::numeric_limits<int32_t>::min() || value > qint64(std::numeric_limits<uint32_t>::max()))
            continue;
        const int32_t key = int32_t(uint32_t(value));
        if (key != 0)
            remember(key);
    }
    seekToEnd();
    return true;
}

void DuplicateKeys::setKeys(const QVector<int32_t>& keys)
{
    close();
    clearKeys();
    m_pending.clear();
    for (int32_t key : keys)
        if (key != 0)
            remember(key);
}

void DuplicateKeys::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

bool DuplicateKeys::isOpen() const
{
    return m_file && m_file->isOpen();
}

bool DuplicateKeys::contains(int32_t key) const
{
    return key != 0 && m_index.contains(key);
}

bool DuplicateKeys::isDuplicate(const QString& name, const QString& address, int32_t* key) const
{
    const int32_t computed = keyFor(name, address);
    if (key)
        *key = computed;
    return contains(computed);
}

void DuplicateKeys::remember(int32_t key)
{
    m_keys.append(key);
    m_index.insert(key);
}
