#include "core/AreaSettings.h"

#include "common/ProgramFolder.h"

#include <QSettings>

#include <algorithm>

namespace phv {

namespace {
const char* const kDeepestZoom = "area/deepestZoom";
const char* const kSplit = "area/split";
constexpr int kSmallestZoom = 3;
constexpr int kLargestZoom = 21;

QString iniPath()
{
    return inProgramFolder(QStringLiteral("placeharvest.ini"));
}
} // namespace

AreaSettings areaSettings()
{
    const QSettings ini(iniPath(), QSettings::IniFormat);
    AreaSettings settings;
    bool ok = false;
    const int zoom = ini.value(QLatin1String(kDeepestZoom), settings.deepestZoom).toInt(&ok);
    if (ok && zoom >= kSmallestZoom && zoom <= kLargestZoom)
        settings.deepestZoom = zoom;
    const QString split = ini.value(QLatin1String(kSplit)).toString().trimmed().toLower();
    if (split == QLatin1String("false") || split == QLatin1String("0"))
        settings.split = false;
    return settings;
}

bool setAreaSettings(const AreaSettings& settings)
{
    QSettings ini(iniPath(), QSettings::IniFormat);
    ini.setValue(QLatin1String(kDeepestZoom), std::clamp(settings.deepestZoom, kSmallestZoom, kLargestZoom));
    ini.setValue(QLatin1String(kSplit), settings.split);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace phv
