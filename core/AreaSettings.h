#pragma once
// The settings of searches over map views of an area: the deepest zoom a saturated view is
// split to and whether saturated views are split at all. The settings file's records have no
// member for them, so that their stored form stays as it is; they are kept in
// "placeharvest.ini" of the program folder ("area/deepestZoom", "area/split").

namespace phv {

struct AreaSettings
{
    int deepestZoom = 20; // 3 to 21
    bool split = true;    // off: the first views only, saturated or not
};

// The defaults for missing or unusable keys.
AreaSettings areaSettings();
// False when the file cannot be written.
bool setAreaSettings(const AreaSettings& settings);

} // namespace phv
