#include "app/ProjectsWindow.h"

#include "app/UiStyle.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "refresh/StateSwap.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace phv::ui {

ProjectsWindow::ProjectsWindow(AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_context(context)
{
    setObjectName(QStringLiteral("Window_Proyectos"));
    setFixedSize(sx(581), sy(450));

    auto* projectsFrame = new QGroupBox(this);
    projectsFrame->setObjectName(QStringLiteral("Gadget_Proyectos_FrameProyectos"));
    projectsFrame->setFont(ui::font(QStringLiteral("Calibri"), 12, Bold));
    place(projectsFrame, 10, 10, 265, 410);
    m_saved = new QRadioButton(this);
    m_saved->setObjectName(QStringLiteral("Gadget_Proyectos_OptionProyectosGrabados"));
    place(m_saved, 20, 35, 245, 18);
    m_temporary = new QRadioButton(this);
    m_temporary->setObjectName(QStringLiteral("Gadget_Proyectos_OptionProyectosTemporales"));
    place(m_temporary, 20, 55, 245, 18);
    for (QRadioButton* radio : {m_saved, m_temporary})
        radio->setFont(ui::font(QStringLiteral("Courier New"), 8, Bold));
    m_projects = new QListWidget(this);
    m_projects->setObjectName(QStringLiteral("Gadget_Proyectos_ListProyectos"));
    m_projects->setFont(ui::font(QStringLiteral("Calibri"), 12));
    setColors(m_projects, QColor(), QColor(255, 255, 196));
    place(m_projects, 20, 75, 245, 335);

    auto* filesFrame = new QGroupBox(this);
    filesFrame->setObjectName(QStringLiteral("Gadget_Proyectos_FrameArchivos"));
    place(filesFrame, 290, 10, 280, 285);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("Gadget_Proyectos_ListArchivos"));
    setColors(m_files, QColor(255, 255, 202), QColor(3, 0, 0));
    place(m_files, 300, 40, 260, 230);

    auto* open = new QPushButton(this);
    open->setObjectName(QStringLiteral("Gadget_Proyectos_ButtonAbrir"));
    open->setFont(ui::font(QStringLiteral("Courier New"), 11, Bold));
    place(open, 295, 300, 275, 35);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("Gadget_Proyectos_ButtonCancelar"));
    place(cancel, 455, 375, 115, 40);
    auto* refresh = new QPushButton(this);
    refresh->setObjectName(QStringLiteral("Gadget_Proyectos_ButtonRefrescar"));
    place(refresh, 295, 340, 135, 30);
    m_kept = new QComboBox(this);
    m_kept->setObjectName(QStringLiteral("Gadget_Proyectos_ComboEstados"));
    place(m_kept, 435, 340, 135, 30);
    m_skipUnchanged = new QCheckBox(this);
    m_skipUnchanged->setObjectName(QStringLiteral("Gadget_Proyectos_CheckSinCambios"));
    place(m_skipUnchanged, 295, 420, 275, 22);
    auto* openKept = new QPushButton(this);
    openKept->setObjectName(QStringLiteral("Gadget_Proyectos_ButtonAbrirEstado"));
    place(openKept, 295, 380, 155, 35);
    projectsFrame->lower();
    filesFrame->lower();

    connect(m_saved, &QRadioButton::clicked, this, [this] { fillProjectLists(false); });
    connect(m_temporary, &QRadioButton::clicked, this, [this] { fillProjectLists(true); });
    connect(m_projects, &QListWidget::currentRowChanged, this, [this] { fillFileList(); });
    connect(open, &QPushButton::clicked, this, &ProjectsWindow::openSelected);
    connect(cancel, &QPushButton::clicked, this, &ProjectsWindow::closeRequested);
    connect(refresh, &QPushButton::clicked, this, &ProjectsWindow::refreshSelected);
    connect(openKept, &QPushButton::clicked, this, [this] { openKeptState(m_kept->currentText()); });
    applyCaptions();
}

