#include "app/ConfigWindow.h"

#include "app/AreaField.h"
#include "app/ProxiesTab.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "core/BrowsersAtOnce.h"
#include "core/Wait.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "proxy/ProxyList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace phv::ui {

namespace {
const QColor kChoiceBackground(255, 255, 236);
// Object names of four tab pages, and at the same time the keys under which applyCaptions looks up
// the tab texts. A name changed here needs the same change in the language table.
const QString kTabBusqueda = QStringLiteral("Panel_Configuracion_PanelCfgTabBusqueda");
const QString kTabIdiomas = QStringLiteral("Panel_Configuracion_PanelCfgTabIdiomas");
const QString kTabCsv = QStringLiteral("Panel_Configuracion_PanelCfgTabExportCSV");
const QString kTabFiltros = QStringLiteral("Panel_Configuracion_PanelCfgTabFiltros");
} // namespace

// The window keeps references to the context, the locations and the filters, so all three must
// outlive it. Build has to run before applyCaptions, which walks the tabs and the registered
// controls.
ConfigWindow::ConfigWindow(AppContext& context, LocationChoices& locations, FilterLists& filters, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_context(context),
      m_locations(locations), m_filters(filters)
{
    setObjectName(QStringLiteral("Window_Configuracion"));
    build();
    applyCaptions();
}

QCheckBox* ConfigWindow::checkBox(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    auto* box = m_controls.create<QCheckBox>(parent, key, x, y, w, h);
    box->setFont(ui::font(QStringLiteral("Calibri"), 12, Bold));
    return box;
}

QGroupBox* ConfigWindow::frame(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    auto* group = m_controls.create<QGroupBox>(parent, key, x, y, w, h, CaptionedControls::Caption);
    group->setFont(ui::font(QStringLiteral("Courier New"), 10, Bold));
    // The box is a backdrop: the controls inside its outline are its siblings, not its children.
    // Sending it to the bottom of the stacking order keeps it from covering them or taking their
    // clicks, whichever was created first.
    group->lower();
    return group;
}

// Unlike the other helpers, this one does not register its control with m_controls. The texts of a
// combo box are entries filled in elsewhere, so applyCaptions leaves them alone.
QComboBox* ConfigWindow::choice(QWidget* parent, const QString& name, int x, int y, int w, int h)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setFont(ui::font(QStringLiteral("Calibri Light"), 10));
    place(combo, x, y, w, h);
    return combo;
}

QRadioButton* ConfigWindow::option(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    auto* radio = m_controls.create<QRadioButton>(parent, key, x, y, w, h);
    radio->setFont(ui::font(QStringLiteral("Calibri"), 12, Bold));
    return radio;
}

QPushButton* ConfigWindow::button(QWidget* parent, const QString& key, int x, int y, int w, int h)
{
    return m_controls.create<QPushButton>(parent, key, x, y, w, h);
}

