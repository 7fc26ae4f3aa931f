#include "core/BrowsersPerProxy.h"

#include "common/ProgramFolder.h"

#include <QSettings>

#include <algorithm>

namespace phv {

namespace {
const char* const kKey = "proxy/browsersPerProxy";

QString iniPath()
{
    return inProgramFolder(QStringLiteral("placeharvest.ini"));
}
} // namespace

int browsersPerProxy()
{
    const QSettings ini(iniPath(), QSettings::IniFormat);
    bool ok = false;
    const int count = ini.value(QLatin1String(kKey), 1).toInt(&ok);
    return ok && count >= 1 && count <= kMostBrowsersPerProxy ? count : 1;
}

bool setBrowsersPerProxy(int count)
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(QLatin1String(kKey), std::clamp(count, 1, kMostBrowsersPerProxy));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace phv
