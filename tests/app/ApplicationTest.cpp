// The program's spine in-process: start-up in a temporary program folder, the commands of
// the main window, a run through the search part handed to Application (toolbar inert,
// Cancel, the window as the run's view) and the orderly end.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "app/ConfigWindow.h"
#include "app/ProjectsWindow.h"
#include "support/TestProgramParts.h"
#include "core/RunEntry.h"
#include "core/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDeadlineTimer>
#include <QTimer>

using namespace phv;
using namespace phv::ui;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QAbstractButton* button(QWidget* window, const char* name)
{
    auto* found = window->findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST(ApplicationTest, StartsCommandsRunsAndEndsInOrder)
{
    test::TemporaryProgramFolder folder;
    const QString home = folder.path();
    {
        QFile settings(home + QStringLiteral("placeharvest.cfg"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("PLACEHARVEST x\r\nVERSION:2.9p\r\n[Config]\r\n{\"idiomaPrograma\":\"Spanish\",\"email\":1,"
                       "\"horario\":1}\r\n[PROYECTOINFO]\r\n{}\r\n");
    }
    phv_test::TestSearchSteps search;
    Application app(phv::cli::MainCommandLine{}, {nullptr, nullptr, &search});
    ASSERT_EQ(app.startUp(), Application::StartResult::Ready);

    // Start-up left its files and folders.
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("Projects")).isDir());
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("TempPRJ")).isDir());
    EXPECT_EQ(readAll(home + QStringLiteral("lastVersion.txt")), QByteArray("2.9p"));
    const QByteArray beat = readAll(home + QStringLiteral("$autoInicio"));
    EXPECT_FALSE(beat.isEmpty());
    EXPECT_FALSE(beat.endsWith('\n'));
    bool numeric = false;
    beat.toLongLong(&numeric);
    EXPECT_TRUE(numeric);

    MainWindow* main = app.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Placeharvest - v2.9p (%1 bits)").arg(QT_POINTER_SIZE * 8));
    auto* status1 = main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"));
    EXPECT_EQ(status1->text(), QStringLiteral("A la espera")); // the language of the settings file
    EXPECT_EQ(main->keywordText(), QStringLiteral("Academias"));
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_TextInicializar"))->isVisible());
    EXPECT_FALSE(main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_HyperLinkNoticias"))->isVisible());
    EXPECT_EQ(app.context().config.email, 1);
    EXPECT_EQ(app.context().config.webSite, 1);
    auto* clock = main->findChild<QWidget*>(QStringLiteral("Gadget_Principal_StringStatusHora"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(clock)->text().size(), 19); // dd/MM/yyyy HH:mm:ss

    // Configuration window: opens with the main window disabled, closes back.
    button(main, "Gadget_Principal_ButtonImageConfig")->click();
    EXPECT_TRUE(app.configWindow()->isVisible());
    EXPECT_FALSE(main->isEnabled());
    button(app.configWindow(), "Gadget_Configuracion_Button_Aceptar")->click();
    EXPECT_FALSE(app.configWindow()->isVisible());
    EXPECT_TRUE(main->isEnabled());
    // Closing it through its frame never ends the program.
    button(main, "Gadget_Principal_ButtonImageConfigLocalidades")->click();
    EXPECT_TRUE(app.configWindow()->isVisible());
    app.configWindow()->close();
    EXPECT_FALSE(app.configWindow()->isVisible());
    EXPECT_FALSE(app.quitRequested());

    // Projects window.
    button(main, "Gadget_Principal_ButtonImageProyectoCargar")->click();
    EXPECT_TRUE(app.projectsWindow()->isVisible());
    EXPECT_FALSE(main->isEnabled());
    button(app.projectsWindow(), "Gadget_Proyectos_ButtonCancelar")->click();
    EXPECT_FALSE(app.projectsWindow()->isVisible());
    EXPECT_TRUE(main->isEnabled());

    // A run: the toolbar is inert, Cancel sets the stop request. The run is handed the main
    // window as its view and asked whether the program is closing.
    QList<bool> runs;
    bool configOpenedDuringRun = false;
    bool quittingDuringRun = true;
    search.onRun = [&](AppContext& context, MainWindowPort& window, bool continueMode) {
        runs << continueMode;
        EXPECT_EQ(&window, static_cast<MainWindowPort*>(app.mainWindow()));
        quittingDuringRun = search.quitRequested && search.quitRequested();
        window.setStartEnabled(false);
        window.setCancelEnabled(true);
        button(app.mainWindow(), "Gadget_Principal_ButtonImageConfig")->click();
        configOpenedDuringRun = app.configWindow()->isVisible();
        QTimer::singleShot(20, [&] { button(app.mainWindow(), "Gadget_Principal_ButtonImage_Cancelar")->click(); });
        // The run's own waits, until the click has been handled (the limit only ends a hang).
        const QDeadlineTimer limit(60000);
        while (!context.config.Cancelado && !limit.hasExpired())
            responsiveWait(100, context.environment.waitScale);
        window.setCancelEnabled(false);
    };
    main->setStartEnabled(true);
    button(main, "Gadget_Principal_ButtonImage_Iniciar")->click();
    EXPECT_EQ(runs, (QList<bool>{false}));
    EXPECT_FALSE(configOpenedDuringRun);
    EXPECT_FALSE(quittingDuringRun);
    EXPECT_EQ(app.context().config.Cancelado, 1);
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus2"))->text(),
              QStringLiteral("Cancelando..."));
    search.onRun = nullptr;

    // Exit: the loop ends, shut-down saves and deletes the watchdog files.
    QFile current(home + QStringLiteral("currentprj.txt"));
    ASSERT_TRUE(current.open(QIODevice::WriteOnly));
    current.write("somewhere/");
    current.close();
    app.context().config.opinionesLimite = 77;
    QTimer::singleShot(0, [&] { button(app.mainWindow(), "Gadget_Principal_ButtonImageSalir")->click(); });
    EXPECT_EQ(app.mainLoop(), 0);
    EXPECT_TRUE(app.quitRequested());
    app.shutDown();
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("$autoInicio")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("currentprj.txt")));
    const QByteArray saved = readAll(home + QStringLiteral("placeharvest.cfg"));
    EXPECT_TRUE(saved.contains("[Config]\r\n"));
    EXPECT_TRUE(saved.contains("\"opinionesLimite\":77"));
    EXPECT_TRUE(saved.contains("\"idiomaPrograma\":\"Spanish\""));
}