void ConfigWindow::build()
{
    setColors(this, QColor(), QColor(165, 208, 209));
    setFixedSize(sx(638), sy(550));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Gadget_Configuracion_PanelCfg"));
    m_tabs->setFont(ui::font(QStringLiteral("Courier New"), 10, Bold));
    // Five captions in a 600-pixel panel: tight tabs in a smaller type so that all of them show whole.
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));
    m_tabs->tabBar()->setFont(ui::font(QStringLiteral("Courier New"), 9, Bold));
    m_tabs->setUsesScrollButtons(false);
    place(m_tabs, 20, 20, 600, 460);
    auto addTab = [this](const QString& key) {
        auto* page = new QWidget;
        page->setObjectName(key);
        page->setFont(ui::font(QStringLiteral("Calibri"), 10));
        m_tabs->addTab(page, QString());
        return page;
    };
    QWidget* search = addTab(kTabBusqueda);
    QWidget* languages = addTab(kTabIdiomas);
    QWidget* csv = addTab(kTabCsv);
    QWidget* filters = addTab(kTabFiltros);
    m_proxies = new ProxiesTab(m_context, proxy::defaultProxyListPath());
    m_tabs->addTab(m_proxies, QStringLiteral("Proxies"));

    // Locations
    m_loop = checkBox(search, QStringLiteral("Gadget_Configuracion_CheckBoxPaisesRecorrer"), 15, 17, 275, 27);
    frame(search, QStringLiteral("Gadget_Configuracion_FramePais"), 15, 52, 285, 82);
    m_country = choice(search, QStringLiteral("Gadget_Configuracion_ComboPais"), 25, 72, 265, 24);
    m_countryInKeyword =
        checkBox(search, QStringLiteral("Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword"), 30, 97, 255, 27);
    frame(search, QStringLiteral("Gadget_Configuracion_FrameComunidad"), 15, 137, 285, 57);
    m_community = choice(search, QStringLiteral("Gadget_Configuracion_ComboComunidad"), 25, 162, 265, 24);
    frame(search, QStringLiteral("Gadget_Configuracion_FrameProvincia"), 15, 197, 285, 52);
    m_province = choice(search, QStringLiteral("Gadget_Configuracion_ComboProvincia"), 25, 217, 265, 24);
    frame(search, QStringLiteral("Gadget_Configuracion_FrameLocalidad"), 15, 252, 285, 52);
    m_locality = choice(search, QStringLiteral("Gadget_Configuracion_ComboLocalidad"), 25, 272, 265, 24);
    m_localityWarning = new QLabel(search);
    m_localityWarning->setObjectName(QStringLiteral("Gadget_Configuracion_TextLocalidadWarning"));
    m_controls.add(m_localityWarning, CaptionedControls::Caption);
    m_localityWarning->setFont(ui::font(QStringLiteral("Calibri"), 10, Italic));
    m_localityWarning->setWordWrap(true);
    setColors(m_localityWarning, Qt::red, QColor(255, 255, 128));
    place(m_localityWarning, 5, 307, 305, 62);
    m_localityWarning->hide();

    m_populationFrame = frame(search, QStringLiteral("Gadget_Configuracion_FrameHabitantes"), 315, 52, 185, 322);
    m_population = new QSlider(Qt::Vertical, search);
    m_population->setObjectName(QStringLiteral("Gadget_Configuracion_TrackBarHabitantes"));
    m_population->setRange(0, 100);
    m_population->setInvertedAppearance(false);
    place(m_population, 325, 77, 35, 287);
    auto populationLabel = [this, search](const QString& key, int y) {
        return m_controls.create<QLabel>(search, key, 365, y, 130, 20, CaptionedControls::Caption);
    };
    m_populationMax = populationLabel(QStringLiteral("Gadget_Configuracion_TextHabitantesMax"), 77);
    m_populationValue = populationLabel(QStringLiteral("Gadget_Configuracion_TextHabitantesSeleccionados"), 212);
    setColors(m_populationValue, Qt::blue);
    m_populationMin = populationLabel(QStringLiteral("Gadget_Configuracion_TextHabitantesMin"), 342);

    frame(search, QStringLiteral("Gadget_Configuracion_FrameLimitarResultadosXLocalidad"), 15, 377, 485, 52);
    m_limit = new QSpinBox(search);
    m_limit->setObjectName(QStringLiteral("Gadget_Configuracion_SpinLimiteResultadosXLocalidad"));
    // Wider than the allowed 0..20000 so that a typed value out of range can be corrected
    // rather than silently refused.
    m_limit->setRange(-999999, 999999);
    setColors(m_limit, Qt::blue, QColor(255, 255, 221));
    place(m_limit, 25, 397, 65, 22);
    m_controls.add(m_limit, CaptionedControls::ToolTip);
    auto* limitText = new QLabel(search);
    limitText->setObjectName(QStringLiteral("Gadget_Configuracion_TextLimitarResultadosXUbicacion"));
    m_controls.add(limitText, CaptionedControls::Caption);
    limitText->setFont(ui::font(QStringLiteral("Calibri"), 10));
    place(limitText, 95, 397, 265, 17);

    // Browsers at once: a run from the window with more than one uses worker processes.
    auto* browsersText = new QLabel(search);
    browsersText->setObjectName(QStringLiteral("Gadget_Configuracion_TextNavegadores"));
    browsersText->setText(QStringLiteral("Browsers at once"));
    browsersText->setFont(ui::font(QStringLiteral("Calibri"), 9));
    place(browsersText, 507, 380, 90, 17);
    m_browsers = new QSpinBox(search);
    m_browsers->setObjectName(QStringLiteral("Gadget_Configuracion_SpinNavegadores"));
    m_browsers->setRange(1, kMostBrowsersAtOnce);
    setColors(m_browsers, Qt::blue, QColor(255, 255, 221));
    place(m_browsers, 515, 400, 60, 22);

    // Languages
    frame(languages, QStringLiteral("Gadget_Configuracion_FrameIdioma"), 15, 17, 340, 57);
    m_programLanguage = choice(languages, QStringLiteral("Gadget_Configuracion_ComboIdioma"), 30, 42, 220, 27);
    setColors(m_programLanguage, QColor(), kChoiceBackground);
    frame(languages, QStringLiteral("Gadget_Configuracion_FrameIdiomaMaps"), 20, 92, 335, 57);
    m_mapLanguage = choice(languages, QStringLiteral("Gadget_Configuracion_ComboIdiomaMaps"), 30, 117, 225, 27);
    setColors(m_mapLanguage, QColor(), kChoiceBackground);

    // CSV
    frame(csv, QStringLiteral("Gadget_Configuracion_FrameCSVHorarios"), 15, 17, 340, 82);
    auto* hoursGroup = new QWidget(csv);
    hoursGroup->setGeometry(0, 0, sx(360), sy(110));
    m_hoursInOne = option(hoursGroup, QStringLiteral("Gadget_Configuracion_OptionHorarioEn1Campo"), 30, 42, 315, 22);
    m_hoursByColumn =
        option(hoursGroup, QStringLiteral("Gadget_Configuracion_OptionHorarioPorColumnas"), 30, 67, 315, 22);
    frame(csv, QStringLiteral("Gadget_Configuracion_FrameCSVReviews"), 15, 122, 340, 82);
    auto* reviewsGroup = new QWidget(csv);
    reviewsGroup->setGeometry(0, sy(120), sx(360), sy(90));
    m_reviewPerRow =
        option(reviewsGroup, QStringLiteral("Gadget_Configuracion_OptionOpiniones1PorFila"), 30, 27, 315, 22);
    m_reviewsJoined =
        option(reviewsGroup, QStringLiteral("Gadget_Configuracion_OptionOpinionesUnidas"), 30, 52, 315, 22);
    // Our own choice, so not a captioned gadget: its text comes from the language table's own texts.
    m_plainExport = new QCheckBox(csv);
    m_plainExport->setObjectName(QStringLiteral("Gadget_Configuracion_CheckBoxExportarPlano"));
    place(m_plainExport, 15, 222, 340, 40);
    m_placeColumns = new QCheckBox(csv);
    m_placeColumns->setObjectName(QStringLiteral("Gadget_Configuracion_CheckBoxColumnasExtra"));
    place(m_placeColumns, 15, 262, 340, 30);

    // Filters
    m_filtersOn = checkBox(filters, QStringLiteral("Gadget_Configuracion_CheckBoxFiltrosActivar"), 10, 12, 275, 27);
    frame(filters, QStringLiteral("Gadget_Configuracion_FrameFiltroWeb"), 5, 45, 230, 370);
    m_webFilter = new QPlainTextEdit(filters);
    m_webFilter->setObjectName(QStringLiteral("Gadget_Configuracion_EditorFiltroWeb"));
    place(m_webFilter, 15, 67, 210, 305);
    auto* webDefault =
        button(filters, QStringLiteral("Gadget_Configuracion_ButtonFiltroWeb_Defecto"), 15, 377, 210, 30);
    frame(filters, QStringLiteral("Gadget_Configuracion_FrameFiltroMail"), 250, 45, 225, 370);
    m_mailFilter = new QPlainTextEdit(filters);
    m_mailFilter->setObjectName(QStringLiteral("Gadget_Configuracion_EditorFiltroMail"));
    place(m_mailFilter, 260, 65, 205, 305);
    auto* mailDefault =
        button(filters, QStringLiteral("Gadget_Configuracion_ButtonFiltroMail_Defecto"), 260, 377, 205, 30);
    auto* restore = button(filters, QStringLiteral("Gadget_Configuracion_ButtonFiltro_Restaurar"), 485, 327, 100, 40);
    auto* apply = button(filters, QStringLiteral("Gadget_Configuracion_ButtonFiltro_Aplicar"), 485, 372, 100, 40);
    for (QPlainTextEdit* editor : {m_webFilter, m_mailFilter})
        editor->setFont(ui::font(QStringLiteral("Courier New"), 9));

    // Below the tabs
    auto* loadDefaults = button(this, QStringLiteral("Gadget_Configuracion_Button_CargarDefault"), 15, 460, 185, 40);
    loadDefaults->hide();
    auto* close = button(this, QStringLiteral("Gadget_Configuracion_Button_Aceptar"), 505, 495, 115, 40);
    m_area = new AreaField(m_context, this);
    place(m_area, 20, 500, 475, 30);

    // Wiring: choices react to a change of selection, the rest to any event.
    connect(m_loop, &QCheckBox::clicked, this, [this] {
        m_context.config.loopUbicaciones = m_loop->isChecked() ? 1 : 0;
        showSettingsEverywhere();
    });
    connect(m_countryInKeyword, &QCheckBox::clicked, this, [this] {
        m_context.config.forzarPaisEnBusqueda = m_countryInKeyword->isChecked() ? 1 : 0;
        showSettingsEverywhere();
    });
    connect(m_country, qOverload<int>(&QComboBox::currentIndexChanged), this, &ConfigWindow::onCountryChosen);
    connect(m_community, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onLocationChosen(LocationLevel::Region, index); });
    connect(m_province, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onLocationChosen(LocationLevel::Province, index); });
    connect(m_locality, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onLocationChosen(LocationLevel::Locality, index); });
    connect(m_population, &QSlider::valueChanged, this, [this](int value) {
        m_context.config.habitantes = value;
        m_populationValue->setText(QString::number(value));
    });
    connect(m_programLanguage, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Takes effect at the next start.
        m_context.config.idiomaPrograma = m_programLanguage->itemText(index);
    });
    connect(m_mapLanguage, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_context.config.UrlUsadaID = index;
        showSettingsEverywhere();
    });
    connect(m_hoursInOne, &QRadioButton::clicked, this, [this] { m_context.config.CSVhorariosEn1Columna = 1; });
    connect(m_hoursByColumn, &QRadioButton::clicked, this, [this] { m_context.config.CSVhorariosEn1Columna = 0; });
    connect(m_reviewPerRow, &QRadioButton::clicked, this, [this] { m_context.config.CSVopinionesEn1Fila = 0; });
    connect(m_reviewsJoined, &QRadioButton::clicked, this, [this] { m_context.config.CSVopinionesEn1Fila = 1; });
    connect(m_browsers, qOverload<int>(&QSpinBox::valueChanged), this, [](int count) { setBrowsersAtOnce(count); });
    connect(m_limit, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        onLimitEdited();
        showSettingsEverywhere();
    });
    connect(m_plainExport, &QCheckBox::clicked, this,
            [this] { m_context.config.exportarPlano = m_plainExport->isChecked() ? 1 : 0; });
    connect(m_placeColumns, &QCheckBox::clicked, this,
            [this] { m_context.config.exportarColumnasExtra = m_placeColumns->isChecked() ? 1 : 0; });
    connect(m_filtersOn, &QCheckBox::clicked, this, [this] {
        m_context.config.FiltroWebEmails = m_filtersOn->isChecked() ? 1 : 0;
        showSettingsEverywhere();
    });
    // Each default button replaces only its own editor: typed edits in the other one stay.
    connect(webDefault, &QPushButton::clicked, this, [this] {
        m_filters.useDefault(filters::ListKind::Web);
        showFilterList(filters::ListKind::Web);
    });
    connect(mailDefault, &QPushButton::clicked, this, [this] {
        m_filters.useDefault(filters::ListKind::Mail);
        showFilterList(filters::ListKind::Mail);
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        m_filters.restore();
        showFilterLists();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        m_filters.apply(m_webFilter->toPlainText(), m_mailFilter->toPlainText());
        showFilterLists();
    });
    connect(close, &QPushButton::clicked, this, &ConfigWindow::closeRequested);
}

