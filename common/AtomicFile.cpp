#include "common/AtomicFile.h"

#include <QSaveFile>

namespace phv {

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    // QSaveFile writes next to the target and renames only after every byte is on disk.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(data) == data.size();
    if (ok)
        ok = file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

} // namespace phv
