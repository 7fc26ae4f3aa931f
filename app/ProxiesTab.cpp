#include "app/ProxiesTab.h"

#include "common/Endpoints.h"
#include "common/MessageIds.h"
#include "core/AppContext.h"
#include "core/BrowsersPerProxy.h"
#include "proxy/ProxyCheck.h"
#include "proxy/ProxyList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace phv::ui {

namespace {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

ProxiesTab::ProxiesTab(AppContext& context, QString listPath, QWidget* parent)
    : QWidget(parent), m_context(context), m_listPath(std::move(listPath))
{
    setObjectName(QStringLiteral("Panel_Configuracion_PanelCfgTabProxies"));
    m_checker = [this](const proxy::ProxyAddress& address) {
        const QUrl site(m_context.endpoints.mapSite + QStringLiteral("/maps?hl=en"));
        return proxy::checkLine(address,
                                proxy::checkProxy(address, site, block::blockRecognisers(m_context.endpoints)));
    };

    m_use = new QCheckBox(QStringLiteral("Harvest through these proxies"), this);
    m_use->setObjectName(QStringLiteral("Gadget_Configuracion_CheckBoxProxyUsar"));
    m_rotate = new QCheckBox(QStringLiteral("Switch to the next proxy when the site blocks one"), this);
    m_rotate->setObjectName(QStringLiteral("Gadget_Configuracion_CheckBoxProxyRotar"));
    // More browsers than addresses: the user accepts that the site sees them behind one.
    auto* perProxyLabel = new QLabel(m_context.language.message(msg::BrowsersPerProxy), this);
    m_perProxy = new QSpinBox(this);
    m_perProxy->setObjectName(QStringLiteral("Gadget_Configuracion_SpinProxyNavegadores"));
    m_perProxy->setRange(1, kMostBrowsersPerProxy);
    perProxyLabel->setBuddy(m_perProxy);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Gadget_Configuracion_ListProxies"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("Gadget_Configuracion_StringProxy"));
    m_line->setPlaceholderText(QStringLiteral("http://user:password@host:port or socks5://host:port"));
    // The line may hold a password: masked while it is typed, shown only on request.
    m_line->setEchoMode(QLineEdit::Password);
    auto* reveal = new QCheckBox(QStringLiteral("Show"), this);
    reveal->setObjectName(QStringLiteral("Gadget_Configuracion_CheckBoxProxyShow"));
    auto* add = makeButton(this, QStringLiteral("Gadget_Configuracion_ButtonProxyAdd"), QStringLiteral("Add"));
    m_paste = new QPlainTextEdit(this);
    m_paste->setObjectName(QStringLiteral("Gadget_Configuracion_EditorProxiesPaste"));
    m_paste->setPlaceholderText(QStringLiteral("Paste many proxies here, one a line"));
    m_paste->setMaximumHeight(70);
    auto* pasteMany =
        makeButton(this, QStringLiteral("Gadget_Configuracion_ButtonProxyPaste"), QStringLiteral("Add pasted"));
    auto* remove =
        makeButton(this, QStringLiteral("Gadget_Configuracion_ButtonProxyRemove"), QStringLiteral("Remove"));
    auto* test = makeButton(this, QStringLiteral("Gadget_Configuracion_ButtonProxyTest"), QStringLiteral("Test"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Gadget_Configuracion_TextProxyStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_use);
    layout->addWidget(m_rotate);
    auto* perProxyRow = new QHBoxLayout;
    perProxyRow->addWidget(perProxyLabel);
    perProxyRow->addWidget(m_perProxy);
    perProxyRow->addStretch(1);
    layout->addLayout(perProxyRow);
    layout->addWidget(m_list, 1);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_line, 1);
    addRow->addWidget(reveal);
    addRow->addWidget(add);
    layout->addLayout(addRow);
    auto* pasteRow = new QHBoxLayout;
    pasteRow->addWidget(m_paste, 1);
    pasteRow->addWidget(pasteMany);
    layout->addLayout(pasteRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addWidget(test);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(add, &QPushButton::clicked, this, [this] {
        addLines(m_line->text());
        m_line->clear();
    });
    connect(m_line, &QLineEdit::returnPressed, add, &QPushButton::click);
    connect(reveal, &QCheckBox::toggled, this,
            [this](bool on) { m_line->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    connect(pasteMany, &QPushButton::clicked, this, [this] {
        addLines(m_paste->toPlainText());
        m_paste->clear();
    });
    connect(remove, &QPushButton::clicked, this, &ProxiesTab::removeSelected);
    connect(test, &QPushButton::clicked, this, &ProxiesTab::testSelected);
    connect(m_use, &QCheckBox::clicked, this, [this](bool on) {
        m_context.config.usarProxy = on && !m_proxies.isEmpty() ? 1 : 0;
        if (on && m_proxies.isEmpty()) {
            m_use->setChecked(false);
            setStatus(QStringLiteral("Add a proxy first: an empty list means no proxy."));
        }
    });
    connect(m_rotate, &QCheckBox::clicked, this,
            [this](bool on) { m_context.config.proxyAutoRotar = on ? 1 : 0; });
    connect(m_perProxy, qOverload<int>(&QSpinBox::valueChanged), this, [](int count) { setBrowsersPerProxy(count); });
    reload();
}

void ProxiesTab::reload()
{
    const proxy::ProxyList list = proxy::readProxyList(m_listPath);
    m_proxies = list.proxies;
    showList();
    setStatus(list.problems.join(QLatin1Char('\n')));
}

void ProxiesTab::showList()
{
    m_list->clear();
    for (const proxy::ProxyAddress& address : m_proxies)
        m_list->addItem(address.displayText());
    if (m_proxies.isEmpty())
        m_context.config.usarProxy = 0;
    m_use->setChecked(m_context.config.usarProxy == 1);
    m_rotate->setChecked(m_context.config.proxyAutoRotar == 1);
    const QSignalBlocker blocker(m_perProxy);
    m_perProxy->setValue(browsersPerProxy());
}

QString ProxiesTab::statusText() const
{
    return m_status->text();
}

void ProxiesTab::setStatus(const QString& text)
{
    m_status->setText(text);
}

bool ProxiesTab::save()
{
    QString error;
    if (!proxy::writeProxyList(m_listPath, m_proxies, &error)) {
        setStatus(QStringLiteral("%1 cannot be written: %2").arg(QFileInfo(m_listPath).fileName(), error));
        return false;
    }
    return true;
}

void ProxiesTab::addLines(const QString& text)
{
    const proxy::ProxyList pasted = proxy::parseProxyList(text, QStringLiteral("pasted text"));
    int added = 0;
    int updated = 0;
    for (const proxy::ProxyAddress& address : pasted.proxies) {
        // A proxy already listed (same masked form) takes the new password.
        const auto known = std::find_if(m_proxies.begin(), m_proxies.end(), [&](const proxy::ProxyAddress& listed) {
            return listed.displayText() == address.displayText();
        });
        if (known == m_proxies.end()) {
            m_proxies.append(address);
            ++added;
        } else if (!(*known == address)) {
            *known = address;
            ++updated;
        }
    }
    QStringList lines = pasted.problems;
    if (added + updated > 0 && save()) {
        if (updated > 0)
            lines.prepend(QStringLiteral("%1 passwords changed.").arg(updated));
        lines.prepend(QStringLiteral("%1 proxies added.").arg(added));
    }
    showList();
    setStatus(lines.join(QLatin1Char('\n')));
}

void ProxiesTab::removeSelected()
{
    QVector<int> rows;
    for (const QListWidgetItem* item : m_list->selectedItems())
        rows.append(m_list->row(item));
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        m_proxies.removeAt(row);
    if (!rows.isEmpty() && save())
        setStatus(QStringLiteral("%1 proxies removed.").arg(rows.size()));
    showList();
}

void ProxiesTab::testSelected()
{
    QVector<int> rows;
    for (const QListWidgetItem* item : m_list->selectedItems())
        rows.append(m_list->row(item));
    if (rows.isEmpty())
        for (int row = 0; row < m_proxies.size(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows) {
        setStatus(QStringLiteral("Testing %1 ...").arg(m_proxies.at(row).displayText()));
        QApplication::processEvents();
        lines.append(m_checker(m_proxies.at(row)));
    }
    setStatus(lines.join(QLatin1Char('\n')));
}

} // namespace phv::ui
