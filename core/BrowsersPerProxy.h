#pragma once
// "Browsers per proxy": how many browsers of a run may share one outgoing address (a proxy of
// the list, or one session of a gateway line), 1 to kMostBrowsersPerProxy. Above 1 the user
// accepts that the site sees several browsers behind one address. Like "Browsers at once" it is
// kept in "placeharvest.ini" of the program folder, so each machine of a farm follows its own,
// as it follows its own proxy list.

namespace phv {

constexpr int kMostBrowsersPerProxy = 16;

// 1 when unset or out of range.
int browsersPerProxy();
// Clamped to 1 .. kMostBrowsersPerProxy; false when the file cannot be written.
bool setBrowsersPerProxy(int count);

} // namespace phv