TEST(ApplicationTest, SecondInstanceInTheSameFolderIsRefused)
{
    test::TemporaryProgramFolder folder;
    QLockFile held(folder.path() + QStringLiteral("placeharvest.lock"));
    ASSERT_TRUE(held.tryLock(0));
    {
        Application second(phv::cli::MainCommandLine{});
        EXPECT_EQ(second.startUp(), Application::StartResult::AnotherInstance);
        EXPECT_EQ(second.mainWindow(), nullptr);
    }
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("$autoInicio")));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("placeharvest.cfg")));
}

TEST(ApplicationTest, NewsFileStartsTheTickerAndClosingTheMainWindowEnds)
{
    test::TemporaryProgramFolder folder;
    const QString newsPath = folder.path() + QStringLiteral("phvnoticia.txt");
    {
        QFile news(newsPath);
        ASSERT_TRUE(news.open(QIODevice::WriteOnly));
        news.write("  Fresh release out|http://127.0.0.1:1/news  \nsecond line ignored\n");
    }
    Application app(phv::cli::MainCommandLine{});
    ASSERT_EQ(app.startUp(), Application::StartResult::Ready);
    EXPECT_EQ(app.context().config.MarqueeTxt, QStringLiteral("Fresh release out"));
    EXPECT_EQ(app.context().config.MarqueeUrl, QStringLiteral("http://127.0.0.1:1/news"));
    EXPECT_EQ(app.context().config.marqueeNoticias, 1);
    EXPECT_TRUE(app.mainWindow()->newsRunning());
    EXPECT_TRUE(app.mainWindow()->findChild<QWidget*>(QStringLiteral("Gadget_Principal_HyperLinkNoticias"))->isVisible());

    app.mainWindow()->close(); // the close request of the main window ends the program
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(app.mainLoop(), 0);
    app.shutDown();
    EXPECT_TRUE(QFile::exists(newsPath)); // only the news close button deletes it
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("$autoInicio")));
}

