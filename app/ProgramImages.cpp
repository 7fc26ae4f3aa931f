/*
 * Paints a numbered set of icons and pictures as vector drawings, so they can be made at any pixel
 * size. Each drawing routine works in fixed design coordinates; programImage() looks up the design
 * size, scales the painter to the requested pixels and picks the routine by number. The routines
 * share only the painter, whose pen, brush and font stay as the last helper left them, so a
 * routine sets its own before drawing on.
 */
#include "app/ProgramImages.h"

#include "app/UiStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace phv::ui {

namespace {

const QColor kInk(40, 52, 64);

// A rounded tile as the button face, in a 40 × 40 design space.
void tile(QPainter& p, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(0, 0, 0, 40);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(140), 1.2));
    p.setBrush(gradient);
    // The 1.5 inset keeps the outline inside the 40-unit square: the edge at 38.5 plus half the
    // 1.2 pen ends at 39.1.
    p.drawRoundedRect(QRectF(1.5, 1.5, 37, 37), 7, 7);
}

// The size is in design units, since the painter's scale enlarges the font with everything else;
// it is rounded because pixel sizes are whole numbers.
void caption(QPainter& p, const QRectF& box, const QString& text, const QColor& color, double size)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(static_cast<int>(std::lround(size)));
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

// Draws the page as a five-sided outline with the top right corner cut off, then lays the folded
// flap over the page just inside the cut. On return the brush is still the fold colour and the pen
// kInk.
void document(QPainter& p, const QColor& fold)
{
    QPainterPath page;
    page.moveTo(11, 6);
    page.lineTo(24, 6);
    page.lineTo(31, 13);
    page.lineTo(31, 34);
    page.lineTo(11, 34);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(24, 6);
    corner.lineTo(24, 13);
    corner.lineTo(31, 13);
    corner.closeSubpath();
    p.setBrush(fold);
    p.drawPath(corner);
}

void drawLoadProject(QPainter& p)
{
    tile(p, QColor(255, 247, 214), QColor(236, 205, 120));
    p.setPen(QPen(QColor(140, 96, 20), 1.2));
    p.setBrush(QColor(232, 176, 52));
    p.drawRoundedRect(QRectF(6, 11, 26, 20), 2, 2);
    p.drawRect(QRectF(6, 9, 11, 4));
    // The slanted front goes over the back panel and its tab, and the arrow comes last so that it
    // lies on top of both.
    QPainterPath front;
    front.moveTo(10, 17);
    front.lineTo(35, 17);
    front.lineTo(31, 31);
    front.lineTo(6, 31);
    front.closeSubpath();
    p.setBrush(QColor(250, 208, 90));
    p.drawPath(front);
    // arrow out of the folder
    p.setPen(QPen(QColor(30, 110, 200), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(21, 26), QPointF(21, 6));
    p.drawPolyline(QPolygonF({QPointF(16, 11), QPointF(21, 5.5), QPointF(26, 11)}));
}

void drawSaveProject(QPainter& p)
{
    tile(p, QColor(222, 236, 255), QColor(150, 185, 235));
    p.setPen(QPen(QColor(20, 40, 90), 1.2));
    p.setBrush(QColor(40, 80, 160));
    QPainterPath disk;
    disk.moveTo(8, 7);
    disk.lineTo(29, 7);
    disk.lineTo(33, 11);
    disk.lineTo(33, 33);
    disk.lineTo(8, 33);
    disk.closeSubpath();
    p.drawPath(disk);
    p.setBrush(QColor(235, 240, 248));
    p.drawRect(QRectF(13, 7, 14, 9));
    p.setBrush(QColor(40, 80, 160));
    p.drawRect(QRectF(22, 8.5, 3, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12, 21, 17, 12));
    p.setPen(QPen(QColor(150, 160, 180), 1));
    p.drawLine(QPointF(14, 25), QPointF(27, 25));
    p.drawLine(QPointF(14, 29), QPointF(27, 29));
}

void drawExportCsv(QPainter& p)
{
    tile(p, QColor(240, 244, 248), QColor(190, 200, 212));
    document(p, QColor(210, 220, 230));
    p.setPen(QPen(QColor(150, 160, 170), 1));
    // Gives text lines at 16 and 20 only, because the label strip starts at 22 and hides the page
    // from there down.
    for (int y = 16; y <= 20; y += 4)
        p.drawLine(QPointF(14, y), QPointF(28, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 200));
    p.drawRoundedRect(QRectF(4, 22, 32, 12), 2, 2);
    caption(p, QRectF(4, 22, 32, 12), QStringLiteral("CSV"), Qt::white, 10);
}

void drawExportXls(QPainter& p)
{
    tile(p, QColor(232, 248, 236), QColor(160, 210, 175));
    p.setPen(QPen(QColor(20, 100, 50), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 5, 24, 27));
    p.setPen(QPen(QColor(120, 180, 140), 1));
    // Row lines fall at 11, 16, 21, 26 and 31, and column lines at 17 and 25, which split the
    // 24-unit width into three. The last two row lines then disappear under the label, which spans
    // 22 to 35.
    for (int y = 11; y < 32; y += 5)
        p.drawLine(QPointF(9, y), QPointF(33, y));
    for (int x = 17; x < 33; x += 8)
        p.drawLine(QPointF(x, 5), QPointF(x, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 124, 65));
    p.drawRoundedRect(QRectF(4, 22, 32, 13), 2, 2);
    caption(p, QRectF(4, 22, 32, 13), QStringLiteral("XLS"), Qt::white, 10);
}

// Walks around the circle in teeth × 2 equal arcs, alternately at the outer radius and at 0.78 of
// it. Joining the end of one arc to the start of the next, at the same angle but another radius,
// gives the tooth flanks. With 8 teeth and radius 15 there are 16 arcs of 22.5 degrees, with tips
// at 15 and valleys at 11.7.
void drawGear(QPainter& p, const QPointF& centre, double outer, double inner, int teeth, const QColor& color)
{
    QPainterPath gear;
    const double pi = 3.14159265358979;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = pi * i / teeth;
        const double a1 = pi * (i + 1) / teeth;
        const double r = (i % 2 == 0) ? outer : outer * 0.78;
        const QPointF p0 = centre + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF p1 = centre + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, inner, inner);
    p.setPen(QPen(color.darker(150), 1.2));
    p.setBrush(color);
    // Subtracting the hole leaves the centre unpainted, so the tile shows through it, and gives
    // its rim an outline too.
    p.drawPath(gear.subtracted(hole));
}

