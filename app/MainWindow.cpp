/*
 * Builds the main window on a fixed layout and links its controls to the settings, the run and the
 * results list. Clicks either leave as a commandRequested signal or go straight into
 * m_context.config, after which the columns and controls are refreshed from it. The run reports
 * back through setters; those for status, progress and coverage switch to the GUI thread
 * themselves. Resizing is computed from geometry recorded once after building. The configuration
 * window is linked later and may be absent, so its uses are guarded.
 */
#include "app/MainWindow.h"

#include "app/AreaField.h"
#include "app/ConfigWindow.h"
#include "app/CoverageMapWindow.h"
#include "app/ProgramImages.h"
#include "app/ResultsColumns.h"
#include "app/ResultsModel.h"
#include "app/ResultsSortModel.h"
#include "app/ScreenFit.h"
#include "app/UiStyle.h"
#include "app/UrlOpener.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "project/files/DuplicateKeys.h"
#include "refresh/ChangesFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

#include <chrono>
#include <thread>

namespace phv::ui {

namespace {
const QColor kWindowBackground(213, 234, 234);
const QColor kEditorBackground(255, 255, 221);
const QColor kSummaryBackground(185, 219, 219);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);

// Labels cover what lies below them, as the frame captions do in this layout.
void opaque(QWidget* widget, const QColor& background = kWindowBackground)
{
    setColors(widget, QColor(), background);
}
} // namespace

// The order matters: captions need the controls that build() creates, and the anchors must be
// recorded once everything has its final layout position.
MainWindow::MainWindow(AppContext& context, LocationChoices& locations, FilterLists& filters, QWidget* parent)
    : QWidget(parent), m_context(context), m_locations(locations), m_filters(filters)
{
    setObjectName(QStringLiteral("Window_Principal"));
    build();
    applyCaptions();
    recordAnchors();
}

// Links both windows, so a setting changed in either can be shown in both. Until this is called
// the area input is empty and location choices are not taken.
void MainWindow::setConfigWindow(ConfigWindow* window)
{
    m_config = window;
    if (m_config)
        m_config->setMainWindow(this);
}

MainWindow::~MainWindow()
{
    // The ticker writes into a child label, so it stops before the children are destroyed.
    m_ticker.stop();
}

QToolButton* MainWindow::imageButton(QWidget* parent, const QString& name, int image, int x, int y, int size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    const QPixmap pixmap = programImage(image);
    button->setIcon(QIcon(pixmap));
    // The icon keeps its picture's own size; the size argument sets only the button's square.
    button->setIconSize(pixmap.size());
    place(button, x, y, size, size);
    // The button has no text of its own, so its caption is shown as the tooltip.
    m_controls.add(button, CaptionedControls::ToolTip);
    return button;
}

QCheckBox* MainWindow::checkBox(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    return m_controls.create<QCheckBox>(parent, key, x, y, w, h);
}

QLabel* MainWindow::label(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    return m_controls.create<QLabel>(parent, key, x, y, w, h, CaptionedControls::Caption);
}

QFrame* MainWindow::panelFrame(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    // These frames only group controls: their captions are hidden behind the labels placed
    // over them, so they are drawn as plain boxes and keep the caption as accessible name.
    auto* frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    place(frame, x, y, w, h);
    // Kept so that applyCaptions() can renew the accessible names when the language changes.
    m_framed.append(frame);
    return frame;
}

