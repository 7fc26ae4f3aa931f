#pragma once
// Keeping a window on the desk: never larger than the screen's free area, never outside it.

#include <QMargins>
#include <QRect>

namespace phv::ui {

// `geometry` (the window without its frame) shrunk so that it and its `frame` fit in `area`,
// then moved the least so that the framed window lies inside `area`.
QRect fitIntoArea(const QRect& geometry, const QMargins& frame, const QRect& area);

} // namespace phv::ui
