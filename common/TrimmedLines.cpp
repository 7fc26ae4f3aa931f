#include "common/TrimmedLines.h"

#include <QFile>

namespace phv {

bool readTrimmedLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // CR LF, LF and a lone CR all end a line.
    content.replace("\r\n", "\n");
    content.replace('\r', '\n');
    lines.clear();
    for (const QByteArray& raw : content.split('\n'))
        lines << QString::fromUtf8(raw).trimmed();
    return true;
}

} // namespace phv