// Positions are in units of a 1024 by 700 layout and relative to the parent container. Siblings
// made later lie above earlier ones, so the order of creation also decides what covers what.
// Signals are connected at the end, so setting up the controls triggers no handler.
void MainWindow::build()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    opaque(this);
    resize(sx(1024), sy(700));

    // Toolbar
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("Gadget_Principal_ContainerToolbar"));
    place(m_toolbar, 0, 10, 820, 40);
    auto* load = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImageProyectoCargar"), 1, 5, 0, 40);
    auto* save = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImageProyectoGrabar"), 2, 55, 0, 40);
    auto* csv = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImageExportarCSV"), 3, 105, 0, 40);
    auto* xls = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImageExportarXLS"), 8, 150, 0, 40);
    // The open formats sit in a menu beside the CSV and XLS buttons; their names need no translation.
    auto* json = new QToolButton(m_toolbar);
    json->setObjectName(QStringLiteral("Gadget_Principal_ButtonExportarJSON"));
    json->setAutoRaise(true);
    json->setText(QStringLiteral("{ }"));
    json->setToolTip(QStringLiteral("JSON Lines / GeoJSON"));
    // A click opens the menu at once; the button has no action of its own.
    json->setPopupMode(QToolButton::InstantPopup);
    place(json, 192, 5, 30, 30);
    auto* jsonMenu = new QMenu(json);
    jsonMenu->setObjectName(QStringLiteral("Gadget_Principal_MenuExportarJSON"));
    QAction* jsonLines = jsonMenu->addAction(QStringLiteral("JSON Lines (.jsonl)"));
    jsonLines->setObjectName(QStringLiteral("Gadget_Principal_MenuItemExportarJSONL"));
    QAction* geoJson = jsonMenu->addAction(QStringLiteral("GeoJSON (.geojson)"));
    geoJson->setObjectName(QStringLiteral("Gadget_Principal_MenuItemExportarGeoJSON"));
    json->setMenu(jsonMenu);
    auto* config = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImageConfig"), 9, 225, 0, 40);
    m_start = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImage_Iniciar"), 10, 565, 0, 40);
    m_continue = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImage_Continuar"), 11, 610, 0, 40);
    m_cancel = imageButton(m_toolbar, QStringLiteral("Gadget_Principal_ButtonImage_Cancelar"), 12, 655, 0, 40);

    m_news = label(m_toolbar, QStringLiteral("Gadget_Principal_HyperLinkNoticias"), 280, 10, 240, 20);
    m_news->setFont(ui::font(QStringLiteral("Calibri"), 10, Underline));
    m_news->setCursor(Qt::PointingHandCursor);
    setColors(m_news, kBlue);
    // A label has no clicked signal, so eventFilter() watches for the mouse release on it.
    m_news->installEventFilter(this);
    m_newsClose = new QPushButton(m_toolbar);
    m_newsClose->setObjectName(QStringLiteral("Gadget_Principal_ButtonNoticiasCerrar"));
    m_controls.add(m_newsClose, CaptionedControls::Caption);
    m_newsClose->setFont(ui::font(QStringLiteral("Calibri"), 11, Bold));
    place(m_newsClose, 525, 10, 20, 20);

    m_rightToolbar = new QWidget(this);
    m_rightToolbar->setObjectName(QStringLiteral("Gadget_Principal_ContainerToolbarDerecha"));
    place(m_rightToolbar, 830, 10, 185, 40);
    m_about = imageButton(m_rightToolbar, QStringLiteral("Gadget_Principal_ButtonImageAbout"), 6, 95, 0, 40);
    m_coverageButton = new QPushButton(m_rightToolbar);
    m_coverageButton->setObjectName(QStringLiteral("Gadget_Principal_ButtonMapaCobertura"));
    m_coverageButton->setFont(ui::font(QStringLiteral("Calibri"), 9));
    place(m_coverageButton, 0, 5, 90, 30);
    m_exit = imageButton(m_rightToolbar, QStringLiteral("Gadget_Principal_ButtonImageSalir"), 7, 145, 0, 40);

    // Options area
    m_optionsArea = new QWidget(this);
    m_optionsArea->setObjectName(QStringLiteral("Gadget_Principal_ContainerOpciones"));
    place(m_optionsArea, 5, 55, 555, 350);
    auto* frameA = panelFrame(m_optionsArea, QStringLiteral("Gadget_Principal_FrameConfiguracionA"), 0, 5, 260, 340);
    auto* frameB = panelFrame(m_optionsArea, QStringLiteral("Gadget_Principal_FrameConfiguracionB"), 265, 5, 285, 340);

    auto* keywordLabel = label(m_optionsArea, QStringLiteral("Gadget_Principal_Text167"), 5, 10, 250, 20);
    keywordLabel->setFont(ui::font(QStringLiteral("Courier New"), 12, Bold));
    opaque(keywordLabel);
    m_keywords = new QPlainTextEdit(m_optionsArea);
    m_keywords->setObjectName(QStringLiteral("Gadget_Principal_EditorKeywords"));
    m_keywords->setFont(ui::font(QStringLiteral("Courier New"), 9));
    setColors(m_keywords, kBlue, kEditorBackground);
    place(m_keywords, 5, 30, 250, 310);
    // One keyword a line: Tab moves on to the next control instead of typing a tab.
    m_keywords->setTabChangesFocus(true);

    auto* optionsLabel = label(m_optionsArea, QStringLiteral("Gadget_Principal_Text167_44"), 275, 10, 270, 20);
    optionsLabel->setFont(ui::font(QStringLiteral("Courier New"), 12, Bold));
    opaque(optionsLabel);

    m_reviews = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxOpiniones"), 280, 35, 130, 15);
    m_mainReviews =
        checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxOpinionesSoloPrincipales"), 285, 55, 115, 15);
    m_mainReviews->setFont(ui::font(QStringLiteral("Calibri"), 9));
    setColors(m_mainReviews, Qt::black, kWindowBackground);
    m_withComment = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxOpinionesSoloConComentario"), 285,
                             75, 130, 15);
    m_withComment->setFont(ui::font(QStringLiteral("Calibri"), 9));
    setColors(m_withComment, Qt::black, kWindowBackground);
    auto* limitLabel = label(m_optionsArea, QStringLiteral("Gadget_Principal_TextLimiteOpiniones"), 275, 95, 70, 15);
    limitLabel->setFont(ui::font(QStringLiteral("Calibri"), 10));
    limitLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_reviewLimit = new QSpinBox(m_optionsArea);
    m_reviewLimit->setObjectName(QStringLiteral("Gadget_Principal_SpinOpinionesLimitadas"));
    // showMainSettings() clamps the stored limit to this same range.
    m_reviewLimit->setRange(0, 999);
    setColors(m_reviewLimit, kBlue, kEditorBackground);
    place(m_reviewLimit, 355, 95, 55, 20);
    m_controls.add(m_reviewLimit, CaptionedControls::ToolTip);
    m_emails = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxEmail"), 280, 120, 130, 15);
    m_hours = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxHorario"), 420, 35, 125, 15);
    m_description = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxDescripcion"), 420, 55, 125, 15);
    m_plusCode = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxCodigoPlus"), 420, 75, 125, 15);
    m_embed = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxiFrame"), 420, 95, 120, 15);
    m_shareLink = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxUrlFicha"), 420, 115, 125, 15);
    m_claimed = checkBox(m_optionsArea, QStringLiteral("Gadget_Principal_CheckBoxClaimed"), 420, 140, 125, 15);

    m_duplicate = label(m_optionsArea, QStringLiteral("Gadget_Principal_TextDuplicada"), 270, 145, 60, 15);
    m_duplicate->setFont(ui::font(QStringLiteral("Calibri"), 9, Italic));
    setColors(m_duplicate, QColor(128, 0, 128));
    m_duplicate->hide();

    m_summary = label(m_optionsArea, QStringLiteral("Gadget_Principal_TextInfo"), 270, 165, 250, 100);
    m_summary->setFont(ui::font(QStringLiteral("Calibri Light"), 10, Italic));
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColors(m_summary, QColor(), kSummaryBackground);
    m_currentLocality = label(m_optionsArea, QStringLiteral("Gadget_Principal_TextLocalidadActual"), 270, 270, 275, 35);
    m_currentLocality->setFont(ui::font(QStringLiteral("Calibri Light"), 10, Italic));
    m_currentLocality->setWordWrap(true);
    m_currentLocality->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setColors(m_currentLocality, kGreen, kSummaryBackground);
    auto* localities =
        imageButton(m_optionsArea, QStringLiteral("Gadget_Principal_ButtonImageConfigLocalidades"), 14, 520, 165, 25);

    auto* totalFrame =
        panelFrame(m_optionsArea, QStringLiteral("Gadget_Principal_FrameTotalFichasExtraidas"), 270, 310, 275, 30);
    auto* totalTitle =
        label(m_optionsArea, QStringLiteral("Gadget_Principal_TextTotalFichasExtraidasTitulo"), 275, 315, 170, 20);
    totalTitle->setFont(ui::font(QStringLiteral("Calibri"), 12, Bold));
    setColors(totalTitle, QColor(128, 0, 255));
    m_total = label(m_optionsArea, QStringLiteral("Gadget_Principal_TextTotalFichasExtraidas"), 450, 315, 90, 20);
    m_total->setFont(ui::font(QStringLiteral("Calibri"), 12, Bold));
    setColors(m_total, kGreen);
    // The frames are siblings of the controls they surround, not their parents, so they are
    // lowered to keep them from covering those controls.
    frameA->lower();
    frameB->lower();
    totalFrame->lower();

    // Browser area: the browser host fills this container.
    m_browserArea = new QWidget(this);
    m_browserArea->setObjectName(QStringLiteral("Gadget_Principal_ContainerWebGadget"));
    setColors(m_browserArea, QColor(), Qt::white);
    place(m_browserArea, 565, 60, 450, 340);

    m_initialising = label(this, QStringLiteral("Gadget_Principal_TextInicializar"), 5, 150, 435, 35);
    m_initialising->setFont(ui::font(QStringLiteral("Courier New"), 18, Bold));
    setColors(m_initialising, kBlue);

    // Results list
    m_model = new ResultsModel(this);
    m_results = new QTableView(this);
    m_results->setObjectName(QStringLiteral("Gadget_Principal_ListIconPrincipal_0"));
    m_sorted = new ResultsSortModel(this);
    // Data passes from ResultsModel through the sort model to the table. The sort model reorders
    // and filters only what is seen, so row numbers used by the run stay those of ResultsModel.
    m_sorted->setSourceModel(m_model);
    m_results->setModel(m_sorted);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setWordWrap(false);
    m_results->setShowGrid(true);
    // The table's own sorting stays off because onHeaderClicked() sorts; with both on, one click
    // would sort twice.
    m_results->setSortingEnabled(false);
    m_results->verticalHeader()->hide();
    m_results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have one fixed height, the font's plus 4 pixels, so they need not be measured as lines
    // arrive.
    m_results->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_results->font()).height() + 4);
    m_results->horizontalHeader()->setSectionsClickable(true);
    m_results->horizontalHeader()->setSortIndicatorShown(false);
    m_results->horizontalHeader()->setHighlightSections(false);
    // Without this the style's minimum would widen columns that are meant to be narrower.
    m_results->horizontalHeader()->setMinimumSectionSize(0);
    place(m_results, 5, 410, 1010, 260);
    m_changesOnly = new QCheckBox(this);
    m_changesOnly->setObjectName(QStringLiteral("Gadget_Principal_CheckSoloCambios"));
    place(m_changesOnly, 815, 392, 200, 16);
    m_changesOnly->hide();

    // Status panel
    m_statusPanel = new QWidget(this);
    m_statusPanel->setObjectName(QStringLiteral("Gadget_Principal_ContainerStatus"));
    setColors(m_statusPanel, QColor(), QColor(245, 250, 250));
    place(m_statusPanel, 5, 675, 1009, 18);
    const QFont statusFont = ui::font(QStringLiteral("Cambria"), 10, Italic);
    m_status1 = label(m_statusPanel, QStringLiteral("Gadget_Principal_TextStatus1"), 0, 0, 490, 15);
    m_status2 = label(m_statusPanel, QStringLiteral("Gadget_Principal_TextStatus2"), 495, 0, 275, 15);
    m_threads = new QLineEdit(m_statusPanel);
    m_threads->setObjectName(QStringLiteral("Gadget_Principal_StringStatusThreads"));
    m_controls.add(m_threads);
    place(m_threads, 770, 0, 100, 15);
    m_clock = new QLineEdit(m_statusPanel);
    m_clock->setObjectName(QStringLiteral("Gadget_Principal_StringStatusHora"));
    m_controls.add(m_clock, CaptionedControls::Caption);
    place(m_clock, 870, 0, 135, 15);
    // These two fields serve as labels: they cannot be edited and Tab skips them.
    for (QLineEdit* field : {m_threads, m_clock}) {
        field->setReadOnly(true);
        field->setFrame(false);
        field->setFocusPolicy(Qt::NoFocus);
        field->setTextMargins(0, 0, 0, 0);
        setColors(field, QColor(), QColor(245, 250, 250));
    }
    for (QWidget* field : std::initializer_list<QWidget*>{m_status1, m_status2, m_threads, m_clock})
        field->setFont(statusFont);
    // The run's progress, at the right end of the first status line; shown once a run counts.
    m_progress = new QProgressBar(m_statusPanel);
    m_progress->setObjectName(QStringLiteral("Gadget_Principal_ProgressRun"));
    // Narrows the line made 490 wide above, so that the bar from 285 to 285 + 205 = 490 fills the
    // freed end.
    place(m_status1, 0, 0, 280, 15);
    place(m_progress, 285, 1, 205, 14);
    m_progress->setFont(statusFont);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->hide();

    // Keys of the usual desktop programs, named in the tooltips as they are shown (eventFilter);
    // the tooltips themselves stay the language's texts.
    load->setShortcut(QKeySequence::Open);
    save->setShortcut(QKeySequence::Save);
    m_start->setShortcut(Qt::Key_F5);
    m_continue->setShortcut(Qt::Key_F6);
    // A button's shortcut works only while the button is enabled, so Escape does nothing when
    // there is nothing to cancel.
    m_cancel->setShortcut(Qt::Key_Escape);
    m_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_about->setShortcut(QKeySequence::HelpContents);
    // The filter adds the key to the tooltip of these buttons.
    for (QToolButton* button : {load, save, m_start, m_continue, m_cancel, m_exit, m_about})
        button->installEventFilter(this);

    // Wiring
    connect(load, &QToolButton::clicked, this, [this] { dispatch(Command::LoadProject); });
    connect(save, &QToolButton::clicked, this, [this] { dispatch(Command::SaveProject); });
    connect(csv, &QToolButton::clicked, this, [this] { dispatch(Command::ExportCsv); });
    connect(xls, &QToolButton::clicked, this, [this] { dispatch(Command::ExportXls); });
    connect(jsonLines, &QAction::triggered, this, [this] { dispatch(Command::ExportJsonLines); });
    connect(geoJson, &QAction::triggered, this, [this] { dispatch(Command::ExportGeoJson); });
    connect(config, &QToolButton::clicked, this, [this] { dispatch(Command::Configuration); });
    connect(localities, &QToolButton::clicked, this, [this] { dispatch(Command::Localities); });
    connect(m_start, &QToolButton::clicked, this, [this] { dispatch(Command::Start); });
    connect(m_continue, &QToolButton::clicked, this, [this] { dispatch(Command::Continue); });
    connect(m_about, &QToolButton::clicked, this, [this] { dispatch(Command::About); });
    connect(m_exit, &QToolButton::clicked, this, [this] { dispatch(Command::Exit); });
    // Cancel is not sent as a command: onCancel() asks the run to stop directly.
    connect(m_cancel, &QToolButton::clicked, this, &MainWindow::onCancel);
    connect(m_newsClose, &QPushButton::clicked, this, &MainWindow::closeNews);
    connect(m_coverageButton, &QPushButton::clicked, this, [this] { showCoverageMap(); });
    connect(m_keywords, &QPlainTextEdit::textChanged, this, &MainWindow::onKeywordsChanged);
    // The option boxes use clicked, which fires for the user but not for setChecked(). Showing
    // stored settings therefore neither runs these handlers nor raises their warning.
    connect(m_reviews, &QCheckBox::clicked, this, &MainWindow::onReviewsToggled);
    connect(m_mainReviews, &QCheckBox::clicked, this, &MainWindow::onMainReviewsToggled);
    connect(m_withComment, &QCheckBox::clicked, this,
            [this] { m_context.config.opinionesSoloConComentario = m_withComment->isChecked() ? 1 : 0; });
    // valueChanged also fires when code sets the value, which is why showMainSettings() blocks the
    // box's signals.
    connect(m_reviewLimit, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { m_context.config.opinionesLimite = value; });
    // The last argument tells whether all settings are shown again after the change; it is false
    // for e-mail and claimed, true for the others.
    connect(m_emails, &QCheckBox::clicked, this, [this] { onOptionToggled(m_emails, &STRconfig::email, false); });
    connect(m_claimed, &QCheckBox::clicked, this, [this] { onOptionToggled(m_claimed, &STRconfig::claimed, false); });
    connect(m_hours, &QCheckBox::clicked, this, [this] { onOptionToggled(m_hours, &STRconfig::horario, true); });
    connect(m_description, &QCheckBox::clicked, this,
            [this] { onOptionToggled(m_description, &STRconfig::descripcion, true); });
    connect(m_plusCode, &QCheckBox::clicked, this,
            [this] { onOptionToggled(m_plusCode, &STRconfig::codigoPlus, true); });
    connect(m_embed, &QCheckBox::clicked, this, [this] { onOptionToggled(m_embed, &STRconfig::iframe, true); });
    connect(m_shareLink, &QCheckBox::clicked, this,
            [this] { onOptionToggled(m_shareLink, &STRconfig::urlFicha, true); });
    connect(m_results->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::onHeaderClicked);
    // This one needs toggled, because showChangesFilter() unchecks the box by code and the filter
    // must go with it.
    connect(m_changesOnly, &QCheckBox::toggled, this, &MainWindow::filterNewOrChanged);
}

