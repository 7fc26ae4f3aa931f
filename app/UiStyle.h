#pragma once
// Geometry, fonts and colours of the windows. Positions and sizes are given at 96 dots per
// inch and scaled to the screen; the font families the windows name are mapped to the
// metric-compatible free fonts installed with the program.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace phv::ui {

// Display scale relative to 96 dots per inch (1.0 when no screen is known).
double scaleX();
double scaleY();
int sx(int value);
int sy(int value);
QRect scaled(int x, int y, int width, int height);

// Places `widget` at x, y with width × height, all scaled.
void place(QWidget* widget, int x, int y, int width, int height);

// "Calibri" -> "Carlito", "Cambria" -> "Caladea", "Courier New" -> "Liberation Mono";
// other names unchanged.
QString mapFamily(const QString& family);

enum FontStyle { Plain = 0, Bold = 1, Italic = 2, Underline = 4, Light = 8 };
QFont font(const QString& family, int pointSize, int style = Plain);

// Background (auto-filled) and text colours through the palette. An invalid colour leaves
// that role as it is.
void setColors(QWidget* widget, const QColor& text, const QColor& background = QColor());

// A caption for a button, box or tab, where "&" would otherwise mark a shortcut key.
QString mnemonicSafe(QString text);

// Registers the substitutions so that the original family names also work in style sheets.
void installFontSubstitutions();

} // namespace phv::ui
