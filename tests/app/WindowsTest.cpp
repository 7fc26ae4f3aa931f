// The main, configuration, Projects and About windows built offscreen: controls found by
// their text keys, captions in both built-in languages, geometry, and the option handlers.

#include "AppTestSupport.h"

#include "app/AboutWindow.h"
#include "app/ConfigWindow.h"
#include "app/MainWindow.h"
#include "app/ProgramImages.h"
#include "app/ProjectsWindow.h"
#include "app/UiStyle.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/MapSiteLanguages.h"
#include "core/UserDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <thread>

using namespace phv;
using namespace phv::ui;

namespace {

// Reads the caption through whichever class the widget casts to. Check boxes and tool buttons are
// covered by QAbstractButton, and a group box gives its title. For other widgets the marker text
// makes a comparison fail visibly, where an empty string could pass for an empty caption.
QString textOf(QWidget* widget)
{
    if (auto* l = qobject_cast<QLabel*>(widget))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(widget))
        return e->text();
    return QStringLiteral("<no text>");
}

// Owns a context, the shared lists and the two windows for one test. The lists and the context are
// declared before the windows, so they are destroyed after them.
struct Windows
{
    explicit Windows(const QString& language)
    {
        // The context gets its language first, because the location texts are read from it on the
        // next line and the windows are built with it.
        test::prepareContext(context, language);
        locations.setTexts(LocationTexts::fromLanguage(context.language));
        main = std::make_unique<MainWindow>(context, locations, filters);
        config = std::make_unique<ConfigWindow>(context, locations, filters);
        // Connects the two windows, so that a call on the main window, such as showSettings or
        // setRunOptionsEnabled, can also reach the controls of the configuration window. The
        // pointer does not pass ownership.
        main->setConfigWindow(config.get());
    }

    AppContext context;
    LocationChoices locations;
    FilterLists filters;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<ConfigWindow> config;
};

// One expected text in both languages. The key is the object name that findChild looks for. The
// texts are UTF-8, as the Spanish ones have accents, and must be read with fromUtf8.
struct CaptionCase
{
    const char* key;
    const char* english;
    const char* spanish;
};

// These are compared after trimming the widget's text, so blanks around a caption do not matter.
// Texts that are the same in both languages are listed twice.
const CaptionCase kMainCaptions[] = {
    {"Gadget_Principal_CheckBoxOpiniones", "Get Reviews", "Opiniones"},
    {"Gadget_Principal_CheckBoxOpinionesSoloPrincipales", "Main Reviews Only", "Sólo Principales"},
    {"Gadget_Principal_CheckBoxEmail", "Get emails", "E-mails"},
    {"Gadget_Principal_CheckBoxClaimed", "Claim business", "Reclamar empresa"},
    {"Gadget_Principal_Text167", "Listing Words", "Listado Palabras"},
    {"Gadget_Principal_TextTotalFichasExtraidasTitulo", "Total cards extracted:", "Total fichas extraídas:"},
    {"Gadget_Principal_TextDuplicada", "Duplicated", "Duplicada"},
    {"Gadget_Principal_TextInicializar", "Initializing Environment...", "Inicializando Entorno..."},
    {"Gadget_Principal_StringStatusThreads", "Threads: 0", "Threads: 0"},
    {"Gadget_Principal_ButtonNoticiasCerrar", "X", "X"},
};

// Tool tips are compared exactly, without trimming.
const CaptionCase kMainTips[] = {
    {"Gadget_Principal_ButtonImageProyectoCargar", "Load Project", "Cargar Proyecto"},
    {"Gadget_Principal_ButtonImage_Iniciar", "Start Data Extraction", "Iniciar Extracción de Datos"},
    {"Gadget_Principal_ButtonImage_Cancelar", "Cancel Extraction", "Cancelar Extracción"},
    {"Gadget_Principal_ButtonImageSalir", "Terminate Program", "Finalizar Programa"},
    {"Gadget_Principal_SpinOpinionesLimitadas", "Limits the maximum number of reviews per listing (0 = unlimited)",
     "Limita el nº máximo de opiniones por ficha (0 = ilimitado)"},
    {"Gadget_Principal_CheckBoxOpinionesSoloPrincipales", "Uncheck to get all reviews (slower)",
     "Desmarcar para obtener todas las opiniones (más lento)"},
};

