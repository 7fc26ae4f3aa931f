/*
 * Builds a frameless window of fixed size, fills it once in the constructor and shows it in one of
 * two ways. runModal blocks in its own event loop until the dialog ends, while showAsSplash
 * returns at once and leaves the closing to its caller. In both cases a left press that reaches
 * the dialog accepts and hides it.
 */
#include "app/AboutWindow.h"

#include "app/ProgramImages.h"
#include "app/UiStyle.h"
#include "app/UrlOpener.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

namespace phv::ui {

AboutWindow::AboutWindow(AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_context(context)
{
    setObjectName(QStringLiteral("Window_About"));
    setWindowTitle(context.language.caption(QStringLiteral("Window_About")));
    setFixedSize(sx(380), sy(260));
    setColors(this, QColor(), QColor(117, 185, 185));

    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Gadget_About_ContainerPanel"));
    setColors(panel, QColor(), Qt::white);
    place(panel, 10, 10, 360, 240);
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Gadget_About_ImageFondo"));
    picture->setPixmap(programImage(15));
    place(picture, 5, 5, 350, 175);

    // Child of the window, not of the panel, and created after it, so it is stacked above the
    // panel and the picture.
    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("Gadget_About_TextVersion"));
    version->setText(QString::fromLatin1(VersionText));
    version->setFont(ui::font(QStringLiteral("Calibri"), 9, Bold));
    setColors(version, QColor(20, 80, 90));
    place(version, 290, 100, 80, 18);
    auto* web = new QToolButton(this);
    web->setObjectName(QStringLiteral("Gadget_About_ButtonImagePaginaWeb"));
    const QPixmap webImage = programImage(16);
    web->setIcon(QIcon(webImage));
    web->setIconSize(webImage.size());
    web->setAutoRaise(true);
    web->setCursor(Qt::PointingHandCursor);
    web->setToolTip(context.language.caption(QStringLiteral("Gadget_About_ButtonImagePaginaWeb_ToolTip")));
    place(web, 200, 210, 150, 20);
    // The address is read from the context at the click, so the context must outlive this window.
    connect(web, &QToolButton::clicked, this, [this] { openUrl(m_context.urlOpener, m_context.endpoints.makerSite); });

    auto* aux = new QLabel(this);
    aux->setObjectName(QStringLiteral("Gadget_About_TextAux"));
    aux->setText(context.language.caption(QStringLiteral("Gadget_About_TextAux")));
    aux->hide();
}

void AboutWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses on the labels arrive here because QLabel passes them to its parent; the web button
    // keeps its own.
    if (event->button() == Qt::LeftButton)
        accept();
    QDialog::mousePressEvent(event);
}

void AboutWindow::runModal()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setModal(true);
    exec();
}

void AboutWindow::showAsSplash()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    // A 380 by 260 window on a free area of 1920 by 1080 goes to 959 - 189 = 770 and 539 - 129 =
    // 410.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Lets the splash paint now, as the main loop is not running yet during start-up.
    QCoreApplication::processEvents();
    raise();
}

} // namespace phv::ui
