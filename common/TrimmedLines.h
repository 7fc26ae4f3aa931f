#pragma once
#include <QString>
#include <QStringList>

namespace phv {

// The lines of a UTF-8 text file (byte-order mark skipped, split at CR LF, LF or a lone CR),
// each trimmed, so files of any line ends read alike. False when the file cannot be opened.
bool readTrimmedLines(const QString& path, QStringList& lines);

// The same for a text already in memory.
QStringList trimmedLines(QByteArray content);

} // namespace phv
