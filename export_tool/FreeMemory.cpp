/*
 * Divides two kilobyte figures read from a meminfo-style text; an unreadable file, an absent key
 * or a zero total all give 1.0.
 */
#include "export_tool/FreeMemory.h"

#include <QFile>

namespace {

long long kilobytesOf(const QByteArray& content, const QByteArray& key)
{
    for (const QByteArray& line : content.split('\n')) {
        // The colon belongs to the match, so a longer key with the same beginning is passed over.
        if (line.startsWith(key + ':')) {
            bool ok = false;
            // "MemTotal:  16384 kB" leaves "16384 kB" after trimming, and the first piece gives
            // 16384.
            const long long value = line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? value : -1;
        }
    }
    return -1;
}

} // namespace

double freePhysicalMemoryShare(const QString& meminfoPath)
{
    QFile file(meminfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1.0;
    const QByteArray content = file.readAll();
    const long long total = kilobytesOf(content, "MemTotal");
    const long long available = kilobytesOf(content, "MemAvailable");
    if (total <= 0 || available < 0)
        return 1.0;
    return double(available) / double(total);
}
