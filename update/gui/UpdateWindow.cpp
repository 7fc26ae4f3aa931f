/*
 * Builds every control of the update form once, at fixed positions, and switches between two
 * window heights: the small one cuts off the buttons and progress controls, the large one uncovers
 * them. A check goes through showChecking, showPublishedStamp, for a download showDownloadPass
 * with the counter and progress calls, and then finish. No event loop of its own runs here, so
 * some of the methods process events themselves to get painted. Leave only sets a flag that the
 * download pass has to ask for. showChecking disables the main window, so finish must follow on
 * every path.
 */
#include "update/gui/UpdateWindow.h"

#include "core/Wait.h"
#include "common/LanguageTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

namespace phv::update {

namespace {

// The geometry is relative to the control's parent: a label at (8, 14) in the frame at (5, 5)
// stands near (13, 19) in the window.
template <typename Control> Control* place(Control* control, const QString& key, const QRect& geometry)
{
    control->setObjectName(key);
    control->setGeometry(geometry);
    return control;
}

// A key without a caption gives an empty text; the Spanish fallback then keeps the control from
// being blank.
QString captionOr(const LanguageTable& language, const QString& key, const QString& fallback)
{
    const QString text = language.caption(key);
    return text.isEmpty() ? fallback : text;
}

} // namespace

UpdateWindow::UpdateWindow(const LanguageTable& language, QWidget* mainWindow, double waitScale)
    // Not a child of the main window: disabling the main window would disable this one too.
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow), m_waitScale(waitScale)
{
    setObjectName(QStringLiteral("Window_Update"));
    setWindowTitle(captionOr(language, QStringLiteral("Window_Update"), QStringLiteral("Actualización OnLine")));
    setWindowModality(Qt::NonModal);
    setFixedSize(Width, CheckingHeight);

    auto text = [&](const QString& key, const QString& fallback) { return captionOr(language, key, fallback); };

    auto* localFrame = place(new QFrame(this), QStringLiteral("Gadget_Update_Frame3D69"), {5, 5, 295, 48});
    localFrame->setFrameShape(QFrame::StyledPanel);
    place(new QLabel(text(QStringLiteral("Gadget_Update_Text73"), QStringLiteral("Tu versión:")), localFrame),
          QStringLiteral("Gadget_Update_Text73"), {8, 14, 110, 20});
    m_localVersion = place(
        new QLabel(text(QStringLiteral("Gadget_Update_Text_VersionLocal"), QStringLiteral("VersionLocal")), localFrame),
        QStringLiteral("Gadget_Update_Text_VersionLocal"), {120, 14, 168, 20});

    auto* publishedFrame = place(new QFrame(this), QStringLiteral("Gadget_Update_Frame3D69_70"), {5, 57, 295, 48});
    publishedFrame->setFrameShape(QFrame::StyledPanel);
    place(new QLabel(text(QStringLiteral("Gadget_Update_Text74"), QStringLiteral("Última Versión:")), publishedFrame),
          QStringLiteral("Gadget_Update_Text74"), {8, 14, 110, 20});
    m_publishedVersion =
        place(new QLabel(text(QStringLiteral("Gadget_Update_Text_VersionInternet"), QStringLiteral("Descargando....")),
                         publishedFrame),
              QStringLiteral("Gadget_Update_Text_VersionInternet"), {120, 14, 168, 20});

    m_download = place(
        new QPushButton(
            text(QStringLiteral("Gadget_Update_Button_Descargar"), QStringLiteral("Descargar  Nueva Versión")), this),
        QStringLiteral("Gadget_Update_Button_Descargar"), {5, 115, 170, 32});
    m_leave =
        place(new QPushButton(text(QStringLiteral("Gadget_Update_Button_Cancelar"), QStringLiteral("Salir")), this),
              QStringLiteral("Gadget_Update_Button_Cancelar"), {180, 115, 120, 32});
    place(new QLabel(text(QStringLiteral("Gadget_Update_Text_Downloading"), QStringLiteral("Progreso de descarga")),
                     this),
          QStringLiteral("Gadget_Update_Text_Downloading"), {8, 160, 290, 20});
    place(new QLabel(text(QStringLiteral("Gadget_Update_Text_DownloadingB"), QStringLiteral("Archivo")), this),
          QStringLiteral("Gadget_Update_Text_DownloadingB"), {8, 185, 80, 20});
    m_fileCounter =
        place(new QLabel(text(QStringLiteral("Gadget_Update_Text_DownloadingCurrentFile"), QStringLiteral("(1 de 10)")),
                         this),
              QStringLiteral("Gadget_Update_Text_DownloadingCurrentFile"), {92, 185, 206, 20});
    m_progress = place(new QProgressBar(this), QStringLiteral("Update_ProgressBar"), {8, 212, 290, 24});
    m_checkAtStart = place(new QCheckBox(text(QStringLiteral("Gadget_Update_CheckBox_ComprobarActualizacion"),
                                              QStringLiteral("Buscar actualización al inicio del programa")),
                                         this),
                           QStringLiteral("Gadget_Update_CheckBox_ComprobarActualizacion"), {8, 250, 290, 24});

    // The download pass starts by itself; Leave gives it up before the next file.
    m_download->setEnabled(false);
    // The flag is set here and never cleared, so one window object serves one check.
    connect(m_leave, &QPushButton::clicked, this, [this] { m_leaveRequested = true; });
}

