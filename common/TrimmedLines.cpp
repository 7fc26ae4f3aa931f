#include "common/TrimmedLines.h"

#include <QFile>

namespace phv {

bool readTrimmedLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = trimmedLines(file.readAll());
    return true;
}

QStringList trimmedLines(QByteArray content)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // CR LF, LF and a lone CR all end a line.
    content.replace("\r\n", "\n");
    content.replace('\r', '\n');
    QStringList lines;
    for (const QByteArray& raw : content.split('\n'))
        lines << QString::fromUtf8(raw).trimmed();
    return lines;
}

} // namespace phv