// Compared exactly, without trimming. The Frame entries are read as group box titles by textOf.
const CaptionCase kConfigCaptions[] = {
    {"Gadget_Configuracion_CheckBoxPaisesRecorrer", "Touring Locations", "Recorrer ubicaciones"},
    {"Gadget_Configuracion_FramePais", "Country", "País"},
    {"Gadget_Configuracion_FrameComunidad", "State", "Comunidad"},
    {"Gadget_Configuracion_FrameIdiomaMaps", "Language to use in Google Maps", "Idioma a usar en Google Maps"},
    {"Gadget_Configuracion_OptionOpinionesUnidas", "Reviews as a single block of text",
     "Opiniones como un sólo bloque de texto"},
    {"Gadget_Configuracion_ButtonFiltro_Aplicar", "Apply changes", "Aplicar cambios"},
    {"Gadget_Configuracion_Button_Aceptar", "Close", "Cerrar"},
};

} // namespace

TEST(MainWindowTest, ControlsCarryTheirKeysAndCaptionsInBothLanguages)
{
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        // A new pair of windows is built for each language, because the captions are set from the
        // language the context holds at that time.
        Windows windows(spanish ? QStringLiteral("Spanish") : QStringLiteral("English"));
        for (const CaptionCase& c : kMainCaptions) {
            QWidget* widget = windows.main->findChild<QWidget*>(QLatin1String(c.key));
            // A missing control ends the test here, as the next line would read through a null
            // pointer. The key in the message tells which one it was.
            ASSERT_NE(widget, nullptr) << c.key;
            EXPECT_EQ(textOf(widget).trimmed(), QString::fromUtf8(spanish ? c.spanish : c.english)) << c.key;
        }
        for (const CaptionCase& c : kMainTips) {
            QWidget* widget = windows.main->findChild<QWidget*>(QLatin1String(c.key));
            ASSERT_NE(widget, nullptr) << c.key;
            EXPECT_EQ(widget->toolTip(), QString::fromUtf8(spanish ? c.spanish : c.english)) << c.key;
        }
        for (const CaptionCase& c : kConfigCaptions) {
            QWidget* widget = windows.config->findChild<QWidget*>(QLatin1String(c.key));
            ASSERT_NE(widget, nullptr) << c.key;
            EXPECT_EQ(textOf(widget), QString::fromUtf8(spanish ? c.spanish : c.english)) << c.key;
        }
        auto* tabs = windows.config->findChild<QTabWidget*>(QStringLiteral("Gadget_Configuracion_PanelCfg"));
        ASSERT_NE(tabs, nullptr);
        // The count is fixed first because the tabs are then read by position, up to index 4.
        ASSERT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(4), QStringLiteral("Proxies"));
        EXPECT_EQ(tabs->tabText(0), spanish ? QStringLiteral("Uso de Ubicaciones") : QStringLiteral("Locations Configuration"));
        // Qt takes a single ampersand in a tab text as a shortcut mark, so a visible one is
        // written twice. The pair is folded back before the comparison.
        EXPECT_EQ(tabs->tabText(3).replace(QStringLiteral("&&"), QStringLiteral("&")), spanish ? QStringLiteral("Filtros Web y email") : QStringLiteral("Web & email Filters"));
        EXPECT_EQ(windows.config->windowTitle(), spanish ? QStringLiteral("Configuración") : QStringLiteral("Configuration"));
    }
}