void ProjectsWindow::applyCaptions()
{
    const LanguageTable& language = m_context.language;
    setWindowTitle(language.caption(QStringLiteral("Window_Proyectos")));
    for (QGroupBox* group : findChildren<QGroupBox*>())
        group->setTitle(mnemonicSafe(language.caption(group->objectName())));
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        button->setText(mnemonicSafe(language.caption(button->objectName())));
        button->setToolTip(language.caption(button->objectName() + QStringLiteral("_ToolTip")));
    }
    // Our own buttons take their texts from our own table.
    findChild<QPushButton*>(QStringLiteral("Gadget_Proyectos_ButtonRefrescar"))
        ->setText(language.message(msg::RefreshButton));
    findChild<QPushButton*>(QStringLiteral("Gadget_Proyectos_ButtonAbrirEstado"))
        ->setText(language.message(msg::OpenKeptState));
    m_skipUnchanged->setText(language.message(msg::SkipUnchangedCheck));
}

QStringList ProjectsWindow::projectNames(const QString& folder, bool descending)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [descending](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Both directions compare strictly, as std::sort requires for equal names. "alpha" and
        // "Beta" come out in that order, or swapped when descending; a case-sensitive sort would
        // put "Beta" first.
        return descending ? order > 0 : order < 0;
    });
    return names;
}

QStringList ProjectsWindow::fileNames(const QString& folder)
{
    // Hidden files are included, so names beginning with a dot show up on Unix-like systems.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool ProjectsWindow::temporarySelected() const
{
    return m_temporary->isChecked();
}

void ProjectsWindow::fillProjectLists(bool temporary)
{
    (temporary ? m_temporary : m_saved)->setChecked(true);
    // Clearing and selecting could each emit currentRowChanged and refill the files; with signals
    // blocked that happens once, in the explicit call at the end.
    const QSignalBlocker blocker(m_projects);
    m_projects->clear();
    m_files->clear();
    const QString folder = inProgramFolder(temporary ? QStringLiteral("TempPRJ/") : QStringLiteral("Projects/"));
    m_projects->addItems(projectNames(folder, temporary));
    if (m_projects->count() > 0)
        m_projects->setCurrentRow(0);
    fillFileList();
}

QString ProjectsWindow::selectedFolder() const
{
    QListWidgetItem* selected = m_projects->currentItem();
    if (!selected)
        return {};
    return inProgramFolder((temporarySelected() ? QStringLiteral("TempPRJ/") : QStringLiteral("Projects/")) +
                           selected->text() + QLatin1Char('/'));
}

void ProjectsWindow::fillFileList()
{
    m_files->clear();
    m_kept->clear();
    const QString folder = selectedFolder();
    if (folder.isEmpty())
        return;
    m_files->addItems(fileNames(folder));
    m_kept->addItems(keptStates());
}

QStringList ProjectsWindow::keptStates() const
{
    const QString folder = selectedFolder();
    QStringList states = folder.isEmpty() ? QStringList() : phv::refresh::historyStates(folder);
    std::reverse(states.begin(), states.end());
    return states;
}

bool ProjectsWindow::openSelected()
{
    const QString folder = selectedFolder();
    return !folder.isEmpty() && openDataFile(folder + QStringLiteral("$phv_scrap.tmp"));
}

bool ProjectsWindow::refreshSelected()
{
    const QString folder = selectedFolder();
    if (folder.isEmpty() || QFileInfo(folder + QStringLiteral("$phv_scrap.tmp")).size() <= 0 || !m_refresh)
        return false;
    m_refresh(folder, m_skipUnchanged->isChecked());
    return true;
}

bool ProjectsWindow::openKeptState(const QString& stamp)
{
    const QString folder = selectedFolder();
    if (folder.isEmpty() || !keptStates().contains(stamp))
        return false;
    return openDataFile(phv::refresh::historyFolder(folder) + stamp + QStringLiteral("/$phv_scrap.tmp"));
}

bool ProjectsWindow::openDataFile(const QString& dataFile)
{
    if (QFileInfo(dataFile).size() <= 0)
        return false;
    if (!m_open) {
        trace::line(QStringLiteral("ABRIR PROYECTO: no disponible en esta compilación (") + dataFile + QLatin1Char(')'));
        return false;
    }
    if (!m_open(dataFile))
        return false;
    emit closeRequested();
    return true;
}

void ProjectsWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open until the owner acts on closeRequested(), the same
    // signal that Cancel sends.
    event->ignore();
    emit closeRequested();
}

} // namespace phv::ui
