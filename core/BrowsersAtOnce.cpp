/*
 * Keeps one count in an INI file; both functions open it by the same path and key, so a read finds
 * what was last written.
 */
#include "core/BrowsersAtOnce.h"

#include "common/ProgramFolder.h"

#include <QSettings>

#include <algorithm>

namespace phv {

namespace {
const char* const kKey = "run/browsersAtOnce";

QString iniPath()
{
    return inProgramFolder(QStringLiteral("placeharvest.ini"));
}
} // namespace

int browsersAtOnce()
{
    const QSettings ini(iniPath(), QSettings::IniFormat);
    bool ok = false;
    const int count = ini.value(QLatin1String(kKey), 1).toInt(&ok);
    // A stored 9 reads as 1, not as the nearest bound.
    return ok && count >= 1 && count <= kMostBrowsersAtOnce ? count : 1;
}

bool setBrowsersAtOnce(int count)
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(QLatin1String(kKey), std::clamp(count, 1, kMostBrowsersAtOnce));
    // Writes now, so that status() can report a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace phv