TEST(ApplicationTest, ToolbarIsInertWhileAnExportOrTheStartUpRestoreWaits)
{
    test::TemporaryProgramFolder folder;
    phv_test::TestProjectSteps project;
    phv_test::TestSearchSteps search;
    int saves = 0;
    int runs = 0;
    int spreadsheetExports = 0;
    bool busyDuringRestore = false;
    bool busyDuringExport = false;
    std::unique_ptr<Application> app =
        std::make_unique<Application>(phv::cli::MainCommandLine{}, ProgramParts{&project, nullptr, &search});
    // Clicks that arrive while a command waits: each is handled inside the wait, which lasts
    // until they all were (the limit only ends a hang).
    auto clickAllDuringWait = [&](bool& busySeen) {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            for (const char* name :
                 {"Gadget_Principal_ButtonImageProyectoGrabar", "Gadget_Principal_ButtonImage_Iniciar",
                  "Gadget_Principal_ButtonImage_Continuar", "Gadget_Principal_ButtonImageExportarXLS",
                  "Gadget_Principal_ButtonImageProyectoCargar"})
                button(app->mainWindow(), name)->click();
            clicked = true;
        });
        const QDeadlineTimer limit(60000);
        while (!clicked && !limit.hasExpired())
            responsiveWaitUnscaled(10);
        EXPECT_TRUE(clicked);
        busySeen = app->mainWindow()->cursor().shape() == Qt::WaitCursor;
    };
    project.onLoadCurrentProject = [&](AppContext&) {
        app->mainWindow()->setStartEnabled(true);
        app->mainWindow()->setContinueEnabled(true);
        clickAllDuringWait(busyDuringRestore);
    };
    project.onSaveProject = [&](AppContext&) { ++saves; };
    project.onExportXls = [&](AppContext&) { ++spreadsheetExports; };
    project.onExportCsv = [&](AppContext&) { clickAllDuringWait(busyDuringExport); };
    search.onRun = [&](AppContext&, MainWindowPort&, bool) { ++runs; };

    ASSERT_EQ(app->startUp(), Application::StartResult::Ready);
    EXPECT_TRUE(busyDuringRestore);
    button(app->mainWindow(), "Gadget_Principal_ButtonImageExportarCSV")->click();
    EXPECT_TRUE(busyDuringExport);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(spreadsheetExports, 0);
    EXPECT_FALSE(app->projectsWindow()->isVisible());
    EXPECT_NE(app->mainWindow()->cursor().shape(), Qt::WaitCursor);

    // Once the export is over the same commands act again.
    button(app->mainWindow(), "Gadget_Principal_ButtonImageProyectoGrabar")->click();
    button(app->mainWindow(), "Gadget_Principal_ButtonImageExportarXLS")->click();
    button(app->mainWindow(), "Gadget_Principal_ButtonImage_Iniciar")->click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(spreadsheetExports, 1);
    EXPECT_EQ(runs, 1);

    app->shutDown();
}

TEST(ApplicationTest, RestoringAnyWindowBringsTheMainWindowForward)
{
    test::TemporaryProgramFolder folder;
    Application app(phv::cli::MainCommandLine{});
    ASSERT_EQ(app.startUp(), Application::StartResult::Ready);
    QWidget* main = app.mainWindow();
    auto becomesActive = [](QWidget* window) {
        for (int i = 0; i < 300 && QApplication::activeWindow() != window; ++i)
            responsiveWaitUnscaled(10);
        return QApplication::activeWindow() == window;
    };
    // Offscreen, a window can be activated only once after a restore, so one window is shown.
    QWidget* config = app.configWindow();
    config->show();
    config->activateWindow();
    ASSERT_TRUE(becomesActive(config));
    config->setWindowState(Qt::WindowMinimized);
    config->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(becomesActive(main));
    config->hide();
    app.shutDown();
}