void MainWindow::showChangesFilter(bool visible)
{
    m_changesOnly->setText(m_context.language.message(msg::OnlyNewOrChanged));
    // Unchecking emits toggled and so lifts the filter. Hiding a checked box without this would
    // leave rows filtered out with no control to bring them back.
    if (!visible)
        m_changesOnly->setChecked(false);
    m_changesOnly->setVisible(visible);
}

// Reads the project's change report afresh each time the box is checked. Unchecking skips the
// reading and shows all rows; an unreadable report does the same and leaves a line in the trace.
void MainWindow::filterNewOrChanged(bool on)
{
    std::vector<phv::refresh::PlaceChange> report;
    QString error;
    const QString path = m_context.proyecto.rutaPROYECTO + phv::refresh::changesFileName();
    if (!on || !phv::refresh::readReport(path, &report, &error)) {
        if (on)
            trace::line(QStringLiteral("FILTRO CAMBIOS: ") + path + QStringLiteral(": ") + error, 1);
        // No value means no filter, as opposed to a set of keys to keep.
        m_sorted->showOnlyKeys(std::nullopt);
        return;
    }
    QSet<int32_t> keys;
    for (const phv::refresh::PlaceChange& change : report)
        if (change.status == phv::refresh::Status::New || change.status == phv::refresh::Status::Changed)
            keys.insert(DuplicateKeys::keyFor(change.name, change.address));
    // Rows are matched by the key made from name and address, the one DuplicateKeys uses, and not
    // by their position in the report. Removed or unchanged entries add no key.
    m_sorted->showOnlyKeys(keys);
}