// The window is shown before its values are filled in; the pauses and the last processEvents give
// it time to be painted, since the caller goes straight on with blocking work.
void UpdateWindow::showChecking(const QString& localStamp)
{
    // The guarded pointer is null when no main window was given and becomes null when it is
    // deleted, so it is tested at each use.
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    setFixedSize(Width, CheckingHeight);
    show();
    responsiveWait(10, m_waitScale);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_localVersion->setText(localStamp);
    // The box lies at y = 250, below the small form, so the user sees it only after
    // showDownloadPass.
    m_checkAtStart->setChecked(false);
    responsiveWait(50, m_waitScale);
    raise();
    activateWindow();
    responsiveWait(50, m_waitScale);
    QCoreApplication::processEvents();
}

void UpdateWindow::showPublishedStamp(const QString& stamp)
{
    m_publishedVersion->setText(stamp);
    QCoreApplication::processEvents();
}

void UpdateWindow::showDownloadPass(const QString& fileCounter)
{
    m_fileCounter->setText(fileCounter);
    setFixedSize(Width, DownloadingHeight);
    QCoreApplication::processEvents();
}

void UpdateWindow::showFileCounter(const QString& fileCounter)
{
    // Events are not processed here: the new text appears when they next run.
    m_fileCounter->setText(fileCounter);
}

void UpdateWindow::setProgressMaximum(qint64 maximum)
{
    // A progress bar counts in int: very large files are shown in coarser steps.
    m_progressDivisor = 1;
    // For 5,000,000,000 bytes the divisor becomes 1024 and the bar's maximum 4,882,812, which fits
    // an int.
    while (maximum / m_progressDivisor > std::numeric_limits<int>::max())
        m_progressDivisor *= 1024;
    // At least 1, because a range of 0 to 0 turns the bar into a busy indicator; an unknown size
    // of 0 or -1 ends up here too.
    m_progress->setRange(0, static_cast<int>(qMax<qint64>(1, maximum / m_progressDivisor)));
}

void UpdateWindow::setProgressValue(qint64 value)
{
    // Uses the divisor of the last setProgressMaximum, so that call comes first for each file.
    // QProgressBar ignores a value above its maximum; the limit shows a full bar instead when more
    // bytes arrive than announced.
    m_progress->setValue(static_cast<int>(qMin<qint64>(value / m_progressDivisor, m_progress->maximum())));
}

bool UpdateWindow::checkAtStart() const
{
    return m_checkAtStart->isChecked();
}

bool UpdateWindow::leaveRequested() const
{
    return m_leaveRequested;
}

void UpdateWindow::finish()
{
    // Enabled before this window closes, so that the program has a window able to take the focus.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    // Only hides the window, since WA_DeleteOnClose is not set: the check box and the Leave flag
    // can still be read afterwards.
    close();
    if (m_mainWindow) {
        m_mainWindow->setEnabled(false);
        m_mainWindow->setEnabled(true);
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
}

} // namespace phv::update
