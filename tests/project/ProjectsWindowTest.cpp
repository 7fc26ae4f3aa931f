// The whole road through the windows: a crashed run restored at start-up from a relative
// "currentprj.txt", saved with the toolbar's Save button, listed and opened again in the
// Projects window, and exported to CSV with the toolbar's button.

#include "ProjectFixture.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProjectsWindow.h"
#include "core/CurrentProject.h"
#include "core/MainWindowPort.h"
#include "project/ProjectSteps.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTableView>

using namespace phv;
using namespace phv::ui;

namespace {

// Finds a button at any depth by its object name. A renamed widget is reported here under the name
// that was looked for.
QAbstractButton* button(QWidget* window, const char* name)
{
    auto* found = window->findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Returns the texts in display order. A missing list is reported and gives an empty result,
// because the loop condition also tests the pointer.
QStringList itemsOf(QWidget* window, const char* name)
{
    QStringList items;
    auto* list = window->findChild<QListWidget*>(QLatin1String(name));
    EXPECT_NE(list, nullptr) << name;
    for (int i = 0; list && i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

TEST(ProjectsWindowTest, RestoreSaveOpenAndExportThroughTheWindows)
{
    test::ProgramHome home;
    const QString crashed = home.path() + QStringLiteral("TempPRJ/20240101120000/");
    {
        AppContext builder;
        test::prepareContext(builder);
        test::buildProject(builder, crashed, 1234, QStringLiteral("bares\ncafés"));
    }
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("TempPRJ/20230101000000")));
    ASSERT_TRUE(currentProject::write(QStringLiteral("TempPRJ/20240101120000/")));

    project::ProgramProjectSteps steps;
    Application app(phv::cli::MainCommandLine{}, {&steps});
    test::DialogLog boxes{*app.context().dialogs};
    ASSERT_EQ(app.startUp(), Application::StartResult::Ready);
    MainWindow* main = app.mainWindow();
    MainWindowPort* port = main;

    // Restored at start-up (nobody answers: the question keeps the run).
    EXPECT_EQ(port->resultRowCount(), 234);
    EXPECT_EQ(port->recordLines().recordCount(), 234);
    EXPECT_EQ(port->keywordText(), QStringLiteral("bares\ncafés"));
    auto* results = main->findChild<QTableView*>(QStringLiteral("Gadget_Principal_ListIconPrincipal_0"));
    ASSERT_NE(results, nullptr);
    // The title in the interface language (English here).
    EXPECT_EQ(results->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name (234)"));
    EXPECT_EQ(results->model()->index(0, 0).data().toString(), QStringLiteral("Bar número 1000"));
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"))->text(),
              QStringLiteral("Reading line: 235"));
    EXPECT_TRUE(button(main, "Gadget_Principal_ButtonImage_Iniciar")->isEnabled());
    EXPECT_TRUE(button(main, "Gadget_Principal_ButtonImage_Continuar")->isEnabled());
    EXPECT_EQ(app.context().proyecto.rutaPROYECTO, crashed);

    // Save under a name: the temporary project moves to "Projects/".
    app.context().dialogs->setNextText(QStringLiteral("Guardado"));
    button(main, "Gadget_Principal_ButtonImageProyectoGrabar")->click();
    const QString saved = home.path() + QStringLiteral("Projects/Guardado/");
    EXPECT_FALSE(QFileInfo::exists(crashed));
    EXPECT_TRUE(QFileInfo(saved + QStringLiteral("tmp_0003.xlsx")).isFile());
    EXPECT_EQ(app.context().proyecto.rutaPROYECTO, saved);
    EXPECT_FALSE(currentProject::exists());

    // The Projects window lists it, with its files.
    button(main, "Gadget_Principal_ButtonImageProyectoCargar")->click();
    ProjectsWindow* projects = app.projectsWindow();
    ASSERT_TRUE(projects->isVisible());
    EXPECT_EQ(itemsOf(projects, "Gadget_Proyectos_ListProyectos"), QStringList{QStringLiteral("Guardado")});
    EXPECT_EQ(
        itemsOf(projects, "Gadget_Proyectos_ListArchivos"),
        (QStringList{QStringLiteral("$phv_scrap.tmp"), QStringLiteral("hash.txt"), QStringLiteral("tmp_0001.xlsx"),
                     QStringLiteral("tmp_0002.xlsx"), QStringLiteral("tmp_0003.xlsx")}));

    // A temporary folder without a data file does not open; the window stays.
    button(projects, "Gadget_Proyectos_OptionProyectosTemporales")->click();
    EXPECT_EQ(itemsOf(projects, "Gadget_Proyectos_ListProyectos"), QStringList{QStringLiteral("20230101000000")});
    port->rebuildResults();
    button(projects, "Gadget_Proyectos_ButtonAbrir")->click();
    EXPECT_TRUE(projects->isVisible());
    EXPECT_EQ(port->resultRowCount(), 0);

    // The saved one opens and the window closes.
    button(projects, "Gadget_Proyectos_OptionProyectosGrabados")->click();
    port->setKeywordText(QString());
    button(projects, "Gadget_Proyectos_ButtonAbrir")->click();
    EXPECT_FALSE(projects->isVisible());
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(port->resultRowCount(), 234);
    EXPECT_EQ(port->keywordText(), QStringLiteral("bares\ncafés"));
    EXPECT_EQ(app.context().proyecto.idUnico, QStringLiteral("Guardado"));

    // A project without keywords opens with Start and Continue disabled.
    {
        AppContext builder;
        test::prepareContext(builder);
        test::buildProject(builder, home.path() + QStringLiteral("Projects/Sin palabras/"), 2, QString());
    }
    button(main, "Gadget_Principal_ButtonImageProyectoCargar")->click();
    EXPECT_EQ(itemsOf(projects, "Gadget_Proyectos_ListProyectos"),
              (QStringList{QStringLiteral("Guardado"), QStringLiteral("Sin palabras")}));
    projects->findChild<QListWidget*>(QStringLiteral("Gadget_Proyectos_ListProyectos"))->setCurrentRow(1);
    EXPECT_EQ(itemsOf(projects, "Gadget_Proyectos_ListArchivos").size(), 3);
    button(projects, "Gadget_Proyectos_ButtonAbrir")->click();
    EXPECT_FALSE(projects->isVisible());
    EXPECT_EQ(port->resultRowCount(), 2);
    EXPECT_FALSE(button(main, "Gadget_Principal_ButtonImage_Iniciar")->isEnabled());
    EXPECT_FALSE(button(main, "Gadget_Principal_ButtonImage_Continuar")->isEnabled());

    // Back to the saved project for the export.
    button(main, "Gadget_Principal_ButtonImageProyectoCargar")->click();
    button(projects, "Gadget_Proyectos_ButtonAbrir")->click();
    ASSERT_EQ(app.context().proyecto.idUnico, QStringLiteral("Guardado"));

    // Export to CSV from the toolbar: the real tool, told the destination by a wrapper.
    auto installTool = [&](const QString& output) {
        QFile tool(home.path() + QStringLiteral("phvexport_v2.dat"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexec \"" + QByteArray(PHV_DIST_DIR) +
                   "/phvexport_v2.dat\" \"$@\" \"SALIDA=" + output.toUtf8() + "\"\n");
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    };
    const QString csv = home.path() + QStringLiteral("lista.csv");
    installTool(csv);
    button(main, "Gadget_Principal_ButtonImageExportarCSV")->click();
    const QString exported = QString::fromUtf8(test::fileBytes(csv));
    EXPECT_TRUE(exported.contains(QStringLiteral("Bar número 0"))); // the first part is exported too
    EXPECT_TRUE(exported.contains(QStringLiteral("Bar número 1233")));
    const QString status = main->findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"))->text();
    EXPECT_FALSE(status.isEmpty());
    EXPECT_FALSE(status.startsWith(QStringLiteral("Reading line")));

    // JSON Lines and GeoJSON from the menu beside them.
    for (const char* format : {"jsonl", "geojson"}) {
        const QString output = home.path() + QStringLiteral("lista.") + QLatin1String(format);
        installTool(output);
        main->findChild<QAction*>(QStringLiteral("Gadget_Principal_MenuItemExportar") +
                                  (format == QLatin1String("jsonl") ? "JSONL" : "GeoJSON"))
            ->trigger();
        EXPECT_TRUE(QString::fromUtf8(test::fileBytes(output)).contains(QStringLiteral("\"name\":\"Bar número 1233\"")))
            << format;
    }

    app.shutDown();
}
