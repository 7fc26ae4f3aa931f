#pragma once
// "Browsers at once": how many browsers a run started from the window harvests with (1 to 8).
// The settings file's records have no member for it, so that their stored form stays as it is;
// it is kept in "placeharvest.ini" of the program folder.

namespace phv {

constexpr int kMostBrowsersAtOnce = 8;

// 1 when unset or out of range.
int browsersAtOnce();
// Clamped to 1 .. kMostBrowsersAtOnce; false when the file cannot be written.
bool setBrowsersAtOnce(int count);

} // namespace phv