void ConfigWindow::showSettingsEverywhere()
{
    if (m_main)
        m_main->showSettings();
    else
        showConfigSettings();
}

void ConfigWindow::onCountryChosen(int index)
{
    if (index < 0)
        return;
    m_locations.chooseCountry(index, m_context.config, m_context.proyecto, *m_context.dialogs);
    showLocationChoices();
    showSettingsEverywhere();
}

void ConfigWindow::onLocationChosen(LocationLevel level, int index)
{
    if (index < 0)
        return;
    switch (level) {
    case LocationLevel::Region:
        m_locations.chooseRegion(index, m_context.config, m_context.proyecto);
        break;
    case LocationLevel::Province:
        m_locations.chooseProvince(index, m_context.config, m_context.proyecto);
        break;
    case LocationLevel::Locality:
        m_locations.chooseLocality(index, m_context.config, m_context.proyecto);
        break;
    }
    // A choice at one of these three levels also hides the population controls; a new country
    // leaves them as they are.
    setPopulationVisible(false);
    showLocationChoices();
    showSettingsEverywhere();
}

void ConfigWindow::showLocationChoices()
{
    auto showChoice = [](QComboBox* combo, const QStringList& items, int selected) {
        const QSignalBlocker blocker(combo);
        // The list is rebuilt just when it differs in count or in some text, so an unchanged box
        // is not emptied and refilled after each choice. The comparison stops at the first
        // difference.
        bool same = combo->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i)
            same = combo->itemText(i) == items.at(i);
        if (!same) {
            combo->clear();
            combo->addItems(items);
        }
        // An index past the end shows as no selection: with 4 items, 3 selects the last one and 4
        // gives -1. An empty list gives -1 for 0 as well.
        combo->setCurrentIndex(selected < items.size() ? selected : -1);
    };
    showChoice(m_country, m_locations.countries(), m_locations.countryIndex());
    showChoice(m_community, m_locations.items(LocationLevel::Region), m_locations.selected(LocationLevel::Region));
    showChoice(m_province, m_locations.items(LocationLevel::Province), m_locations.selected(LocationLevel::Province));
    showChoice(m_locality, m_locations.items(LocationLevel::Locality), m_locations.selected(LocationLevel::Locality));
}

