#pragma once
// Whole-file writes that never leave half a file behind: the data goes to a temporary file
// in the same folder, which then replaces the target by a rename. A crash or a full disk
// mid-write leaves the previous version untouched.

#include <QByteArray>
#include <QString>

namespace phv {

// Writes `data` as the new content of `path` (creating it when missing). Missing parent
// folders are not created. On failure returns false, leaves the old file as it was and, when
// `error` is given, stores a short description there.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace phv
