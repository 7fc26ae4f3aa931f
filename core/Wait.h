#pragma once
// Waiting without freezing the window: every fixed wait of the program goes through here.
// Fixed waits are scaled by the program's wait scale (ProgramEnvironment::waitScale, from
// PLACEHARVEST_WAIT_SCALE, default 1), which the caller takes from the context it was given;
// tests against local fixtures set it small so that runs are fast.

namespace phv {

// Waits `milliseconds` times `scale` while handling pending events, so the window repaints
// and callbacks such as Cancel keep working.
void responsiveWait(double milliseconds, double scale);

// The same, not scaled: for limits that belong to the outside world (page loads).
void responsiveWaitUnscaled(double milliseconds);

} // namespace phv
