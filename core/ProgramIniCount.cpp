/*
 * Reads and writes small counts in the program folder's ini file, keeping both directions within 1
 * to the caller's limit.
 */
#include "core/ProgramIniCount.h"

#include "common/ProgramFolder.h"

#include <QSettings>

#include <algorithm>

namespace phv {

namespace {
QString iniPath()
{
    return inProgramFolder(QStringLiteral("placeharvest.ini"));
}
} // namespace

int programIniCount(const char* key, int most)
{
    const QSettings ini(iniPath(), QSettings::IniFormat);
    bool ok = false;
    const int count = ini.value(QLatin1String(key), 1).toInt(&ok);
    return ok && count >= 1 && count <= most ? count : 1;
}

bool setProgramIniCount(const char* key, int count, int most)
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    // With a limit of 5, a 9 is stored as 5, whereas a 9 already in the file reads as 1.
    ini.setValue(QLatin1String(key), std::clamp(count, 1, most));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace phv