void ConfigWindow::showFilterLists()
{
    showFilterList(filters::ListKind::Web);
    showFilterList(filters::ListKind::Mail);
}

void ConfigWindow::showFilterList(filters::ListKind kind)
{
    QString list = m_filters.list(kind);
    // The editor gets one entry per line: a text of two entries with a carriage return between
    // them becomes two lines. The replacement works on a local string, so the list in m_filters
    // keeps its separators.
    list.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    (kind == filters::ListKind::Web ? m_webFilter : m_mailFilter)->setPlainText(list);
}

void ConfigWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, so closing by the title bar ends in the same
    // signal as the close button. Whoever receives closeRequested has to put the window away.
    event->ignore();
    emit closeRequested();
}

void ConfigWindow::applyCaptions()
{
    const LanguageTable& language = m_context.language;
    setWindowTitle(language.caption(QStringLiteral("Window_Configuracion")));
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        if (m_tabs->widget(tab) != m_proxies)
            m_tabs->setTabText(tab, mnemonicSafe(language.caption(m_tabs->widget(tab)->objectName())));
    m_controls.apply(language);
    m_plainExport->setText(language.message(msg::PlainExportOption));
    m_placeColumns->setText(language.message(msg::PlaceColumnsExportOption));
    m_area->applyCaptions();
}

