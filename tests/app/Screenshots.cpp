// Writes the screenshots of the documentation: the main window and each configuration tab,
// drawn offscreen. Usage: phv_app_screenshots <output folder>
#include "app/AboutWindow.h"
#include "app/ConfigWindow.h"
#include "app/MainWindow.h"
#include "app/ProjectsWindow.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "core/MapSiteLanguages.h"
#include "common/MessageIds.h"
#include "common/RecordJson.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString output = arguments.value(1, QStringLiteral("."));
    QDir().mkpath(output);
    phv::ui::installFontSubstitutions();

    AppContext context;
    phv::applyConfigDefaults(context.config);
    context.config.idiomaPrograma = arguments.value(2, QStringLiteral("English"));
    context.language.seedControlTexts();
    context.language.load(context.config.idiomaPrograma, QString());
    LocationChoices locations;
    locations.setTexts(LocationTexts::fromLanguage(context.language));
    locations.setCountries({QStringLiteral("SPAIN (ES)"), QStringLiteral("UNITED STATES (US)")});
    FilterLists filters;
    filters.useDefault(phv::filters::ListKind::Web);
    filters.useDefault(phv::filters::ListKind::Mail);

    phv::ui::MainWindow main(context, locations, filters);
    phv::ui::ConfigWindow config(context, locations, filters);
    main.setConfigWindow(&config);
    config.fillProgramLanguageChoice();
    config.fillMapSiteLanguageChoice(phv::mapSiteLanguages());
    config.showLocationChoices();
    config.showFilterLists();
    main.setWindowTitle(QStringLiteral("Placeharvest - v2.9p (%1 bits)").arg(QT_POINTER_SIZE * 8));
    main.setKeywordText(context.language.message(phv::msg::SampleKeyword) + QStringLiteral("\nBakeries\nBookshops"));
    main.setStatusLine1(context.language.message(phv::msg::Waiting));
    main.setStatusLine2(QString());
    main.setInitialisingVisible(false);
    config.setPopulationVisible(false);
    main.findChild<QWidget*>(QStringLiteral("Gadget_Principal_HyperLinkNoticias"))->hide();
    main.findChild<QWidget*>(QStringLiteral("Gadget_Principal_ButtonNoticiasCerrar"))->hide();
    main.showClock();
    main.showSettings();
    RecordLines& rows = main.recordLines();
    for (int row = 0; row < 30; ++row) {
        QStringList fields = {QStringLiteral("Place %1").arg(row + 1), QStringLiteral("Restaurant"),
                              QStringLiteral("4.%1").arg(row % 10), QString::number(10 + row * 7)};
        while (fields.size() < 24)
            fields << QString();
        fields[8] = QStringLiteral("Calle Mayor %1, Madrid").arg(row + 1);
        fields[9] = QStringLiteral("Madrid");
        fields[12] = QStringLiteral("+34 910 000 %1").arg(100 + row);
        rows.lines << fields.join(QLatin1Char('\n'));
    }
    main.setResultRowCount(rows.lines.size());
    main.show();
    config.show();
    QApplication::processEvents();

    bool ok = main.grab().save(output + QStringLiteral("/main-window.png"));
    auto* tabs = config.findChild<QTabWidget*>(QStringLiteral("Gadget_Configuracion_PanelCfg"));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        ok = config.grab().save(output + QStringLiteral("/config-tab-%1.png").arg(tab + 1)) && ok;
    }
    phv::ui::ProjectsWindow projects(context);
    projects.applyCaptions();
    projects.show();
    QApplication::processEvents();
    ok = projects.grab().save(output + QStringLiteral("/projects-window.png")) && ok;
    projects.hide();

    // The whole screen after the browser widened the window to 1280 pixels (run it on a small
    // screen, e.g. under Xvfb with -screen 0 1024x768x24, to see the window kept on it).
    config.hide();
    main.resize(1280, main.height());
    for (int round = 0; round < 10; ++round)
        QApplication::processEvents();
    if (QScreen* screen = main.screen())
        ok = screen->grabWindow(0).save(output + QStringLiteral("/desk.png")) && ok;

    phv::ui::AboutWindow about(context);
    about.show();
    QApplication::processEvents();
    ok = about.grab().save(output + QStringLiteral("/about-window.png")) && ok;
    std::printf("%s\n", ok ? "screenshots written" : "a screenshot could not be written");
    return ok ? 0 : 1;
}