// Can be called again after a language change. The coverage window is made on first use, so it is
// updated only if it exists, and the changes box takes its text in showChangesFilter().
void MainWindow::applyCaptions()
{
    const LanguageTable& language = m_context.language;
    setWindowTitle(language.caption(QStringLiteral("Window_Principal")));
    m_controls.apply(language);
    for (QFrame* frame : std::as_const(m_framed))
        frame->setAccessibleName(language.caption(frame->objectName()));
    m_model->setTitles(resultColumnTitles(language));
    m_coverageButton->setText(language.message(msg::CoverageMapTitle));
    if (m_coverage)
        m_coverage->applyCaptions();
}

QString MainWindow::areaInput() const
{
    return m_config ? m_config->areaInput() : QString();
}

void MainWindow::projectOpened()
{
    if (m_config)
        m_config->areaField()->showProjectArea(m_context.proyecto.rutaPROYECTO);
    // A hidden coverage window is left alone, since showCoverageMap() loads the current project
    // whenever it is opened.
    if (m_coverage && m_coverage->isVisible())
        m_coverage->showProject(m_context.proyecto.rutaPROYECTO, recordLines());
}

// Makes the window on the first call and reuses it later; as a child it is deleted with the main
// window. The project is loaded at each call, so the map catches up with what was stored before it
// was opened.
CoverageMapWindow* MainWindow::showCoverageMap()
{
    if (!m_coverage)
        m_coverage = new CoverageMapWindow(m_context, this);
    m_coverage->showProject(m_context.proyecto.rutaPROYECTO, recordLines());
    m_coverage->show();
    m_coverage->raise();
    return m_coverage;
}