QString ConfigWindow::areaInput() const
{
    return m_area->text();
}

void ConfigWindow::fillProgramLanguageChoice()
{
    // These texts are also the values stored in the record and compared in showConfigSettings, so
    // translating them would lose the match with a stored setting. After the fill the first entry
    // is selected, until showConfigSettings selects the stored one.
    m_programLanguage->clear();
    m_programLanguage->addItems({QStringLiteral("English"), QStringLiteral("Spanish")});
}

void ConfigWindow::fillMapSiteLanguageChoice(const QStringList& entries)
{
    m_mapLanguages = entries;
    const QSignalBlocker blocker(m_mapLanguage);
    m_mapLanguage->clear();
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        m_mapLanguage->addItem(fields.value(0) + QLatin1Char('(') + fields.value(1) + QLatin1Char(')'));
    }
    m_mapLanguage->setCurrentIndex(
        m_context.config.UrlUsadaID < m_mapLanguage->count() ? static_cast<int>(m_context.config.UrlUsadaID) : -1);
    responsiveWait(10, m_context.environment.waitScale);
}

void ConfigWindow::fillCountryChoice()
{
    m_locations.refreshCountries(programFolder());
    showLocationChoices();
    responsiveWait(2, m_context.environment.waitScale);
}

void ConfigWindow::onLimitEdited()
{
    const int value = m_limit->value();
    // Values from 0 to 20000 stay; -5 becomes 0 and 25000 becomes 20000. The blocker keeps the
    // correction from sending valueChanged and running this handler a second time.
    if (value < 0 || value > 20000) {
        const QSignalBlocker blocker(m_limit);
        m_limit->setValue(value < 0 ? 0 : 20000);
    }
    // Read again from the box, since the variable still holds the number before the correction.
    m_context.config.LimiteFichasXLocalidad = m_limit->value();
}