void drawConfiguration(QPainter& p)
{
    tile(p, QColor(240, 240, 240), QColor(190, 195, 200));
    drawGear(p, QPointF(20, 20), 15, 5, 8, QColor(110, 120, 135));
}

// The factor 0.87 approximates half the square root of 3, which makes the triangle nearly
// equilateral. For size 24 at (12, 8) the tip lies at (32.88, 20), halfway down the tile.
void drawPlayTriangle(QPainter& p, double left, double top, double size, const QColor& color)
{
    QPolygonF triangle({QPointF(left, top), QPointF(left + size * 0.87, top + size / 2), QPointF(left, top + size)});
    p.setPen(QPen(color.darker(140), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPolygon(triangle);
}

void drawStart(QPainter& p)
{
    tile(p, QColor(230, 250, 230), QColor(150, 215, 150));
    drawPlayTriangle(p, 12, 8, 24, QColor(30, 160, 60));
}

void drawContinue(QPainter& p)
{
    tile(p, QColor(228, 240, 255), QColor(150, 190, 235));
    p.setPen(QPen(QColor(20, 70, 140), 1.2));
    p.setBrush(QColor(40, 110, 200));
    p.drawRect(QRectF(8, 9, 5, 22));
    drawPlayTriangle(p, 16, 9, 22, QColor(40, 110, 200));
}

void drawCancel(QPainter& p)
{
    tile(p, QColor(255, 232, 232), QColor(230, 150, 150));
    QPolygonF octagon;
    const double pi = 3.14159265358979;
    for (int i = 0; i < 8; ++i) {
        // The offset of 22.5 degrees puts flat sides, not corners, at the top, bottom, left and
        // right, about 13.9 units from the centre.
        const double a = pi / 8 + i * pi / 4;
        octagon << QPointF(20 + std::cos(a) * 15, 20 + std::sin(a) * 15);
    }
    p.setPen(QPen(QColor(130, 0, 0), 1.2));
    p.setBrush(QColor(210, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(26, 26));
    p.drawLine(QPointF(26, 14), QPointF(14, 26));
}

void drawAbout(QPainter& p)
{
    tile(p, QColor(228, 240, 255), QColor(150, 190, 235));
    p.setPen(QPen(QColor(20, 70, 140), 1.2));
    p.setBrush(QColor(40, 110, 200));
    p.drawEllipse(QPointF(20, 20), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Dot and stem are both centred on x = 20: the stem starts at 17.6 and is 4.8 wide.
    p.drawEllipse(QPointF(20, 12.5), 2.6, 2.6);
    p.drawRoundedRect(QRectF(17.6, 17, 4.8, 13), 1.5, 1.5);
}

void drawExit(QPainter& p)
{
    tile(p, QColor(255, 236, 228), QColor(235, 160, 140));
    p.setPen(QPen(QColor(190, 40, 30), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. From
    // 120 degrees a sweep of 300 ends at 60, leaving a gap centred on the top for the vertical
    // stroke.
    p.drawArc(QRectF(8, 9, 24, 24), 120 * 16, 300 * 16);
    p.drawLine(QPointF(20, 6), QPointF(20, 19));
}

void drawProxies(QPainter& p)
{
    tile(p, QColor(230, 245, 250), QColor(160, 205, 225));
    p.setPen(QPen(QColor(0, 90, 130), 1.6));
    p.setBrush(QColor(120, 200, 230));
    p.drawEllipse(QPointF(20, 20), 14, 14);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(20, 20), 6, 14);
    p.drawLine(QPointF(6, 20), QPointF(34, 20));
    p.drawLine(QPointF(20, 6), QPointF(20, 34));
}

void drawUpdate(QPainter& p)
{
    tile(p, QColor(230, 250, 230), QColor(150, 215, 150));
    p.setPen(QPen(QColor(20, 120, 50), 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(20, 7), QPointF(20, 26));
    // The head's tip at 27 and the base line at 33 leave about 2.6 units clear between the
    // 3.4-wide strokes.
    p.drawPolyline(QPolygonF({QPointF(12, 19), QPointF(20, 27), QPointF(28, 19)}));
    p.drawLine(QPointF(9, 33), QPointF(31, 33));
}

void drawMail(QPainter& p)
{
    tile(p, QColor(255, 250, 230), QColor(235, 215, 150));
    p.setPen(QPen(QColor(120, 90, 20), 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 11, 28, 19));
    p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(20, 23), QPointF(34, 11)}));
}

// Map pin; drawn in a 25 × 25 design space.
void drawLocalities(QPainter& p)
{
    p.setPen(QPen(QColor(60, 110, 110), 1));
    p.setBrush(QColor(225, 240, 240));
    p.drawRoundedRect(QRectF(0.5, 0.5, 24, 24), 4, 4);
    QPainterPath pin;
    pin.moveTo(12.5, 22.5);
    pin.cubicTo(QPointF(8, 15), QPointF(5, 12), QPointF(5, 9.5));
    // The negative sweep runs clockwise over the top, from the end of the left side at (5, 9.5) to
    // (20, 9.5); a positive one would pass below. The square's centre, (12.5, 9.5), is also the
    // centre of the white dot.
    pin.arcTo(QRectF(5, 2, 15, 15), 180, -180);
    pin.cubicTo(QPointF(20, 12), QPointF(17, 15), QPointF(12.5, 22.5));
    p.setPen(QPen(QColor(150, 20, 20), 1));
    p.setBrush(QColor(220, 50, 50));
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12.5, 9.5), 3, 3);
}

// The About picture, 350 × 175: a small map with pins and the program name.
void drawAboutPicture(QPainter& p)
{
    QLinearGradient sky(0, 0, 0, 175);
    sky.setColorAt(0, QColor(232, 246, 246));
    sky.setColorAt(1, QColor(190, 224, 224));
    p.fillRect(QRectF(0, 0, 350, 175), sky);
    // map blocks and roads
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 236, 214));
    p.drawRect(QRectF(0, 95, 130, 80));
    p.drawRect(QRectF(150, 120, 200, 55));
    p.setBrush(QColor(200, 226, 244));
    p.drawEllipse(QRectF(170, 96, 70, 26));
    // The long road is drawn twice, 7 wide in white and later 3 wide in yellow. The crossing road
    // comes in between, so the yellow line stays unbroken at the junction.
    p.setPen(QPen(QColor(255, 255, 255), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 110), QPointF(350, 140));
    p.drawLine(QPointF(140, 80), QPointF(120, 175));
    p.setPen(QPen(QColor(250, 210, 120), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 110), QPointF(350, 140));
    // pins
    const QPointF pins[] = {QPointF(60, 120), QPointF(185, 140), QPointF(300, 150)};
    for (const QPointF& base : pins) {
        p.save();
        // Moves the origin so that the tip drawn at (12.5, 24) lands on the base point: for (60,
        // 120) the shift is (47.5, 96). save() and restore() keep the shifts from adding up.
        p.translate(base.x() - 12.5, base.y() - 24);
        QPainterPath pin;
        pin.moveTo(12.5, 24);
        pin.cubicTo(QPointF(7, 16), QPointF(4, 12.5), QPointF(4, 9));
        pin.arcTo(QRectF(4, 0.5, 17, 17), 180, -180);
        pin.cubicTo(QPointF(21, 12.5), QPointF(18, 16), QPointF(12.5, 24));
        p.setPen(QPen(QColor(150, 20, 20), 1));
        p.setBrush(QColor(220, 50, 50));
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12.5, 9), 3.5, 3.5);
        p.restore();
    }
    QFont title(QStringLiteral("Carlito"));
    title.setBold(true);
    title.setPixelSize(40);
    p.setFont(title);
    p.setPen(QColor(20, 80, 90));
    p.drawText(QRectF(16, 14, 320, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Placeharvest"));
    QFont sub(QStringLiteral("Carlito"));
    sub.setPixelSize(15);
    sub.setItalic(true);
    p.setFont(sub);
    p.setPen(QColor(50, 100, 110));
    p.drawText(QRectF(18, 60, 320, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Business listings from the map"));
}

// The half-unit inset keeps the 1-unit outline inside the 150 × 20 area, and the text box starts
// at 22 to clear the globe.
void drawWebButton(QPainter& p)
{
    QLinearGradient gradient(0, 0, 0, 20);
    gradient.setColorAt(0, QColor(70, 140, 220));
    gradient.setColorAt(1, QColor(30, 90, 170));
    p.setPen(QPen(QColor(20, 60, 120), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(0.5, 0.5, 149, 19), 4, 4);
    // small globe
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 10), 6, 6);
    p.drawEllipse(QPointF(12, 10), 2.5, 6);
    p.drawLine(QPointF(6, 10), QPointF(18, 10));
    QFont f(QStringLiteral("Carlito"));
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRectF(22, 0, 126, 20), Qt::AlignCenter, QStringLiteral("Website"));
}

} // namespace