void MainWindow::viewSearched(const QString&, const QString&, int, int, bool, bool)
{
    // The view's details are not needed, because the coverage file is read again. The window
    // pointer and project path are looked up inside the posted step, hence on the GUI thread.
    onGuiThread([this] {
        if (m_coverage)
            m_coverage->reloadCoverage(m_context.proyecto.rutaPROYECTO);
    });
}

void MainWindow::rowWritten(const PlaceRecord& record)
{
    // The record is captured by copy: when posted from a worker, the step may run after the
    // caller's record has changed or gone.
    onGuiThread([this, record] {
        if (m_coverage)
            m_coverage->addPlace(record);
    });
}

// Must run once, at the layout's original size, because applyAnchors() measures each later size
// against these values.
void MainWindow::recordAnchors()
{
    m_recordedSize = size();
    // The four flags mean, in order: grow in width, grow in height, move with the right edge, move
    // with the bottom edge. Each geometry is relative to the widget's own parent.
    auto add = [this](QWidget* w, bool growW, bool growH, bool right, bool bottom) {
        m_anchors.append({w, w->geometry(), growW, growH, right, bottom});
    };
    add(m_results, true, true, false, false);
    add(m_statusPanel, true, false, false, true);
    add(m_status1, true, false, false, false);
    add(m_status2, false, false, true, false);
    add(m_progress, false, false, true, false);
    add(m_threads, false, false, true, false);
    add(m_clock, false, false, true, false);
    // The right toolbar widens with the window while its About and Exit buttons move right inside
    // it.
    add(m_rightToolbar, true, false, false, false);
    add(m_about, false, false, true, false);
    add(m_exit, false, false, true, false);
    // The browser area is recorded apart because it can only give up width, not grow.
    m_browserRecorded = m_browserArea->geometry();
}

// Starts from the recorded geometry and not the current one, so repeated resizing adds up no
// error. At scale 1, a window widened from 1024 to 1124 takes the results from 1010 to 1110 and
// moves the second status line from 495 to 595.
void MainWindow::applyAnchors()
{
    // Resize events can arrive before anything is recorded; there is nothing to measure against
    // then.
    if (m_recordedSize.isEmpty())
        return;
    const int dw = width() - m_recordedSize.width();
    const int dh = height() - m_recordedSize.height();
    for (const Anchor& anchor : std::as_const(m_anchors)) {
        if (!anchor.widget)
            continue;
        QRect r = anchor.recorded;
        // A control inside a panel that itself grows keeps its distance to the panel's
        // right edge, which moves by the same amount as the window's.
        if (anchor.growWidth)
            r.setWidth(qMax(0, r.width() + dw));
        if (anchor.growHeight)
            r.setHeight(qMax(0, r.height() + dh));
        if (anchor.followRight)
            r.moveLeft(r.left() + dw);
        if (anchor.followBottom)
            r.moveTop(r.top() + dh);
        anchor.widget->setGeometry(r);
    }
    // In a window narrower than the layout the right toolbar moves left, as far as the Cancel
    // button, rather than push About and Exit out of the window.
    if (m_about->x() < 0) {
        // The room ends 5 layout units right of Cancel. At scale 1 and a width of 904, About
        // stands at 95 - 120 = -25; Cancel ends at 695, so the room is 830 - 700 = 130 and the
        // shift 25.
        const int room = m_rightToolbar->x() - (m_toolbar->x() + m_cancel->geometry().right() + 1 + sx(5));
        const int shift = std::min(-m_about->x(), std::max(0, room));
        QRect bar = m_rightToolbar->geometry();
        // setLeft() keeps the right edge, so the bar widens by the shift. In the example it goes
        // from 65 to 90 wide, and About at 0 and Exit at 50 both fit.
        bar.setLeft(bar.left() - shift);
        m_rightToolbar->setGeometry(bar);
        m_about->move(m_about->x() + shift, m_about->y());
        m_exit->move(m_exit->x() + shift, m_exit->y());
    }
    // In a window narrower than the layout the browser area gives up width rather than leave it.
    QRect browser = m_browserRecorded;
    // At scale 1 the area's last pixel is 1014, leaving a margin of 1024 - 1 - 1014 = 9. A window
    // 900 wide then ends it at 890, while a wider window keeps 1014.
    const int margin = m_recordedSize.width() - 1 - browser.right();
    browser.setRight(std::min(browser.right(), width() - 1 - margin));
    m_browserArea->setGeometry(browser);
}