// The expected places are written for 96 dots per inch and go through the same scaling functions
// as the windows, so the test does not depend on the resolution of the machine.
TEST(MainWindowTest, ControlsSitWhereTheLayoutPutsThem)
{
    Windows windows(QStringLiteral("English"));
    EXPECT_EQ(windows.main->size(), QSize(sx(1024), sy(700)));
    struct Place
    {
        const char* key;
        QRect rect; // relative to the parent panel, at 96 dots per inch
    };
    // The positions count from the parent, not from the window. The clock at 870, 0 therefore sits
    // inside the status strip, whose own top is at 675.
    const Place places[] = {
        {"Gadget_Principal_ContainerWebGadget", {565, 60, 450, 340}},
        {"Gadget_Principal_ListIconPrincipal_0", {5, 410, 1010, 260}},
        {"Gadget_Principal_ContainerStatus", {5, 675, 1009, 18}},
        {"Gadget_Principal_StringStatusHora", {870, 0, 135, 15}},
        {"Gadget_Principal_CheckBoxClaimed", {420, 140, 125, 15}},
        {"Gadget_Principal_SpinOpinionesLimitadas", {355, 95, 55, 20}},
        {"Gadget_Principal_ButtonImage_Continuar", {610, 0, 40, 40}},
        {"Gadget_Principal_ButtonImageConfigLocalidades", {520, 165, 25, 25}},
        {"Gadget_Principal_ButtonImageSalir", {145, 0, 40, 40}},
    };
    for (const Place& p : places) {
        QWidget* widget = windows.main->findChild<QWidget*>(QLatin1String(p.key));
        ASSERT_NE(widget, nullptr) << p.key;
        EXPECT_EQ(widget->geometry(), scaled(p.rect.x(), p.rect.y(), p.rect.width(), p.rect.height())) << p.key;
    }
    auto* clock = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_StringStatusHora"));
    EXPECT_EQ(clock->font().family(), QStringLiteral("Caladea"));
    EXPECT_TRUE(clock->font().italic());
    auto* keywordLabel = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_Text167"));
    EXPECT_EQ(keywordLabel->font().family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(keywordLabel->font().bold());
    // The two windows have different background colours, so each is checked against its own.
    EXPECT_EQ(windows.main->palette().color(QPalette::Window), QColor(213, 234, 234));
    EXPECT_EQ(windows.config->size(), QSize(sx(638), sy(550)));
    EXPECT_EQ(windows.config->palette().color(QPalette::Window), QColor(165, 208, 209));
}

TEST(MainWindowTest, ResizeKeepsTheAnchoredDistances)
{
    Windows windows(QStringLiteral("English"));
    // The window must be shown first, since Qt holds back the resize event of a hidden widget
    // until it appears, and the controls would not have moved yet.
    windows.main->show();
    QCoreApplication::processEvents();
    auto* list = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_ListIconPrincipal_0"));
    auto* status = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_ContainerStatus"));
    auto* exit = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_ButtonImageSalir"));
    auto* clock = windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_StringStatusHora"));
    // The places are taken after the first layout and serve as the base. The expected values add
    // plain pixels to them, just as the resize does, so no scaling is involved.
    const QRect listBefore = list->geometry();
    const QRect statusBefore = status->geometry();
    const QRect exitBefore = exit->geometry();
    const QRect clockBefore = clock->geometry();
    windows.main->resize(windows.main->width() + 200, windows.main->height() + 100);
    QCoreApplication::processEvents();
    // The result list takes up the growth in both directions while its top left corner stays.
    EXPECT_EQ(list->geometry(), listBefore.adjusted(0, 0, 200, 100));
    // The status strip moves down and gets wider but keeps its height.
    EXPECT_EQ(status->geometry(), QRect(statusBefore.x(), statusBefore.y() + 100, statusBefore.width() + 200,
                                        statusBefore.height()));
    EXPECT_EQ(exit->geometry(), exitBefore.translated(200, 0));
    // The clock does not move down, because its position is relative to the strip, which has
    // already moved.
    EXPECT_EQ(clock->geometry(), clockBefore.translated(200, 0));
}

TEST(MainWindowTest, OptionBoxesDriveTheSettings)
{
    Windows windows(QStringLiteral("English"));
    STRconfig& config = windows.context.config;
    config.opiniones = 0;
    config.opinionesSoloPrincipales = 1;
    windows.main->showSettings();
    auto* reviews = windows.main->findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckBoxOpiniones"));
    auto* mainOnly =
        windows.main->findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckBoxOpinionesSoloPrincipales"));
    auto* limit = windows.main->findChild<QSpinBox*>(QStringLiteral("Gadget_Principal_SpinOpinionesLimitadas"));
    EXPECT_FALSE(mainOnly->isEnabled());
    EXPECT_FALSE(limit->isEnabled());

    reviews->click();
    EXPECT_EQ(config.opiniones, 1);
    EXPECT_TRUE(mainOnly->isEnabled());
    EXPECT_FALSE(limit->isEnabled()); // only-main-reviews is on

    windows.context.dialogs->clearScriptedAnswers();
    mainOnly->click(); // switching it off warns (answered headless) and frees the limit
    EXPECT_EQ(config.opinionesSoloPrincipales, 0);
    EXPECT_TRUE(limit->isEnabled());
    limit->setValue(25);
    EXPECT_EQ(config.opinionesLimite, 25);

    auto* address = windows.main->findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckBoxHorario"));
    const int8_t before = config.horario;
    address->click();
    EXPECT_NE(config.horario, before);

    auto* emails = windows.main->findChild<QCheckBox*>(QStringLiteral("Gadget_Principal_CheckBoxEmail"));
    emails->setChecked(true);
    config.email = 0;
    windows.main->takeOptionsIntoSettings();
    EXPECT_EQ(config.email, 1);
}

// Text in the editor decides whether a run can start. Blanks, tabs and line breaks count as no
// text, one real word enables the button, and clearing the editor disables it again.
TEST(MainWindowTest, KeywordEditorOfBlanksKeepsStartDisabled)
{
    Windows windows(QStringLiteral("English"));
    auto* editor = windows.main->findChild<QPlainTextEdit*>(QStringLiteral("Gadget_Principal_EditorKeywords"));
    auto* start = windows.main->findChild<QToolButton*>(QStringLiteral("Gadget_Principal_ButtonImage_Iniciar"));
    ASSERT_NE(editor, nullptr);
    // Start is switched off first, so the check after the blanks shows that typing them does not
    // switch it on.
    windows.main->setStartEnabled(false);
    editor->setPlainText(QStringLiteral("   \n  \t "));
    EXPECT_FALSE(start->isEnabled());
    editor->setPlainText(QStringLiteral("bakery"));
    EXPECT_TRUE(start->isEnabled());
    editor->setPlainText(QString());
    EXPECT_FALSE(start->isEnabled());
}

TEST(MainWindowTest, NewsLineRunsAndItsCloseButtonDeletesTheNewsFile)
{
    test::TemporaryProgramFolder folder;
    Windows windows(QStringLiteral("English"));
    QFile news(folder.path() + QStringLiteral("phvnoticia.txt"));
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write("Hello|");
    news.close();
    QStringList opened;
    windows.context.urlOpener = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    windows.context.config.MarqueeTxt = QStringLiteral("Hello");
    windows.context.config.MarqueeUrl = QString();
    windows.main->show();
    windows.main->startNews();
    auto* line = windows.main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_HyperLinkNoticias"));
    EXPECT_TRUE(windows.main->newsRunning());
    EXPECT_EQ(windows.context.config.marqueeNoticias, 1);
    EXPECT_TRUE(line->isVisible());
    QTRY_VERIFY(line->text().contains(QStringLiteral("Hello")));
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()); // an empty address opens nothing, and nothing fails

    auto* close = windows.main->findChild<QAbstractButton*>(QStringLiteral("Gadget_Principal_ButtonNoticiasCerrar"));
    close->click();
    EXPECT_FALSE(windows.main->newsRunning());
    EXPECT_EQ(windows.context.config.marqueeNoticias, 0);
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("phvnoticia.txt")));
}

