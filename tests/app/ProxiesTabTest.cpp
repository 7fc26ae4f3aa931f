// The "Proxies" tab of the configuration window: add, paste many, remove and test, the list
// file written with mode 0600, passwords never shown, the switch that needs a list, gateway
// lines and "browsers per proxy".
#include "app/ProxiesTab.h"
#include "core/AppContext.h"
#include "core/BrowsersPerProxy.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <sys/stat.h>

using phv::ui::ProxiesTab;

namespace {

template <typename T> T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QStringList shown(QListWidget* list)
{
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

} // namespace

TEST(ProxiesTabTest, AddPasteRemoveAndTestKeepTheListFileAndShowNoPassword)
{
    phv_test::TemporaryProgramHome home;
    const QString path = home.path(QStringLiteral("proxies.txt"));
    AppContext context;
    context.config.usarProxy = 1; // a switch left on with no list is turned off
    ProxiesTab tab(context, path);
    EXPECT_EQ(context.config.usarProxy, 0);
    auto* list = child<QListWidget>(tab, "Gadget_Configuracion_ListProxies");
    auto* line = child<QLineEdit>(tab, "Gadget_Configuracion_StringProxy");
    auto* paste = child<QPlainTextEdit>(tab, "Gadget_Configuracion_EditorProxiesPaste");
    auto* use = child<QCheckBox>(tab, "Gadget_Configuracion_CheckBoxProxyUsar");
    ASSERT_TRUE(list && line && paste && use);

    use->click();
    EXPECT_EQ(context.config.usarProxy, 0);
    EXPECT_FALSE(use->isChecked());

    line->setText(QStringLiteral("http://ann:s3cret@10.0.0.1:8080"));
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyAdd")->click();
    EXPECT_EQ(shown(list), QStringList{QStringLiteral("http://ann:***@10.0.0.1:8080")});
    paste->setPlainText(QStringLiteral("socks5://10.0.0.2:1080\nhttp://bob:s3cret@10.0.0.3\n"
                                       "http://ann:s3cret@10.0.0.1:8080\nhttp://10.0.0.4:3128\n"));
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyPaste")->click();
    EXPECT_EQ(shown(list), (QStringList{QStringLiteral("http://ann:***@10.0.0.1:8080"),
                                        QStringLiteral("socks5://10.0.0.2:1080"), QStringLiteral("http://10.0.0.4:3128")}));
    EXPECT_TRUE(tab.statusText().contains(QStringLiteral("pasted text line 2: the port"))) << tab.statusText().toStdString();
    EXPECT_FALSE(tab.statusText().contains(QStringLiteral("s3cret")));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(phv_test::readFile(path).contains("http://ann:s3cret@10.0.0.1:8080"));

    // The same proxy pasted with another password takes the new one.
    paste->setPlainText(QStringLiteral("http://ann:n3w-pw@10.0.0.1:8080"));
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyPaste")->click();
    EXPECT_EQ(list->count(), 3);
    EXPECT_TRUE(phv_test::readFile(path).contains("http://ann:n3w-pw@10.0.0.1:8080"));
    EXPECT_FALSE(tab.statusText().contains(QStringLiteral("n3w-pw")));

    use->click();
    EXPECT_EQ(context.config.usarProxy, 1);

    list->item(1)->setSelected(true);
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyRemove")->click();
    EXPECT_EQ(shown(list), (QStringList{QStringLiteral("http://ann:***@10.0.0.1:8080"),
                                        QStringLiteral("http://10.0.0.4:3128")}));
    EXPECT_FALSE(phv_test::readFile(path).contains("10.0.0.2"));

    // Test: the selected proxies, or all of them when none is selected.
    QStringList tested;
    tab.setChecker([&](const phv::proxy::ProxyAddress& address) {
        tested << address.password;
        return address.displayText() + QStringLiteral(": works");
    });
    list->clearSelection();
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyTest")->click();
    EXPECT_EQ(tested, (QStringList{QStringLiteral("n3w-pw"), QString()}));
    EXPECT_EQ(tab.statusText(), QStringLiteral("http://ann:***@10.0.0.1:8080: works\nhttp://10.0.0.4:3128: works"));

    // A new tab reads the same list back; an emptied list turns the switch off.
    ProxiesTab again(context, path);
    EXPECT_EQ(again.proxies().size(), 2);
    auto* againList = child<QListWidget>(again, "Gadget_Configuracion_ListProxies");
    againList->selectAll();
    child<QPushButton>(again, "Gadget_Configuracion_ButtonProxyRemove")->click();
    EXPECT_EQ(againList->count(), 0);
    EXPECT_EQ(context.config.usarProxy, 0);
}

// A gateway line keeps its placeholder in the list and the file; "browsers per proxy" is kept
// across tabs and starts at 1.
TEST(ProxiesTabTest, AGatewayLineAndTheBrowsersPerProxyAreKept)
{
    phv_test::TemporaryProgramHome home;
    const QString path = home.path(QStringLiteral("proxies.txt"));
    AppContext context;
    ProxiesTab tab(context, path);
    auto* perProxy = child<QSpinBox>(tab, "Gadget_Configuracion_SpinProxyNavegadores");
    ASSERT_TRUE(perProxy);
    EXPECT_EQ(perProxy->value(), 1);
    EXPECT_EQ(phv::browsersPerProxy(), 1);
    perProxy->setValue(3);
    EXPECT_EQ(phv::browsersPerProxy(), 3);

    auto* line = child<QLineEdit>(tab, "Gadget_Configuracion_StringProxy");
    line->setText(QStringLiteral("http://user-session-{session}:s3cret@gate.example:7000"));
    child<QPushButton>(tab, "Gadget_Configuracion_ButtonProxyAdd")->click();
    EXPECT_EQ(shown(child<QListWidget>(tab, "Gadget_Configuracion_ListProxies")),
              QStringList{QStringLiteral("http://user-session-{session}:***@gate.example:7000")});
    EXPECT_TRUE(phv_test::readFile(path).contains("http://user-session-{session}:s3cret@gate.example:7000"));

    ProxiesTab again(context, path);
    EXPECT_EQ(child<QSpinBox>(again, "Gadget_Configuracion_SpinProxyNavegadores")->value(), 3);
    ASSERT_EQ(again.proxies().size(), 1);
    EXPECT_TRUE(again.proxies().first().isGateway());
}