void ConfigWindow::showConfigSettings()
{
    STRconfig& config = m_context.config;
    const QSignalBlocker b1(m_loop), b2(m_countryInKeyword), b3(m_limit), b4(m_mapLanguage), b5(m_programLanguage),
        b6(m_filtersOn);
    m_loop->setChecked(config.loopUbicaciones);
    m_countryInKeyword->setChecked(config.forzarPaisEnBusqueda);
    if (config.LimiteFichasXLocalidad < 0 || config.LimiteFichasXLocalidad > 20000)
        config.LimiteFichasXLocalidad = 0;
    m_limit->setValue(config.LimiteFichasXLocalidad);
    {
        const QSignalBlocker blocker(m_browsers);
        m_browsers->setValue(browsersAtOnce());
    }
    m_mapLanguage->setCurrentIndex(config.UrlUsadaID >= 0 && config.UrlUsadaID < m_mapLanguage->count()
                                       ? static_cast<int>(config.UrlUsadaID)
                                       : -1);
    int languageIndex = -1;
    for (int index = 0; index < m_programLanguage->count(); ++index) {
        if (m_programLanguage->itemText(index).toLower() == config.idiomaPrograma.toLower())
            languageIndex = index;
    }
    m_programLanguage->setCurrentIndex(languageIndex);
    m_limit->setEnabled(config.loopUbicaciones);
    m_localityWarning->setVisible(m_locations.selected(LocationLevel::Locality) == 1);
    if (config.CSVhorariosEn1Columna == 1)
        m_hoursInOne->setChecked(true);
    else
        m_hoursByColumn->setChecked(true);
    if (config.CSVopinionesEn1Fila == 1)
        m_reviewsJoined->setChecked(true);
    else
        m_reviewPerRow->setChecked(true);
    m_filtersOn->setChecked(config.FiltroWebEmails);
    m_plainExport->setChecked(config.exportarPlano);
    m_placeColumns->setChecked(config.exportarColumnasExtra);
    m_proxies->reload();
}

QString ConfigWindow::locationSummary() const
{
    const STRconfig& config = m_context.config;
    const LanguageTable& language = m_context.language;
    // With the loop off, the locations are left out and the text is built from the check box's
    // caption. That caption must already be set, which the constructor sees to.
    if (!config.loopUbicaciones)
        return m_loop->text().trimmed() + QStringLiteral(": ") + language.message(msg::NotUsed);
    QStringList items;
    // Goes from the smallest area to the largest. Locality entries 0 and 1 do not count as a
    // choice, while for province and region just 0 does not. With locality 4, province 0 and
    // region 2, the line names the locality, the region and the country.
    if (m_locations.selected(LocationLevel::Locality) > 1)
        items << m_locations.selectedText(LocationLevel::Locality);
    if (m_locations.selected(LocationLevel::Province) > 0)
        items << m_locations.selectedText(LocationLevel::Province);
    if (m_locations.selected(LocationLevel::Region) > 0)
        items << m_locations.selectedText(LocationLevel::Region);
    items << m_locations.countryText();
    QString summary = language.message(msg::In) + QLatin1Char(' ') + items.join(QStringLiteral(", "));
    // Takes the part before the first bar of the entry. An index outside the list gives an empty
    // string, so the summary line then ends after its colon.
    const QString mapLanguage =
        m_mapLanguages.value(static_cast<int>(config.UrlUsadaID)).section(QLatin1Char('|'), 0, 0);
    summary += QStringLiteral("\r\n") + language.message(msg::MapSiteLanguage) + QStringLiteral(": ") + mapLanguage;
    // A limit of 0 adds no line, so the summary then ends with the map language.
    if (config.LimiteFichasXLocalidad > 0)
        summary += QStringLiteral("\r\n\r\n") + language.message(msg::PlacesPerLocalityLimit) + QStringLiteral(": ") +
                   QString::number(config.LimiteFichasXLocalidad);
    return summary;
}

void ConfigWindow::takeLocationChoices()
{
    m_locations.takeInto(m_context.proyecto);
}

void ConfigWindow::setRunOptionsEnabled(bool enabled)
{
    m_mapLanguage->setEnabled(enabled);
    m_loop->setEnabled(enabled);
    m_area->setEnabled(enabled);
}

void ConfigWindow::setPopulationVisible(bool visible)
{
    // The frame is not the parent of the slider and the labels, so hiding it alone would leave
    // them on the page; each one has to be switched by itself.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_populationFrame, m_population, m_populationMax,
                                                           m_populationValue, m_populationMin})
        widget->setVisible(visible);
}

void ConfigWindow::selectFirstTab()
{
    m_tabs->setCurrentIndex(0);
}

} // namespace phv::ui
