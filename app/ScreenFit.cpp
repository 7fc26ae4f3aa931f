#include "app/ScreenFit.h"

#include <algorithm>

namespace phv::ui {

QRect fitIntoArea(const QRect& geometry, const QMargins& frame, const QRect& area)
{
    if (!area.isValid())
        return geometry;
    QRect framed = geometry.marginsAdded(frame);
    framed.setWidth(std::min(framed.width(), area.width()));
    framed.setHeight(std::min(framed.height(), area.height()));
    framed.moveLeft(std::clamp(framed.left(), area.left(), area.right() - framed.width() + 1));
    framed.moveTop(std::clamp(framed.top(), area.top(), area.bottom() - framed.height() + 1));
    return framed.marginsRemoved(frame);
}

} // namespace phv::ui
