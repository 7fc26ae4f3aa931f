#pragma once
// A fixed wait that shows the seconds left: every half second the display receives `text`
// with each "%%tiempo%%" replaced by the remaining whole seconds. It ends early when the
// stop request is set.

#include <QString>

#include <functional>

namespace phv {

using CountdownDisplay = std::function<void(const QString&)>;

// Waits `milliseconds` times `scale` (the program's wait scale, as responsiveWait; the seconds
// shown are those of the unscaled wait). `stopRequested` is asked at every step (normally the
// run's control). An empty `text` or no display makes it the plain responsive wait.
void countdownWait(double milliseconds, double scale, const CountdownDisplay& display, const QString& text,
                   const std::function<bool()>& stopRequested);

// The number shown for `millisecondsLeft`: rounded to the nearest second, a half going to
// the even neighbour.
long long countdownSeconds(double millisecondsLeft);

} // namespace phv
