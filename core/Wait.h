#pragma once
// Waiting without freezing the window: every fixed wait of the program goes through here.

namespace phv {

// Factor applied to every fixed wait (environment PLACEHARVEST_WAIT_SCALE, default 1).
// Tests against local fixtures set it small so that runs are fast.
double waitScale();

// Waits `milliseconds` (scaled by waitScale()) while handling pending events, so the
// window repaints and callbacks such as Cancel keep working.
void responsiveWait(double milliseconds);

// The same, not scaled: for limits that belong to the outside world (page loads).
void responsiveWaitUnscaled(double milliseconds);

} // namespace phv
