// The update window offscreen: its controls, sizes and texts, and the main window it
// disables while it is open.

#include "update/gui/UpdateWindow.h"
#include "UpdateTestServer.h"
#include "support/TestFiles.h"
#include "core/AppContext.h"
#include "update/StartupSteps.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSignature.h"
#include "update/gui/ProgramUpdateSteps.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace phv::update;

namespace {

// A label that is not found gives a text no expectation matches, so the test fails with a readable
// message instead of a null pointer.
QString labelText(QWidget& window, const char* name)
{
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

TEST(UpdateWindow, ControlsSizesAndTexts)
{
    LanguageTable language;
    language.seedControlTexts();
    QWidget main;
    main.show();
    UpdateWindow window(language, &main, phv::ProgramEnvironment::fromProcess().waitScale);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Actualización OnLine"));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text73"), QStringLiteral("Tu versión:"));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text74"), QStringLiteral("Última Versión:"));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_VersionInternet"), QStringLiteral("Descargando...."));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_Downloading"), QStringLiteral("Progreso de descarga"));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_DownloadingB"), QStringLiteral("Archivo"));
    auto* download = window.findChild<QPushButton*>(QStringLiteral("Gadget_Update_Button_Descargar"));
    auto* leave = window.findChild<QPushButton*>(QStringLiteral("Gadget_Update_Button_Cancelar"));
    auto* box = window.findChild<QCheckBox*>(QStringLiteral("Gadget_Update_CheckBox_ComprobarActualizacion"));
    auto* bar = window.findChild<QProgressBar*>();
    ASSERT_TRUE(download && leave && box && bar);
    EXPECT_EQ(download->text(), QStringLiteral("Descargar  Nueva Versión"));
    EXPECT_EQ(leave->text(), QStringLiteral("Salir"));
    EXPECT_EQ(box->text(), QStringLiteral("Buscar actualización al inicio del programa"));

    box->setChecked(true);
    window.showChecking(QStringLiteral("2022120516171"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(window.size(), QSize(305, 110));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_VersionLocal"), QStringLiteral("2022120516171"));
    EXPECT_FALSE(window.checkAtStart());
    EXPECT_EQ(bar->value(), 0);

    window.showPublishedStamp(QStringLiteral("2099010100000"));
    window.showDownloadPass(QStringLiteral("(0 de 3)"));
    EXPECT_EQ(window.size(), QSize(305, 350));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_VersionInternet"), QStringLiteral("2099010100000"));
    window.showFileCounter(QStringLiteral("(2 de 3)"));
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_DownloadingCurrentFile"), QStringLiteral("(2 de 3)"));
    window.setProgressMaximum(5000000000LL); // above what an int holds
    window.setProgressValue(2500000000LL);
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), 0.5, 0.01);

    EXPECT_FALSE(window.leaveRequested());
    leave->click();
    EXPECT_TRUE(window.leaveRequested());
    window.finish();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

TEST(UpdateWindow, ClosesAfterACheckWithNothingNewer)
{
    phv_test::TemporaryProgramHome home;
    UpdateTestServer server;
    server.serveSigned(QStringLiteral("lastversion.dat"), QByteArray("VERSION#2000000000000#p#http://x/#\r\n"));
    AppContext context;
    context.language.seedControlTexts();
    QWidget main;
    main.show();
    UpdateWindow window(context.language, &main, context.environment.waitScale);
    UpdateCheckOptions options;
    options.download = DownloadSettings{home.path(), false, {}};
    options.manifestUrl = server.url(QStringLiteral("lastversion.dat"));
    options.publicKey = parsePublicKey(testkeys::publicKeyHex());
    options.runningProgram = home.path(QStringLiteral("placeharvest"));
    options.view = &window;
    EXPECT_EQ(runUpdateCheck(context, options), UpdateResult::NoUpdate);
    EXPECT_EQ(labelText(window, "Gadget_Update_Text_VersionInternet"), QStringLiteral("2000000000000"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(context.config.autoUpdate, 0);
}

TEST(UpdateWindow, StartUpHooksRunTheStepsWithTheWindow)
{
    phv_test::TemporaryProgramHome home;
    UpdateTestServer server;
    QWidget main;
    main.show();
    ProgramUpdateSteps steps(&main);
    const auto showProgress = [](const QString&) {};

    AppContext context; // no update server configured: nothing happens
    forgetChosenUpdateServer(context);
    steps.chooseUpdateServer(context);
    EXPECT_FALSE(steps.checkForUpdate(context, showProgress));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(main.isEnabled());

    context.endpoints.updateServer = server.url();
    context.endpoints.updatePublicKey = testkeys::publicKeyHex();
    server.serve(QStringLiteral(".soft/.placeharvest/lastversion.dat"), QByteArray("probe"));
    server.serveSigned(QStringLiteral(".soft/.placeharvest32/lastversion.dat"),
                       QByteArray("VERSION#2000000000000#p#http://x/#"));
    steps.chooseUpdateServer(context);
    EXPECT_EQ(chosenUpdateServer(context), server.url());
    EXPECT_FALSE(steps.checkForUpdate(context, showProgress));
    EXPECT_EQ(server.requestCount(QStringLiteral(".soft/.placeharvest32/lastversion.dat")), 1);
    EXPECT_TRUE(main.isEnabled());
}
