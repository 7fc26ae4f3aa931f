#include "app/UiStyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

namespace phv::ui {

namespace {
double factor(bool horizontal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0.0 ? dpi / 96.0 : 1.0;
}
} // namespace

double scaleX()
{
    return factor(true);
}

double scaleY()
{
    return factor(false);
}

int sx(int value)
{
    return static_cast<int>(std::lround(value * scaleX()));
}

int sy(int value)
{
    return static_cast<int>(std::lround(value * scaleY()));
}

QRect scaled(int x, int y, int width, int height)
{
    return QRect(sx(x), sy(y), sx(width), sy(height));
}

void place(QWidget* widget, int x, int y, int width, int height)
{
    widget->setGeometry(scaled(x, y, width, height));
}

QString mapFamily(const QString& family)
{
    const QString lower = family.toLower();
    if (lower.startsWith(QLatin1String("calibri")))
        return QStringLiteral("Carlito");
    if (lower == QLatin1String("cambria"))
        return QStringLiteral("Caladea");
    if (lower == QLatin1String("courier new"))
        return QStringLiteral("Liberation Mono");
    return family;
}

QFont font(const QString& family, int pointSize, int style)
{
    QFont result(mapFamily(family));
    result.setPointSize(pointSize);
    result.setBold(style & Bold);
    result.setItalic(style & Italic);
    result.setUnderline(style & Underline);
    if ((style & Light) || family.compare(QLatin1String("Calibri Light"), Qt::CaseInsensitive) == 0)
        result.setWeight(QFont::Light);
    return result;
}

void setColors(QWidget* widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget->palette();
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        // Input controls paint their field with Base; containers must not hand their
        // colour down to the fields inside them.
        if (qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)) {
            palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::Button, background);
        }
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QString mnemonicSafe(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Calibri Light"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Cambria"), QStringLiteral("Caladea"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

} // namespace phv::ui