TEST(ConfigWindowTest, EachDefaultButtonReplacesOnlyItsOwnEditor)
{
    test::TemporaryProgramFolder folder;
    Windows windows(QStringLiteral("English"));
    windows.filters.loadIgnoreLists();
    windows.config->showFilterLists();
    auto* web = windows.config->findChild<QPlainTextEdit*>(QStringLiteral("Gadget_Configuracion_EditorFiltroWeb"));
    auto* mail = windows.config->findChild<QPlainTextEdit*>(QStringLiteral("Gadget_Configuracion_EditorFiltroMail"));
    ASSERT_TRUE(web && mail);
    // Each case names the editor its button resets and the one it must leave alone, so the same
    // steps run with the roles swapped.
    struct Case
    {
        const char* button;
        QPlainTextEdit* reset;
        QPlainTextEdit* kept;
        filters::ListKind kind;
    } cases[] = {{"Gadget_Configuracion_ButtonFiltroWeb_Defecto", web, mail, filters::ListKind::Web},
                 {"Gadget_Configuracion_ButtonFiltroMail_Defecto", mail, web, filters::ListKind::Mail}};
    for (const Case& c : cases) {
        // Both editors get typed text before each click. Otherwise the second case would start
        // from what the first one left behind.
        web->setPlainText(QStringLiteral("typed-web.example"));
        mail->setPlainText(QStringLiteral("@typed-mail.example"));
        const QString typed = c.kept->toPlainText();
        auto* button = windows.config->findChild<QAbstractButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        // The default list may hold carriage returns, while toPlainText separates lines with line
        // feeds, so they are converted before comparing.
        EXPECT_EQ(c.reset->toPlainText(), filters::defaultList(c.kind).replace(QLatin1Char('\r'), QLatin1Char('\n')))
            << c.button;
        EXPECT_EQ(c.kept->toPlainText(), typed) << c.button << ": unapplied edits of the other list stay";
    }
}

