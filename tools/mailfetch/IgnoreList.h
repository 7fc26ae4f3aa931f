#pragma once
#include <QString>
#include <QStringList>

namespace mailfetch {

// Entries of the program folder's e-mail ignore list, lower-cased; the built-in list when
// the file is missing, as in the main program.
QStringList loadIgnoreList(const QString& programFolder);

// Addresses that contain none of the entries.
QStringList withoutIgnored(const QStringList& addresses, const QStringList& entries);

} // namespace mailfetch
