#pragma once
// The program's 16 images (toolbar buttons, the localities button and the About window),
// drawn in code at their design size scaled to the screen.
//  1 load project    2 save project    3 export CSV     4 proxies        5 update
//  6 About           7 exit            8 export XLS     9 configuration 10 start
// 11 continue       12 cancel         13 e-mails       14 localities (25 × 25)
// 15 About picture (350 × 175)        16 web-page button (150 × 20)
// Images 4, 5 and 13 belong to windows this program does not show; they are kept so the
// set stays complete.

#include <QPixmap>
#include <QSize>

namespace phv::ui {

constexpr int ProgramImageCount = 16;

// Design size at 96 dots per inch.
QSize programImageDesignSize(int number);

// The image scaled to the screen: width = round(width × horizontal factor), height likewise.
// Numbers outside 1..16 give a null pixmap.
QPixmap programImage(int number);

// Drawn at an explicit pixel size (for tests and screenshots).
QPixmap programImage(int number, const QSize& pixelSize);

} // namespace phv::ui