// The CSV tab's plain export choice: our own text in either language, shown from the
// settings and written back when ticked.
TEST(ConfigWindowTest, PlainExportChoiceInTheCsvTab)
{
    const struct
    {
        const char* language;
        const char* text;
    } cases[] = {{"English", "Plain text for spreadsheets (commas, numbers, no escapes)"},
                 {"Spanish", "Texto plano para hojas de cálculo (comas, números, sin escapes)"}};
    for (const auto& c : cases) {
        Windows windows(QLatin1String(c.language));
        windows.context.config.exportarPlano = 1;
        windows.main->showSettings();
        auto* plain =
            windows.config->findChild<QCheckBox*>(QStringLiteral("Gadget_Configuracion_CheckBoxExportarPlano"));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->text(), QString::fromUtf8(c.text)) << c.language;
        EXPECT_TRUE(plain->isChecked());
        plain->click();
        EXPECT_EQ(windows.context.config.exportarPlano, 0);
        plain->click();
        EXPECT_EQ(windows.context.config.exportarPlano, 1);
    }
}

// The CSV tab's choice of the place id and status columns, beside the plain one.
TEST(ConfigWindowTest, PlaceColumnsChoiceInTheCsvTab)
{
    Windows windows(QStringLiteral("English"));
    windows.main->showSettings();
    auto* columns = windows.config->findChild<QCheckBox*>(QStringLiteral("Gadget_Configuracion_CheckBoxColumnasExtra"));
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->text(), QStringLiteral("Place id and status columns after the 24"));
    EXPECT_FALSE(columns->isChecked());
    columns->click();
    EXPECT_EQ(windows.context.config.exportarColumnasExtra, 1);
    EXPECT_EQ(windows.context.config.exportarPlano, 0) << "a choice of its own";
    columns->click();
    EXPECT_EQ(windows.context.config.exportarColumnasExtra, 0);
}

// A number outside 0 to 20000 is pulled to the nearer limit while it is typed. The box and the
// setting are checked together, so that one cannot hold a value the other has refused.
TEST(ConfigWindowTest, LimitSpinIsKeptWithinRange)
{
    Windows windows(QStringLiteral("English"));
    windows.context.config.loopUbicaciones = 1;
    windows.main->showSettings();
    auto* spin =
        windows.config->findChild<QSpinBox*>(QStringLiteral("Gadget_Configuracion_SpinLimiteResultadosXLocalidad"));
    ASSERT_NE(spin, nullptr);
    struct Case
    {
        const char* typed;
        int expected;
    } cases[] = {{"25000", 20000}, {"-7", 0}, {"150", 150}};
    for (const Case& c : cases) {
        auto* edit = spin->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Selecting all makes the first key replace the old number instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(c.typed));
        EXPECT_EQ(spin->value(), c.expected) << c.typed;
        EXPECT_EQ(windows.context.config.LimiteFichasXLocalidad, c.expected) << c.typed;
    }
}

TEST(ConfigWindowTest, LanguageChoicesAndSummary)
{
    Windows windows(QStringLiteral("English"));
    windows.config->fillProgramLanguageChoice();
    windows.config->fillMapSiteLanguageChoice(mapSiteLanguages());
    auto* maps = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboIdiomaMaps"));
    ASSERT_EQ(maps->count(), 63);
    EXPECT_EQ(maps->itemText(0), QStringLiteral("Spanish(es)"));
    // An entry far down the list checks the order, and its accent checks that names outside ASCII
    // survive.
    EXPECT_EQ(maps->itemText(42), QStringLiteral("México(es-459)"));

    auto* program = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboIdioma"));
    // The lower-case name must still select the entry "Spanish", so the stored language is matched
    // without regard to case.
    windows.context.config.idiomaPrograma = QStringLiteral("spanish");
    windows.main->showSettings();
    EXPECT_EQ(program->currentText(), QStringLiteral("Spanish"));
    // Choosing another language changes the setting at once; captions wait for the next start.
    program->setCurrentIndex(0);
    // Qt sends activated for a user's choice, not for setCurrentIndex, so the test sends it
    // itself.
    emit program->activated(0);
    EXPECT_EQ(windows.context.config.idiomaPrograma, QStringLiteral("English"));
    auto* loopBox = windows.config->findChild<QCheckBox*>(QStringLiteral("Gadget_Configuracion_CheckBoxPaisesRecorrer"));
    EXPECT_EQ(loopBox->text(), QStringLiteral("Touring Locations"));

    auto* summary = windows.main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextInfo"));
    windows.context.config.loopUbicaciones = 0;
    windows.main->showSettings();
    EXPECT_EQ(summary->text(), QStringLiteral("Touring Locations: NOT USED"));
    windows.context.config.loopUbicaciones = 1;
    // This is an index into the map site languages. Entry 0 is Spanish, and 1 gives English in the
    // summary below.
    windows.context.config.UrlUsadaID = 1;
    windows.context.config.LimiteFichasXLocalidad = 40;
    windows.main->showSettings();
    // No country has been chosen, so nothing follows "in ". The lines are separated by a carriage
    // return and a line feed.
    EXPECT_EQ(windows.config->locationSummary(),
              QStringLiteral("in \r\nGoogle Maps Language: English\r\n\r\nLimit of records per location: 40"));
}