// Unknown numbers yield a default QSize, which counts as empty, and both programImage() overloads
// test for that. An image of another shape needs its own case here, or it is scaled as if it were
// 40 × 40.
QSize programImageDesignSize(int number)
{
    switch (number) {
    case 14:
        return QSize(25, 25);
    case 15:
        return QSize(350, 175);
    case 16:
        return QSize(150, 20);
    default:
        return (number >= 1 && number <= ProgramImageCount) ? QSize(40, 40) : QSize();
    }
}

QPixmap programImage(int number)
{
    const QSize design = programImageDesignSize(number);
    if (design.isEmpty())
        return QPixmap();
    return programImage(number, QSize(sx(design.width()), sy(design.height())));
}

QPixmap programImage(int number, const QSize& pixelSize)
{
    const QSize design = programImageDesignSize(number);
    if (design.isEmpty() || pixelSize.isEmpty())
        return QPixmap();
    QPixmap pixmap(pixelSize);
    // A new pixmap holds undefined content; clearing it keeps the area outside the rounded shapes
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Each axis gets its own factor: image 1 at 80 × 60 is scaled by 2 and 1.5, so another aspect
    // ratio stretches the drawing.
    p.scale(double(pixelSize.width()) / design.width(), double(pixelSize.height()) / design.height());
    switch (number) {
    case 1: drawLoadProject(p); break;
    case 2: drawSaveProject(p); break;
    case 3: drawExportCsv(p); break;
    case 4: drawProxies(p); break;
    case 5: drawUpdate(p); break;
    case 6: drawAbout(p); break;
    case 7: drawExit(p); break;
    case 8: drawExportXls(p); break;
    case 9: drawConfiguration(p); break;
    case 10: drawStart(p); break;
    case 11: drawContinue(p); break;
    case 12: drawCancel(p); break;
    case 13: drawMail(p); break;
    case 14: drawLocalities(p); break;
    case 15: drawAboutPicture(p); break;
    case 16: drawWebButton(p); break;
    default: break;
    }
    // Painting ends explicitly because the painter object still exists when the return value is
    // formed.
    p.end();
    return pixmap;
}

} // namespace phv::ui
