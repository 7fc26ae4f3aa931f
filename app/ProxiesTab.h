#pragma once
// The "Proxies" tab of the configuration window: the proxy list of the program folder
// ("proxies.txt", mode 0600) with add, paste many, remove and test, and the settings'
// switches "use proxies" (usarProxy) and "rotate on a block" (proxyAutoRotar), and "browsers
// per proxy" (core/BrowsersPerProxy.h). The list shows every proxy masked; passwords never
// appear in the window. A gateway line shows with its "{session}" placeholder.

#include "proxy/ProxyAddress.h"

#include <QVector>
#include <QWidget>

#include <functional>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace phv::ui {

class ProxiesTab : public QWidget
{
    Q_OBJECT
public:
    // listPath: the list file (the program folder's proxies.txt).
    ProxiesTab(AppContext& context, QString listPath, QWidget* parent = nullptr);

    // Reads the list file and shows it with the settings' switches.
    void reload();
    const QVector<proxy::ProxyAddress>& proxies() const { return m_proxies; }
    // The line under the list: what the last step did or found.
    QString statusText() const;
    // The test of one proxy (the plain HTTP check by default); tests hand in their own.
    void setChecker(std::function<QString(const proxy::ProxyAddress&)> checker) { m_checker = std::move(checker); }

private:
    void addLines(const QString& text);
    void removeSelected();
    void testSelected();
    bool save();
    void showList();
    void setStatus(const QString& text);

    AppContext& m_context;
    QString m_listPath;
    QVector<proxy::ProxyAddress> m_proxies;
    std::function<QString(const proxy::ProxyAddress&)> m_checker;
    QCheckBox* m_use = nullptr;
    QCheckBox* m_rotate = nullptr;
    QSpinBox* m_perProxy = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_paste = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace phv::ui
