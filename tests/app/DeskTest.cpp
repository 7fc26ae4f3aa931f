// The main window on a small desk (the suite's offscreen screen is 1024 × 768): it stays on the
// screen, remembers its place and keywords, answers the usual keys, and shows English texts
// in the English interface.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "app/ConfigWindow.h"
#include "app/DeskMemory.h"
#include "app/MainWindow.h"
#include "app/ProjectsWindow.h"
#include "app/ProxiesTab.h"
#include "app/ScreenFit.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace phv;
using namespace phv::ui;

namespace {

struct Desk
{
    explicit Desk(const QString& language = QStringLiteral("English"))
    {
        test::prepareContext(context, language);
        locations.setTexts(LocationTexts::fromLanguage(context.language));
        main = std::make_unique<MainWindow>(context, locations, filters);
        config = std::make_unique<ConfigWindow>(context, locations, filters);
        main->setConfigWindow(config.get());
    }

    void showMain()
    {
        main->show();
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::TemporaryProgramFolder folder;
    AppContext context;
    LocationChoices locations;
    FilterLists filters;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<ConfigWindow> config;
};

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(ScreenFitTest, ShrinksAndMovesIntoTheArea)
{
    const QRect area(0, 0, 1024, 768);
    const QMargins frame(2, 20, 2, 2);
    const struct
    {
        QRect wanted;
        QRect expected;
    } cases[] = {
        {{100, 100, 600, 400}, {100, 100, 600, 400}}, // fits: unchanged
        {{0, 0, 1280, 700}, {2, 20, 1020, 700}},      // too wide: as wide as the area, frame inside
        {{-300, 500, 800, 600}, {2, 166, 800, 600}},  // off the left and the bottom edge: moved in
        {{50, 50, 2000, 2000}, {2, 20, 1020, 746}},   // larger both ways
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitIntoArea(c.wanted, frame, area), c.expected) << c.wanted.x() << "," << c.wanted.width();
    // No screen known: left alone.
    EXPECT_EQ(fitIntoArea(QRect(0, 0, 1280, 700), frame, QRect()), QRect(0, 0, 1280, 700));
}

// The browser widens the window to 1280 pixels; on this screen it comes back inside with every
// toolbar button (About and Exit at the right) in view.
TEST(DeskTest, WidenedWindowStaysOnTheScreenWithEveryToolbarButton)
{
    ASSERT_EQ(screenArea().size(), QSize(1024, 768));
    Desk desk;
    desk.showMain();
    // 800 × 600: narrower than the layout, as on a smaller screen.
    for (const QSize asked : {QSize(1280, 700), QSize(1024, 700), QSize(1400, 900), QSize(800, 600)}) {
        SCOPED_TRACE(asked.width());
        desk.main->resize(asked);
        Desk::settle();
        EXPECT_TRUE(screenArea().contains(desk.main->frameGeometry())) << desk.main->frameGeometry().width();
        const QRect inside = desk.main->rect();
        const auto buttons = desk.main->findChildren<QToolButton*>();
        ASSERT_GE(buttons.size(), 10);
        for (QToolButton* button : buttons) {
            if (!button->isVisibleTo(desk.main.get()))
                continue;
            const QRect at(button->mapTo(desk.main.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(inside.contains(at)) << button->objectName().toStdString();
            for (QToolButton* other : buttons)
                if (other != button && other->isVisibleTo(desk.main.get()))
                    EXPECT_FALSE(at.intersects(QRect(other->mapTo(desk.main.get(), QPoint(0, 0)), other->size())))
                        << button->objectName().toStdString() << " " << other->objectName().toStdString();
        }
        const QRect browser(desk.main->browserArea()->mapTo(desk.main.get(), QPoint(0, 0)),
                            desk.main->browserArea()->size());
        EXPECT_TRUE(inside.contains(browser));
    }
}

TEST(DeskTest, PlaceSizeAndKeywordsAreRememberedAndOldFoldersStartAsBefore)
{
    Desk desk;
    const QString path = deskMemoryPath();
    // A folder from before: nothing remembered.
    const DeskMemory none = readDeskMemory(path);
    EXPECT_FALSE(none.geometry);
    EXPECT_FALSE(none.keywords);
    EXPECT_FALSE(none.maximised);

    desk.showMain();
    desk.main->setGeometry(40, 30, 900, 650);
    desk.main->setKeywordText(QStringLiteral("bares\ncafés"));
    Desk::settle();
    ASSERT_TRUE(writeDeskMemory(path, desk.main->desk()));

    Desk next;
    const DeskMemory memory = readDeskMemory(path);
    ASSERT_TRUE(memory.keywords);
    EXPECT_EQ(*memory.keywords, QStringLiteral("bares\ncafés"));
    next.main->restoreDesk(memory);
    next.showMain();
    EXPECT_EQ(next.main->geometry(), QRect(40, 30, 900, 650));

    // A place remembered on a larger screen is brought onto this one.
    DeskMemory large;
    large.geometry = QRect(1500, 900, 1280, 700);
    next.main->restoreDesk(large);
    Desk::settle();
    EXPECT_TRUE(screenArea().contains(next.main->frameGeometry()));
    EXPECT_EQ(next.main->frameGeometry().width(), 1024);

    // An unwritable place says so.
    QFile blocker(desk.folder.path() + QStringLiteral("a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(writeDeskMemory(blocker.fileName() + QStringLiteral("/x.ini"), memory, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Through the program's own start and end: the first start shows the example keyword, the next
// one the keywords and the place of the last session.
TEST(DeskTest, ProgramRestoresTheLastSessionsKeywordsAndPlace)
{
    test::TemporaryProgramFolder folder;
    QRect left;
    {
        Application app(phv::cli::MainCommandLine{});
        ASSERT_EQ(app.startUp(), Application::StartResult::Ready);
        EXPECT_EQ(app.mainWindow()->keywordText(), QStringLiteral("Restaurants"));
        app.mainWindow()->setKeywordText(QStringLiteral("pizza\nbar"));
        app.mainWindow()->setGeometry(30, 20, 980, 690);
        Desk::settle();
        left = app.mainWindow()->geometry();
        app.shutDown();
    }
    EXPECT_EQ(left, QRect(30, 20, 980, 690));
    Application again(phv::cli::MainCommandLine{});
    ASSERT_EQ(again.startUp(), Application::StartResult::Ready);
    Desk::settle();
    EXPECT_EQ(again.mainWindow()->keywordText(), QStringLiteral("pizza\nbar"));
    EXPECT_EQ(again.mainWindow()->geometry(), left);
    again.shutDown();
}

TEST(DeskTest, KeysWorkTheToolbarAndTheTooltipsNameThem)
{
    Desk desk;
    desk.showMain();
    QApplication::setActiveWindow(desk.main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk.main.get()));
    desk.main->setStartEnabled(true);
    desk.main->setContinueEnabled(true);
    QSignalSpy commands(desk.main.get(), &MainWindow::commandRequested);
    const struct
    {
        const char* button;
        QKeySequence keys;
        MainWindow::Command command;
    } cases[] = {
        {"Gadget_Principal_ButtonImageProyectoCargar", QKeySequence(Qt::CTRL | Qt::Key_O),
         MainWindow::Command::LoadProject},
        {"Gadget_Principal_ButtonImageProyectoGrabar", QKeySequence(Qt::CTRL | Qt::Key_S),
         MainWindow::Command::SaveProject},
        {"Gadget_Principal_ButtonImage_Iniciar", QKeySequence(Qt::Key_F5), MainWindow::Command::Start},
        {"Gadget_Principal_ButtonImage_Continuar", QKeySequence(Qt::Key_F6), MainWindow::Command::Continue},
        {"Gadget_Principal_ButtonImageAbout", QKeySequence(Qt::Key_F1), MainWindow::Command::About},
        {"Gadget_Principal_ButtonImageSalir", QKeySequence(Qt::CTRL | Qt::Key_Q), MainWindow::Command::Exit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = desk.main->findChild<QToolButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        commands.clear();
        std::cerr << "active " << (QApplication::activeWindow() == desk.main.get()) << " focus "
                  << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
                  << " enabled " << button->isEnabled() << " sc " << button->shortcut().toString().toStdString()
                  << std::endl;
        QTest::keySequence(desk.main.get(), c.keys);
        // A key clicks its button as the mouse would, a moment later.
        QTest::qWaitFor([&] { return !commands.isEmpty(); }, 2000);
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(commands.first().first().value<MainWindow::Command>(), c.command);

        // The tip as shown names the key; the tooltip itself stays the language's text.
        const QString tip = button->toolTip();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::text(), tip + QStringLiteral(" (") + c.keys.toString(QKeySequence::NativeText) + ")");
        QToolTip::hideText();
    }
    // Esc cancels only while Cancel is on (during a run).
    auto* cancel = desk.main->findChild<QToolButton*>(QStringLiteral("Gadget_Principal_ButtonImage_Cancelar"));
    QSignalSpy cancelClicks(cancel, &QToolButton::clicked);
    desk.main->setCancelEnabled(false);
    QTest::keyClick(desk.main.get(), Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_EQ(cancelClicks.size(), 0);
    desk.main->setCancelEnabled(true);
    QTest::keyClick(desk.main.get(), Qt::Key_Escape);
    QTest::qWaitFor([&] { return !cancelClicks.isEmpty(); }, 2000);
    EXPECT_EQ(cancelClicks.size(), 1);
    // A toolbar key while Start is off (a run, no keywords) does nothing.
    desk.main->setStartEnabled(false);
    commands.clear();
    QTest::keyClick(desk.main.get(), Qt::Key_F5);
    QTest::qWait(300);
    EXPECT_TRUE(commands.isEmpty());
}

TEST(DeskTest, TabLeavesTheKeywordBox)
{
    Desk desk;
    desk.showMain();
    QApplication::setActiveWindow(desk.main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk.main.get()));
    auto* keywords = desk.main->findChild<QPlainTextEdit*>(QStringLiteral("Gadget_Principal_EditorKeywords"));
    desk.main->setKeywordText(QStringLiteral("pizza"));
    keywords->setFocus();
    Desk::settle();
    ASSERT_TRUE(keywords->hasFocus());
    QTest::keyClick(keywords, Qt::Key_Tab);
    EXPECT_FALSE(keywords->hasFocus());
    EXPECT_EQ(desk.main->keywordText(), QStringLiteral("pizza"));
}

TEST(DeskTest, ProxyLineIsMaskedWhileTypedAndShownOnRequest)
{
    Desk desk;
    auto* line = desk.config->findChild<QLineEdit*>(QStringLiteral("Gadget_Configuracion_StringProxy"));
    auto* reveal = desk.config->findChild<QCheckBox*>(QStringLiteral("Gadget_Configuracion_CheckBoxProxyShow"));
    ASSERT_TRUE(line && reveal);
    desk.config->show();
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("http://ann:s3cret@10.0.0.1:8080"));
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(line->displayText().contains(QStringLiteral("s3cret")));
    reveal->click();
    EXPECT_EQ(line->displayText(), QStringLiteral("http://ann:s3cret@10.0.0.1:8080"));
    reveal->click();
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
}

TEST(DeskTest, EveryConfigurationTabTitleShowsWhole)
{
    for (const char* language : {"English", "Spanish"}) {
        SCOPED_TRACE(language);
        Desk desk{QString::fromLatin1(language)};
        desk.config->applyCaptions();
        desk.config->show();
        Desk::settle();
        auto* tabs = desk.config->findChild<QTabWidget*>(QStringLiteral("Gadget_Configuracion_PanelCfg"));
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QRect shown = bar->tabRect(tab);
            EXPECT_GE(shown.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(tab)))
                << bar->tabText(tab).toStdString();
            EXPECT_LE(shown.right(), bar->width() - 1) << bar->tabText(tab).toStdString();
        }
    }
}

namespace {

// Every text a window shows or tips, with where it came from.
QStringList shownTexts(QWidget* window)
{
    QStringList texts;
    auto add = [&texts](const QObject* from, const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.append(from->objectName() + QStringLiteral(": ") + text);
    };
    add(window, window->windowTitle());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        add(widget, widget->toolTip());
        if (auto* l = qobject_cast<QLabel*>(widget))
            add(l, l->text());
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            add(b, b->text());
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            add(g, g->title());
        else if (auto* e = qobject_cast<QLineEdit*>(widget))
            add(e, e->placeholderText());
        else if (auto* t = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < t->count(); ++i)
                add(t, t->tabText(i));
        else if (auto* v = qobject_cast<QTableView*>(widget))
            for (int c = 0; c < v->model()->columnCount(); ++c)
                add(v, v->model()->headerData(c, Qt::Horizontal).toString());
    }
    return texts;
}

} // namespace

TEST(DeskTest, EnglishInterfaceShowsNoSpanish)
{
    // Accents and words only Spanish texts have.
    const QRegularExpression spanish(QStringLiteral(
        "[áéíóúñÁÉÍÓÚÑ¿¡]|\\b(de|del|la|las|los|el|para|Nombre|Pulsa|Proyecto|ATENCIÓN|Grabar|Cargar)\\b"));
    Desk desk;
    desk.config->applyCaptions();
    ProjectsWindow projects(desk.context);
    projects.applyCaptions();
    for (QWidget* window : std::initializer_list<QWidget*>{desk.main.get(), desk.config.get(), &projects}) {
        for (const QString& text : shownTexts(window))
            EXPECT_FALSE(spanish.match(text).hasMatch()) << text.toStdString();
    }
    // The texts of the questions and status lines that are not in a window at rest.
    const LanguageTable& english = desk.context.language;
    LanguageTable inSpanish;
    inSpanish.load(QStringLiteral("spanish"), QString());
    for (int id : {msg::KeepProjectTitle, msg::KeepProjectHasData, msg::KeepProjectQuestion, msg::KeepProjectChoices,
                   msg::ProjectNameLabel, msg::BrowserOpening, msg::BrowserCentring, msg::BrowserCentred, msg::Name,
                   msg::CountryNotSupported, msg::MapSiteRetrying, msg::GettingEmailOf}) {
        EXPECT_FALSE(spanish.match(english.message(id)).hasMatch()) << english.message(id).toStdString();
        EXPECT_NE(english.message(id), inSpanish.message(id)) << id;
    }
}