// The anchors come first, because the column widths are computed from the table's new width.
void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyAnchors();
    setColumnWidths();
    // Later, so that a resize asked for by code (the browser widens the window) ends on the screen.
    QMetaObject::invokeMethod(this, &MainWindow::keepOnScreen, Qt::QueuedConnection);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Queued so that it runs after the show event has been handled, when the frame can be
    // measured.
    QMetaObject::invokeMethod(this, &MainWindow::keepOnScreen, Qt::QueuedConnection);
}

void MainWindow::keepOnScreen()
{
    // A maximised, full-screen or minimised window has its place set by the desktop, and moving it
    // would disturb that state.
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    // The frame's borders and title bar are the difference between the two rectangles. They are
    // passed along so that the title bar, too, ends within the usable screen.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QRect fitted = fitIntoArea(inner, frame, shownOn->availableGeometry());
    // Setting the geometry can cause a resize event, which queues this method again; doing so only
    // on a difference lets that come to rest.
    if (fitted != inner)
        setGeometry(fitted);
}

// Restores the place and the maximised state only; the keywords in the memory are left to the
// caller.
void MainWindow::restoreDesk(const DeskMemory& memory)
{
    if (memory.geometry) {
        const QScreen* shownOn = screen();
        // No frame margins are given here; keepOnScreen() measures the real frame once the window
        // is shown and corrects the place.
        setGeometry(shownOn ? fitIntoArea(*memory.geometry, QMargins(), shownOn->availableGeometry())
                            : *memory.geometry);
    }
    // The state is set after the geometry, so that leaving the maximised state returns to the
    // remembered rectangle.
    if (memory.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

DeskMemory MainWindow::desk() const
{
    DeskMemory memory;
    // For a maximised or full-screen window the size it would return to is stored, not the size of
    // the screen.
    memory.geometry = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
    memory.maximised = windowState() & Qt::WindowMaximized;
    // The keywords are set even when the box is empty, so an emptied box is remembered as empty.
    memory.keywords = m_keywords->toPlainText();
    return memory;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The main loop decides what a close request means; the window itself stays.
    event->ignore();
    emit closeRequested();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // True when the window comes back from minimised, or from maximised to normal, but not
        // when it is being minimised. The call is queued because bringToFront() processes events,
        // which should not happen inside this handler.
        if ((change->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
            !(windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(this, &MainWindow::bringToFront, Qt::QueuedConnection);
    }
}

void MainWindow::setColumnWidths()
{
    const double factor = scaleX();
    // The table's pixels are turned into layout units before the widths are shared out: 1515
    // pixels at factor 1.5 are 1010 units. sx() turns each result back into pixels.
    const int listWidth = static_cast<int>(m_results->width() / (factor > 0 ? factor : 1.0));
    const QVector<int> widths = resultColumnWidths(m_context.config, listWidth);
    QHeaderView* header = m_results->horizontalHeader();
    for (int column = 0; column < widths.size(); ++column) {
        // A width of 0 marks a column whose data is switched off in the settings or not shown; it
        // is hidden, and unhidden as soon as it gets a width again.
        if (widths[column] == 0) {
            m_results->setColumnHidden(column, true);
        } else {
            m_results->setColumnHidden(column, false);
            header->resizeSection(column, sx(widths[column]));
        }
    }
}

// Shows the moment of the call; the clock advances only when this is called again.
void MainWindow::showClock()
{
    m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

void MainWindow::setInitialisingVisible(bool visible)
{
    m_initialising->setVisible(visible);
    // The label shares its place with the options area, so it must be on top to be seen.
    m_initialising->raise();
}

void MainWindow::startNews()
{
    STRconfig& config = m_context.config;
    // Without a text the flag is cleared too, which makes closeNews() and clicks on the label do
    // nothing.
    if (config.MarqueeTxt.isEmpty()) {
        config.marqueeNoticias = 0;
        m_news->hide();
        m_newsClose->hide();
        return;
    }
    config.marqueeNoticias = 1;
    // The ticker's callback could arrive after the label is gone; the guarded pointer turns that
    // into no action.
    QPointer<QLabel> news(m_news);
    m_ticker.start(
        this,
        [news](const QString& frame) {
            if (news)
                news->setText(frame);
        },
        config.MarqueeTxt, 150);
    m_newsRunning = true;
    QPalette palette = m_news->palette();
    // The label takes over the toolbar's background, so the moving text seems to stand directly on
    // it.
    palette.setColor(QPalette::Window, m_toolbar->palette().color(QPalette::Window));
    palette.setColor(QPalette::WindowText, kBlue);
    m_news->setPalette(palette);
    m_news->show();
    m_newsClose->show();
}

// Returns at once when no news is on, so a second call has no effect. Closing also deletes the
// news file in the program folder rather than just hiding the text.
void MainWindow::closeNews()
{
    if (!m_context.config.marqueeNoticias)
        return;
    m_context.config.marqueeNoticias = 0;
    m_news->hide();
    m_newsClose->hide();
    QFile::remove(inProgramFolder(QStringLiteral("phvnoticia.txt")));
    m_ticker.stop();
    m_newsRunning = false;
}

bool MainWindow::newsRunning() const
{
    // The flag records that the news was started here and not closed; the ticker's state is asked
    // as well because it may have ended by itself.
    return m_newsRunning && m_ticker.state() == 1;
}

// Handles a click on the news label and the tooltips of buttons with a shortcut; other events go
// on to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_news && event->type() == QEvent::MouseButtonRelease && m_context.config.marqueeNoticias) {
        openUrl(m_context.urlOpener, m_context.config.MarqueeUrl);
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* button = qobject_cast<QToolButton*>(watched);
        // The key is added only when the tip is shown, so a tip "Start" with F5 appears as "Start
        // (F5)" while the stored text stays free of it. Returning true keeps Qt from showing the
        // plain tip as well.
        if (button && !button->shortcut().isEmpty() && !button->toolTip().isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               button->toolTip() + QStringLiteral(" (") +
                                   button->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'),
                               button);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::bringToFront()
{
    raise();
    activateWindow();
    // Pending events, such as the resize that follows a change of state, are handled first so that
    // the anchors use the final size.
    QCoreApplication::processEvents();
    applyAnchors();
}

void MainWindow::dispatch(Command command)
{
    emit commandRequested(command);
}

// Runs for typing and also for setKeywordText(). Blank text disables Start at once; other text
// enables it only if it was disabled and no run is active, so editing keywords during a run cannot
// start a second one.
void MainWindow::onKeywordsChanged()
{
    if (m_keywords->toPlainText().trimmed().isEmpty()) {
        m_start->setEnabled(false);
        responsiveWait(1, m_context.environment.waitScale);
    } else if (!m_start->isEnabled() && !m_context.flags.runActive) {
        responsiveWait(10, m_context.environment.waitScale);
        m_start->setEnabled(true);
        responsiveWait(400, m_context.environment.waitScale);
    }
}

// The setting is written first because setColumnWidths() reads it. The limit box is usable only
// with reviews on and not restricted to the main ones.
void MainWindow::onReviewsToggled()
{
    STRconfig& config = m_context.config;
    config.opiniones = m_reviews->isChecked() ? 1 : 0;
    m_mainReviews->setEnabled(config.opiniones);
    m_withComment->setEnabled(config.opiniones);
    m_reviewLimit->setEnabled(config.opiniones && !m_mainReviews->isChecked());
    setColumnWidths();
    responsiveWait(5, m_context.environment.waitScale);
}

void MainWindow::onMainReviewsToggled()
{
    STRconfig& config = m_context.config;
    config.opinionesSoloPrincipales = m_mainReviews->isChecked() ? 1 : 0;
    // The warning appears when the restriction is lifted, not when it is set.
    if (!config.opinionesSoloPrincipales) {
        m_context.dialogs->inform(m_context.language.message(msg::Attention),
                                  m_context.language.message(msg::AllReviewsSlow), dialogs::Icon::Warning);
    }
    m_reviewLimit->setEnabled(!m_mainReviews->isChecked());
}

// One handler serves several options: the member pointer names the setting that the box controls.
// It must be written before setColumnWidths(), which reads the settings. With showAfter the full
// showSettings() follows, which also clears the current locality.
void MainWindow::onOptionToggled(QCheckBox* box, int8_t STRconfig::*field, bool showAfter)
{
    m_context.config.*field = box->isChecked() ? 1 : 0;
    setColumnWidths();
    responsiveWait(5, m_context.environment.waitScale);
    if (showAfter)
        showSettings();
}

void MainWindow::onCancel()
{
    // The three buttons are disabled before anything else, so a second call stops here and the
    // stop is requested once.
    if (!m_cancel->isEnabled())
        return;
    m_start->setEnabled(false);
    m_continue->setEnabled(false);
    m_cancel->setEnabled(false);
    m_status2->setText(m_context.language.message(msg::Cancelling));
    // setText() only schedules painting, and the pause below handles no events, so the text is
    // painted at once. The pause is 20 ms at a wait scale of 1.
    m_status2->repaint();
    // A short pause that deliberately handles no events.
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<long long>(20000 * m_context.environment.waitScale)));
    // This only asks for the stop. The buttons are not enabled again here but through
    // setStartEnabled() and its siblings.
    m_context.run.requestStop(phv::StopReason::UserCancel);
}

void MainWindow::onHeaderClicked(int section)
{
    // The record lines keep harvest order (the run rewrites them by index): only the view sorts.
    m_sorted->sortByHeader(section);
    QHeaderView* header = m_results->horizontalHeader();
    header->setSortIndicatorShown(true);
    // The arrow is set after sorting because the sort model decides the direction.
    header->setSortIndicator(section, m_sorted->sortOrder());
    // Sorting can carry the selected row out of sight, so the table scrolls to the first one
    // selected.
    const QModelIndexList selected = m_results->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        m_results->scrollTo(selected.first());
}

void MainWindow::showMainSettings()
{
    const STRconfig& config = m_context.config;
    // The blocker matters most for the limit box: a stored limit above 999 is shown as 999, and
    // without it that clamped value would be written back into the settings.
    const QSignalBlocker b1(m_reviews), b2(m_mainReviews), b3(m_withComment), b4(m_reviewLimit);
    m_reviews->setChecked(config.opiniones);
    m_mainReviews->setEnabled(config.opiniones);
    m_withComment->setEnabled(config.opiniones);
    m_mainReviews->setChecked(config.opinionesSoloPrincipales);
    m_withComment->setChecked(config.opinionesSoloConComentario);
    // The same rule as in the click handlers: reviews on, and not only the main ones.
    m_reviewLimit->setEnabled(config.opiniones && !config.opinionesSoloPrincipales);
    m_reviewLimit->setValue(qBound(0, static_cast<int>(config.opinionesLimite), 999));
    m_hours->setChecked(config.horario);
    m_description->setChecked(config.descripcion);
    m_plusCode->setChecked(config.codigoPlus);
    m_embed->setChecked(config.iframe);
    m_shareLink->setChecked(config.urlFicha);
    m_emails->setChecked(config.email);
    m_claimed->setChecked(config.claimed);
    m_total->setText(QString::number(m_context.proyecto.fichasGrabadas));
}

// MainWindowPort

void MainWindow::onGuiThread(std::function<void()> change)
{
    // The status texts may come from worker threads: those are posted, never waited for.
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

// The text is captured by copy because a worker's change runs later. Changes from one worker
// appear in the order posted, but a call made on the GUI thread takes effect at once and can
// overtake them.
void MainWindow::setStatusLine1(const QString& text)
{
    onGuiThread([this, text] { m_status1->setText(text); });
}

void MainWindow::setStatusLine2(const QString& text)
{
    onGuiThread([this, text] { m_status2->setText(text); });
}

void MainWindow::setThreadsText(const QString& text)
{
    onGuiThread([this, text] { m_threads->setText(text); });
}

void MainWindow::setTotalText(const QString& text)
{
    onGuiThread([this, text] { m_total->setText(text); });
}

void MainWindow::progressChanged(const RunProgress& progress)
{
    // The text is made on the calling thread; only the changes to the bar are posted.
    const QString text = progressText(m_context.language, progress);
    onGuiThread([this, progress, text] {
        // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 counts as 1.
        // The value is clamped as well: 7 done of 5 shows as 5.
        m_progress->setRange(0, std::max(1, progress.total));
        m_progress->setValue(std::clamp(progress.done, 0, std::max(1, progress.total)));
        // Literal text: a '%' in a translation is no placeholder of the bar's.
        m_progress->setFormat(QString(text).replace(QLatin1Char('%'), QStringLiteral("%%")));
        m_progress->setToolTip(text);
        // The first report makes the bar visible, and it stays so afterwards.
        m_progress->show();
    });
}

void MainWindow::setCurrentLocality(const QString& text)
{
    onGuiThread([this, text] { m_currentLocality->setText(text); });
}

void MainWindow::setDuplicateMarkVisible(bool visible)
{
    onGuiThread([this, visible] { m_duplicate->setVisible(visible); });
}

QString MainWindow::keywordText() const
{
    return m_keywords->toPlainText();
}

void MainWindow::setKeywordText(const QString& text)
{
    // Replacing the text fires textChanged, so onKeywordsChanged() also brings Start into line
    // with it.
    m_keywords->setPlainText(text);
}

// This and the next setters touch the buttons directly, without onGuiThread(), so they must be
// called on the GUI thread.
void MainWindow::setStartEnabled(bool enabled)
{
    m_start->setEnabled(enabled);
}

void MainWindow::setContinueEnabled(bool enabled)
{
    m_continue->setEnabled(enabled);
}

void MainWindow::setCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
}

void MainWindow::setRunOptionsEnabled(bool enabled)
{
    // Disabling the container locks everything in it, the keywords included. Controls that were
    // disabled on their own account, such as the review limit, stay so when it is enabled again.
    m_optionsArea->setEnabled(enabled);
    if (m_config)
        m_config->setRunOptionsEnabled(enabled);
}

// Copies just these three boxes. The other options reach the settings through their own handlers
// when clicked.
void MainWindow::takeOptionsIntoSettings()
{
    m_context.config.email = m_emails->isChecked() ? 1 : 0;
    m_context.config.claimed = m_claimed->isChecked() ? 1 : 0;
    m_context.config.descripcion = m_description->isChecked() ? 1 : 0;
}

// Brings both windows into line with the settings. The summary is taken after the configuration
// window has been updated, and the column widths come last because they depend on the same
// settings.
void MainWindow::showSettings()
{
    showMainSettings();
    m_context.config.modo = 2;
    if (m_config) {
        m_config->showConfigSettings();
        m_summary->setText(m_config->locationSummary());
    }
    m_currentLocality->clear();
    setColumnWidths();
}

void MainWindow::takeLocationChoices()
{
    if (m_config)
        m_config->takeLocationChoices();
}

LocationChoices& MainWindow::locationChoices()
{
    return m_locations;
}

FilterLists& MainWindow::filterLists()
{
    return m_filters;
}

RecordLines& MainWindow::recordLines()
{
    // This is the model's own store, not a copy. A change made through it becomes visible after
    // resultRowChanged() or setResultRowCount().
    return m_model->store();
}

int MainWindow::resultRowCount() const
{
    // Counts rows in the model, before the sort model, so the new-or-changed filter does not lower
    // the number.
    return m_model->shownRowCount();
}

void MainWindow::setResultRowCount(int rows)
{
    m_model->setShownRowCount(rows);
}

// The row is the line's index in the store, whatever order the table is sorted in.
void MainWindow::resultRowChanged(int row, bool grow)
{
    m_model->lineChanged(row, grow);
}

void MainWindow::setFirstColumnTitle(const QString& title)
{
    // applyCaptions() and rebuildResults() set all titles again, so this one must be set after
    // them to last.
    m_model->setTitle(0, title);
}

// Empties the store, renews the titles and recomputes the widths, so it also serves when the
// language or the chosen columns have changed.
void MainWindow::rebuildResults()
{
    m_model->clear();
    m_model->setTitles(resultColumnTitles(m_context.language));
    // An emptied, re-titled list starts in harvest order again.
    m_sorted->clearSort();
    m_results->horizontalHeader()->setSortIndicatorShown(false);
    setColumnWidths();
}

} // namespace phv::ui