TEST(ConfigWindowTest, SummaryListsOnlyTheChosenLevels)
{
    test::TemporaryProgramFolder folder;
    QDir().mkpath(folder.path() + QStringLiteral("paises"));
    QFile list(folder.path() + QStringLiteral("paises/countrylist.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("Spain, es\nPortugal, po\n");
    list.close();
    QFile data(folder.path() + QStringLiteral("paises/ES.dat"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("Alcala\tMadrid\tComunidad de Madrid\t1000\nMostoles\tMadrid\tComunidad de Madrid\t2000\n"
               "Sevilla\tSevilla\tAndalucia\t3000\nCadiz\tCadiz\tAndalucia\t1500\nJerez\tCadiz\tAndalucia\t1200\n");
    data.close();

    Windows windows(QStringLiteral("English"));
    windows.config->fillCountryChoice();
    auto* country = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboPais"));
    ASSERT_EQ(country->count(), 2);
    EXPECT_EQ(country->itemText(0), QStringLiteral("SPAIN (ES)"));
    EXPECT_EQ(country->itemText(1), QStringLiteral("PORTUGAL (PT)"));

    ASSERT_TRUE(
        windows.locations.chooseCountry(0, windows.context.config, windows.context.proyecto, *windows.context.dialogs));
    windows.config->showLocationChoices();
    auto* region = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboComunidad"));
    auto* province = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboProvincia"));
    auto* locality = windows.config->findChild<QComboBox*>(QStringLiteral("Gadget_Configuracion_ComboLocalidad"));
    ASSERT_GE(region->count(), 3);
    ASSERT_GE(province->count(), 1);
    windows.context.config.loopUbicaciones = 1;
    windows.context.config.UrlUsadaID = 0;
    windows.config->fillMapSiteLanguageChoice(mapSiteLanguages());
    // Region 0, province 3 is unknown with this data: take region "Andalucia", then its
    // second province, then locality entry 1 ("all").
    region->setCurrentIndex(region->findText(QStringLiteral("Andalucia")));
    ASSERT_GE(province->count(), 3);
    province->setCurrentIndex(2);
    locality->setCurrentIndex(1);
    EXPECT_EQ(windows.context.proyecto.paisCODIGO, QStringLiteral("ES"));
    EXPECT_EQ(windows.context.proyecto.provinciaID, 2);
    EXPECT_EQ(windows.context.proyecto.localidadID, 1);
    auto* warning = windows.config->findChild<QWidget*>(QStringLiteral("Gadget_Configuracion_TextLocalidadWarning"));
    windows.config->show();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(windows.config->locationSummary().section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("in ") + province->currentText() + QStringLiteral(", Andalucia, SPAIN (ES)"));
}

TEST(ConfigWindowTest, RunLocksTheMapLanguageAndLoopBox)
{
    Windows windows(QStringLiteral("English"));
    // The call goes to the main window, yet two of the three locked controls are in the
    // configuration window. It reaches them through the link made in Windows.
    windows.main->setRunOptionsEnabled(false);
    EXPECT_FALSE(windows.config->findChild<QWidget*>(QStringLiteral("Gadget_Configuracion_ComboIdiomaMaps"))->isEnabled());
    EXPECT_FALSE(
        windows.config->findChild<QWidget*>(QStringLiteral("Gadget_Configuracion_CheckBoxPaisesRecorrer"))->isEnabled());
    EXPECT_FALSE(windows.main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_CheckBoxOpiniones"))->isEnabled());
    windows.main->setRunOptionsEnabled(true);
    EXPECT_TRUE(windows.config->findChild<QWidget*>(QStringLiteral("Gadget_Configuracion_ComboIdiomaMaps"))->isEnabled());
}

TEST(ProjectsWindowListTest, ListsProjectsAndOpensOnlyASelectedNonEmptyOne)
{
    test::TemporaryProgramFolder folder;
    for (const char* name : {"20240101120000", "20250301090000", "20231231235959"})
        QDir().mkpath(folder.path() + QStringLiteral("TempPRJ/") + QLatin1String(name));
    for (const char* name : {"beta", "Alpha", "gamma"})
        QDir().mkpath(folder.path() + QStringLiteral("Projects/") + QLatin1String(name));
    QFile data(folder.path() + QStringLiteral("Projects/Alpha/$phv_scrap.tmp"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("{}");
    data.close();
    QFile other(folder.path() + QStringLiteral("Projects/Alpha/hash.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    AppContext context;
    test::prepareContext(context, QStringLiteral("English"));
    ProjectsWindow window(context);
    QStringList openedFiles;
    bool answer = true;
    window.setOpenProject([&](const QString& file) {
        openedFiles << file;
        return answer;
    });
    int closes = 0;
    QObject::connect(&window, &ProjectsWindow::closeRequested, [&closes] { ++closes; });

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Load Project"));
    window.fillProjectLists(true);
    auto* projects = window.findChild<QListWidget*>(QStringLiteral("Gadget_Proyectos_ListProyectos"));
    auto* files = window.findChild<QListWidget*>(QStringLiteral("Gadget_Proyectos_ListArchivos"));
    ASSERT_EQ(projects->count(), 3);
    EXPECT_EQ(projects->item(0)->text(), QStringLiteral("20250301090000")); // newest first

    // A temporary project without a data file is not opened.
    EXPECT_FALSE(window.openSelected());
    EXPECT_TRUE(openedFiles.isEmpty());

    window.fillProjectLists(false);
    ASSERT_EQ(projects->count(), 3);
    EXPECT_EQ(projects->item(0)->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(projects->item(1)->text(), QStringLiteral("beta"));
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), QStringLiteral("$phv_scrap.tmp"));

    answer = false; // a project that does not load keeps the window open
    EXPECT_FALSE(window.openSelected());
    EXPECT_EQ(closes, 0);
    answer = true;
    EXPECT_TRUE(window.openSelected());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(openedFiles.last(), folder.path() + QStringLiteral("Projects/Alpha/$phv_scrap.tmp"));

    // No selection: the Open button does nothing.
    projects->setCurrentRow(-1);
    auto* open = window.findChild<QAbstractButton*>(QStringLiteral("Gadget_Proyectos_ButtonAbrir"));
    open->click();
    EXPECT_EQ(closes, 1);
}

// A refreshed project's kept states open as projects, newest first; Refresh hands the
// selected project's folder on.
TEST(ProjectsWindowListTest, RefreshesAProjectAndOpensItsKeptStates)
{
    test::TemporaryProgramFolder folder;
    const QString project = folder.path() + QStringLiteral("Projects/Bakeries/");
    for (const QString& data : {project, project + QStringLiteral("history/20270101-100000/"),
                                project + QStringLiteral("history/20270102-100000/")}) {
        QDir().mkpath(data);
        QFile file(data + QStringLiteral("$phv_scrap.tmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    AppContext context;
    test::prepareContext(context, QStringLiteral("English"));
    ProjectsWindow window(context);
    QStringList opened;
    QStringList refreshed;
    window.setOpenProject([&](const QString& file) {
        opened << file;
        return true;
    });
    QList<bool> skipped;
    window.setRefreshProject([&](const QString& projectFolder, bool skipUnchanged) {
        refreshed << projectFolder;
        skipped << skipUnchanged;
    });
    window.fillProjectLists(false);
    EXPECT_EQ(window.keptStates(), QStringList({"20270102-100000", "20270101-100000"}));
    auto* kept = window.findChild<QComboBox*>(QStringLiteral("Gadget_Proyectos_ComboEstados"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->currentText(), QStringLiteral("20270102-100000"));
    auto* refresh = window.findChild<QAbstractButton*>(QStringLiteral("Gadget_Proyectos_ButtonRefrescar"));
    auto* openKept = window.findChild<QAbstractButton*>(QStringLiteral("Gadget_Proyectos_ButtonAbrirEstado"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(openKept, nullptr);
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(openKept->text(), QStringLiteral("Open kept state"));

    kept->setCurrentIndex(1);
    openKept->click();
    EXPECT_EQ(opened, QStringList({project + QStringLiteral("history/20270101-100000/$phv_scrap.tmp")}));
    EXPECT_FALSE(window.openKeptState(QStringLiteral("../../Other")));
    refresh->click();
    EXPECT_EQ(refreshed, QStringList({project}));
    // The box beside Refresh asks for passing over unchanged places; unticked by default.
    auto* skip = window.findChild<QCheckBox*>(QStringLiteral("Gadget_Proyectos_CheckSinCambios"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->text(), QStringLiteral("Skip unchanged places"));
    skip->setChecked(true);
    refresh->click();
    EXPECT_EQ(skipped, QList<bool>({false, true}));
}

// Draws each image at its design size and samples every second pixel in both directions. More than
// eight colours are needed to pass, which an empty or single-coloured picture cannot reach. A 25
// by 25 image still gives 13 by 13 samples.
TEST(ProgramImagesTest, EveryImageIsDrawnAtItsSizeAndIsNotBlank)
{
    for (int number = 1; number <= ProgramImageCount; ++number) {
        const QSize design = programImageDesignSize(number);
        const QPixmap pixmap = programImage(number, design);
        ASSERT_EQ(pixmap.size(), design) << number;
        const QImage image = pixmap.toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << "image " << number << " looks blank";
    }
    EXPECT_EQ(programImageDesignSize(14), QSize(25, 25));
    EXPECT_EQ(programImageDesignSize(15), QSize(350, 175));
    EXPECT_EQ(programImageDesignSize(16), QSize(150, 20));
    // Numbers outside the range give a null pixmap, which is checked on both sides.
    EXPECT_TRUE(programImage(0).isNull());
    EXPECT_TRUE(programImage(17).isNull());
}

TEST(AboutWindowTest, ShowsTheVersionAndClosesOnAClick)
{
    AppContext context;
    test::prepareContext(context, QStringLiteral("English"));
    context.endpoints.makerSite = QStringLiteral("http://127.0.0.1:9/maker");
    QStringList opened;
    context.urlOpener = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    AboutWindow about(context);
    EXPECT_EQ(about.size(), QSize(sx(380), sy(260)));
    auto* version = about.findChild<QLabel*>(QStringLiteral("Gadget_About_TextVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("v2.9p (%1 bits)").arg(QT_POINTER_SIZE * 8));
    EXPECT_FALSE(about.findChild<QWidget*>(QStringLiteral("Gadget_About_TextAux"))->isVisibleTo(&about));
    bool closedByClick = false;
    QTimer::singleShot(50, [&] {
        about.findChild<QAbstractButton*>(QStringLiteral("Gadget_About_ButtonImagePaginaWeb"))->click();
        QTest::mouseClick(version, Qt::LeftButton);
        closedByClick = true;
    });
    QTimer::singleShot(3000, &about, &QDialog::reject); // safety net
    about.runModal();
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1:9/maker")});
}

// Qt widgets may be touched only from the main thread, so a text set by a worker is handed over
// through the event loop. A call from the main thread takes effect at once, as the last check
// shows.
TEST(MainWindowTest, StatusTextsFromAWorkerThreadArePosted)
{
    Windows windows(QStringLiteral("English"));
    MainWindowPort* port = windows.main.get();
    std::thread worker([port] {
        port->setStatusLine1(QStringLiteral("from a worker"));
        port->setThreadsText(QStringLiteral("Threads: 3"));
    });
    // Joining ensures that both texts have been posted and that the worker no longer uses the
    // port, but the labels are not updated until events run.
    worker.join();
    auto* status = windows.main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"));
    // Repeats the check while events are processed. The threads text can then be read directly,
    // since it was posted right after this one.
    QTRY_COMPARE(status->text(), QStringLiteral("from a worker"));
    EXPECT_EQ(windows.main->findChild<QLineEdit*>(QStringLiteral("Gadget_Principal_StringStatusThreads"))->text(),
              QStringLiteral("Threads: 3"));
    port->setStatusLine2(QStringLiteral("main thread"));
    EXPECT_EQ(windows.main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus2"))->text(),
              QStringLiteral("main thread"));
}
