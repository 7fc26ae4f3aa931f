#include "browser/host/BrowserHost.h"

#include "browser/host/Environment.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace phv::browser {
namespace {

// A navigation counts as busy from the moment it is requested: the engine reports the
// start of a load only a little later, and a wait for the page must not end in between.
constexpr qint64 RequestGraceMs = 1500;
constexpr int CookieDeletionLimitMs = 3000;

int g_lastHandle = 0;

// The page of a program-driven browser: no dialogs, no pop-up windows, no console noise,
// no permissions.
class HostPage : public QWebEnginePage
{
public:
    explicit HostPage(QObject* parent) : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        // The process's proxy asks for its user and password; a refused password is not given
        // again and again (the page then shows the proxy's refusal).
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                    QString user;
                    QString password;
                    if (proxyCredentials(&user, &password)) {
                        authenticator->setUser(user);
                        authenticator->setPassword(password);
                    }
                });
        // Tests serve HTTPS on 127.0.0.1 with a certificate made on the spot; only they may
        // pass it, and only for that address. Every other certificate error is refused.
        connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
            if (qEnvironmentVariable("PLACEHARVEST_TEST_LOCAL_CERTIFICATES") == QLatin1String("1") &&
                error.url().host() == QLatin1String("127.0.0.1")) {
                QWebEngineCertificateError accepted = error;
                accepted.acceptCertificate();
            }
        });
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Keeps the list of cookies the engine holds, so that a deletion can wait until the
// engine has really dropped the cookie.
class CookieTracker : public QObject
{
public:
    static CookieTracker& instance()
    {
        static QPointer<CookieTracker> tracker;
        if (!tracker)
            tracker = new CookieTracker(QCoreApplication::instance());
        return *tracker;
    }

    QList<QNetworkCookie> matching(const QString& host, const QString& name) const
    {
        QList<QNetworkCookie> found;
        for (const QNetworkCookie& cookie : m_cookies) {
            if (QString::fromUtf8(cookie.name()) != name)
                continue;
            QString domain = cookie.domain();
            if (domain.startsWith(QLatin1Char('.')))
                domain.remove(0, 1);
            if (host.compare(domain, Qt::CaseInsensitive) == 0 ||
                host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive))
                found.append(cookie);
        }
        return found;
    }

    bool holds(const QNetworkCookie& cookie) const
    {
        for (const QNetworkCookie& held : m_cookies)
            if (held.hasSameIdentifier(cookie))
                return true;
        return false;
    }

private:
    explicit CookieTracker(QObject* parent) : QObject(parent)
    {
        QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
        connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
            for (QNetworkCookie& held : m_cookies)
                if (held.hasSameIdentifier(cookie)) {
                    held = cookie;
                    return;
                }
            m_cookies.append(cookie);
        });
        connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
            m_cookies.removeIf([&](const QNetworkCookie& held) { return held.hasSameIdentifier(cookie); });
        });
        store->loadAllCookies();
    }

    QList<QNetworkCookie> m_cookies;
};

// Refuses the downloads a harvest never reads (images, fonts, media) for pages of the given
// hosts: they are most of a map page's bytes, and proxy traffic is paid by the byte.
class MediaBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    static MediaBlocker& instance()
    {
        static QPointer<MediaBlocker> blocker;
        if (!blocker) {
            blocker = new MediaBlocker(QCoreApplication::instance());
            QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(blocker);
        }
        return *blocker;
    }

    void setHosts(const QStringList& hosts) { m_hosts = hosts; }
    static std::atomic<int>& blocked()
    {
        static std::atomic<int> count{0};
        return count;
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeImage:
        case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
            break;
        default:
            return;
        }
        if (m_hosts.isEmpty() || !m_hosts.contains(info.firstPartyUrl().host(), Qt::CaseInsensitive))
            return;
        info.block(true);
        ++blocked();
    }

private:
    explicit MediaBlocker(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
    QStringList m_hosts;
};

// Pumps events until done() holds or limitMs has passed, looking again every few ms. While a
// step runs, *current (when given) points at its loop, so that a callback can end the step at
// once instead of at the next look. Returns done().
bool pumpUntil(const std::function<bool()>& done, int limitMs, QPointer<QEventLoop>* current = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        const qint64 left = limitMs - timer.elapsed();
        if (left <= 0)
            return done();
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        tick.start(static_cast<int>(qMin<qint64>(left, 5)));
        if (current)
            *current = &loop;
        loop.exec();
    }
    return true;
}

// The answer of an engine call the caller waits for. Delivering it ends the wait at once:
// a page script costs its own run time, not a pump step on top.
template <typename T> struct PendingAnswer
{
    bool done = false;
    T value;
    QPointer<QEventLoop> loop;
    void deliver(const T& answer)
    {
        value = answer;
        done = true;
        if (loop)
            loop->quit();
    }
};

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString variantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QStringLiteral("NaN");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        if (number == std::floor(number) && std::fabs(number) < 1e21)
            return QString::number(number, 'f', 0);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts.append(variantToText(item));
        return parts.join(QLatin1Char(','));
    }
    case QMetaType::QVariantMap:
        return QStringLiteral("[object Object]");
    default:
        return value.toString();
    }
}

} // namespace

struct HostBrowser
{
    int handle = 0;
    QPointer<QWebEngineView> view;
    HostPage* page = nullptr;
    bool loading = false;
    bool requested = false;
    // The engine reported the end of the page's render process (a crash, a kill, or the
    // signal that ends the whole process group). No script or page read can be answered
    // any more: they get the null answer at once instead of waiting for their limit.
    bool renderEnded = false;
    int httpStatus = 0; // HTTP status of the last main-document load
    QElapsedTimer requestTimer;

    void markRequested()
    {
        requested = true;
        requestTimer.start();
    }

    bool busy() const
    {
        return !renderEnded && (loading || (requested && requestTimer.elapsed() < RequestGraceMs));
    }
};

namespace {
// Calls that need the render process answer at once, with the null answer, once it is gone.
bool renderProcessGone(const HostBrowser& browser, QString* error)
{
    if (!browser.renderEnded)
        return false;
    setError(error, QStringLiteral("The page's render process has ended"));
    return true;
}
} // namespace

struct BrowserHostState
{
    QHash<int, std::shared_ptr<HostBrowser>> browsers;
    int callLimitMs = 30000;
};

BrowserHost::BrowserHost() : m_state(std::make_unique<BrowserHostState>()) {}

BrowserHost::~BrowserHost()
{
    const QList<int> handles = m_state->browsers.keys();
    for (int handle : handles)
        FreeWebGadgetEx(handle, nullptr);
}

HostBrowser* BrowserHost::find(int handle, QString* error) const
{
    const auto it = m_state->browsers.constFind(handle);
    if (it == m_state->browsers.constEnd() || !(*it)->view) {
        setError(error, QStringLiteral("No browser with handle %1").arg(handle));
        return nullptr;
    }
    return it->get();
}

int BrowserHost::WebGadgetEx(int, int x, int y, int width, int height, const QString& startAddress, QWidget* parent,
                             QString* error)
{
    setError(error, {});
    if (!QCoreApplication::instance() || !qobject_cast<QCoreApplication*>(QCoreApplication::instance())) {
        setError(error, QStringLiteral("No application object"));
        return 0;
    }
    prepareEnvironment();
    markEngineStarted();
    (void)CookieTracker::instance();

    auto browser = std::make_shared<HostBrowser>();
    browser->handle = ++g_lastHandle;
    auto* view = new QWebEngineView(parent);
    auto* page = new HostPage(view);
    view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
    browser->view = view;
    browser->page = page;
    // The program drives the page; the user must not.
    view->setEnabled(false);
    view->setFocusPolicy(Qt::NoFocus);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setGeometry(x, y, qMax(1, width), qMax(1, height));

    HostBrowser* raw = browser.get();
    QObject::connect(page, &QWebEnginePage::loadStarted, view, [raw] {
        raw->loading = true;
        raw->requested = false;
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [raw](bool) {
        raw->loading = false;
        raw->requested = false;
    });
    QObject::connect(page, &QWebEnginePage::loadingChanged, view, [raw](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            raw->httpStatus = 0;
        else if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            raw->httpStatus = info.errorCode();
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                     [raw](QWebEnginePage::RenderProcessTerminationStatus, int) {
                         raw->renderEnded = true;
                         raw->loading = false;
                         raw->requested = false;
                     });
    m_state->browsers.insert(browser->handle, browser);

    view->show();
    if (!startAddress.isEmpty()) {
        const QUrl url(startAddress);
        if (url.isValid()) {
            browser->markRequested();
            page->load(url);
        }
    }
    return browser->handle;
}

int BrowserHost::SetWebGadgetExText(int handle, const QString& address, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (address.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        setError(error, QStringLiteral("Address not accepted: %1").arg(address));
        return 0;
    }
    browser->markRequested();
    browser->page->load(url);
    return 1;
}

QString BrowserHost::GetWebGadgetExText(int handle, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return {};
    return browser->page->url().toString();
}

int BrowserHost::SetWebGadgetExState(int handle, int state, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    if (state == host::StateStop) {
        browser->requested = false;
        browser->page->triggerAction(QWebEnginePage::Stop);
        return 1;
    }
    if (state == host::StateReload) {
        browser->markRequested();
        browser->page->triggerAction(QWebEnginePage::Reload);
        return 1;
    }
    setError(error, QStringLiteral("Unknown state %1").arg(state));
    return 0;
}

int BrowserHost::SetWebGadgetExItemText(int handle, int item, const QString& html, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    if (item != host::ItemHtml) {
        setError(error, QStringLiteral("Unknown item %1").arg(item));
        return 0;
    }
    browser->markRequested();
    browser->page->setHtml(html, QUrl(QStringLiteral("about:blank")));
    return 1;
}

QString BrowserHost::GetWebGadgetExItemText(int handle, int item, int capacity, QString* error)
{
    setError(error, {});
    const std::shared_ptr<HostBrowser> keep = m_state->browsers.value(handle);
    if (!find(handle, error))
        return {};
    if (item != host::ItemHtml) {
        setError(error, QStringLiteral("Unknown item %1").arg(item));
        return {};
    }
    if (renderProcessGone(*keep, error))
        return {};
    auto answer = std::make_shared<PendingAnswer<QString>>();
    keep->page->toHtml([answer](const QString& html) { answer->deliver(html); });
    if (!pumpUntil([answer, keep] { return answer->done || !keep->view || keep->renderEnded; }, m_state->callLimitMs,
                   &answer->loop) ||
        !answer->done) {
        if (!renderProcessGone(*keep, error))
            setError(error, QStringLiteral("The page did not hand over its HTML in time"));
        return {};
    }
    return capacity >= 0 ? answer->value.left(capacity) : answer->value;
}

int BrowserHost::FreeWebGadgetEx(int handle, QString* error)
{
    setError(error, {});
    const std::shared_ptr<HostBrowser> browser = m_state->browsers.take(handle);
    if (!browser || !browser->view) {
        setError(error, QStringLiteral("No browser with handle %1").arg(handle));
        return 0;
    }
    QWebEngineView* view = browser->view;
    browser->view = nullptr;
    browser->page = nullptr;
    view->hide();
    // The page first: a view deletes a page it owns only after itself, and the engine
    // expects the page gone before the profile is released at exit.
    QWebEnginePage* page = view->page();
    view->setPage(nullptr);
    delete page;
    delete view;
    return 1;
}

int BrowserHost::IsWebGadgetEx(int handle, QString* error)
{
    setError(error, {});
    return find(handle, error) ? 1 : 0;
}

int BrowserHost::HideWebGadgetEx(int handle, int hide, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    browser->view->setVisible(hide == 0);
    return 1;
}

int BrowserHost::HideWebGadgetExDevTools(int handle, int, QString* error)
{
    setError(error, {});
    return find(handle, error) ? 1 : 0;
}

QString BrowserHost::ExecuteWebGadgetExJavaScript(int handle, const QString& script, int resultCapacity, QString* error)
{
    setError(error, {});
    const std::shared_ptr<HostBrowser> keep = m_state->browsers.value(handle);
    if (!find(handle, error))
        return {};
    if (renderProcessGone(*keep, error))
        return {};
    auto answer = std::make_shared<PendingAnswer<QVariant>>();
    keep->page->runJavaScript(script, QWebEngineScript::MainWorld,
                              [answer](const QVariant& value) { answer->deliver(value); });
    if (!pumpUntil([answer, keep] { return answer->done || !keep->view || keep->renderEnded; }, m_state->callLimitMs,
                   &answer->loop) ||
        !answer->done) {
        if (!renderProcessGone(*keep, error))
            setError(error, QStringLiteral("The script did not finish in time"));
        return {};
    }
    const QString text = variantToText(answer->value);
    return resultCapacity >= 0 ? text.left(resultCapacity) : text;
}

int BrowserHost::GetWebGadgetExAttribute(int handle, int attribute, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    if (attribute == host::AttributeBusy)
        return browser->busy() ? 1 : 0;
    if (attribute == host::AttributeZoom)
        return static_cast<int>(std::lround(browser->page->zoomFactor() * 100.0));
    setError(error, QStringLiteral("Unknown attribute %1").arg(attribute));
    return 0;
}

int BrowserHost::SetWebGadgetExAttribute(int handle, int attribute, int value, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    if (attribute != host::AttributeZoom) {
        setError(error, QStringLiteral("Attribute %1 cannot be set").arg(attribute));
        return 0;
    }
    // The engine accepts zoom factors from 25 % to 500 %.
    if (value < 25 || value > 500) {
        setError(error, QStringLiteral("Zoom %1 % out of range (25 to 500)").arg(value));
        return 0;
    }
    browser->page->setZoomFactor(value / 100.0);
    return 1;
}

int BrowserHost::SetWebGadgetExProxyNew(int handle, const QString& proxy, int flag, QString* error)
{
    setError(error, {});
    if (!find(handle, error))
        return 0;
    if (proxy.trimmed().isEmpty() && flag == 0)
        return 1; // the engine is started without proxy
    setError(error, QStringLiteral("A proxy per browser is not supported"));
    return 0;
}

QString BrowserHost::GetWebGadgetExCachePath(int handle, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return {};
    const QWebEngineProfile* profile = browser->page->profile();
    return profile->isOffTheRecord() ? QString() : profile->cachePath();
}

int BrowserHost::SetGPUDisabled(int disabled, QString* error)
{
    setError(error, {});
    if (disabled == 0)
        return 1;
    if (disableGpuBeforeStart())
        return 1;
    setError(error, QStringLiteral("GPU use can only be turned off before the first browser is created"));
    return 0;
}

int BrowserHost::WebGadgetExDeleteCookies(int handle, const QString& origin, const QString& cookieName, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    if (!browser)
        return 0;
    const QUrl url(origin.trimmed());
    if (!url.isValid() || url.host().isEmpty() || cookieName.isEmpty()) {
        setError(error, QStringLiteral("Cannot delete cookie '%1' of '%2'").arg(cookieName, origin));
        return 0;
    }
    CookieTracker& tracker = CookieTracker::instance();
    const QList<QNetworkCookie> doomed = tracker.matching(url.host(), cookieName);
    QWebEngineCookieStore* store = browser->page->profile()->cookieStore();
    store->deleteCookie(QNetworkCookie(cookieName.toUtf8()), url);
    // Also delete the exact cookies known, whatever their path: the engine matches the
    // origin's path otherwise.
    for (const QNetworkCookie& cookie : doomed)
        store->deleteCookie(cookie);
    const bool gone = pumpUntil(
        [&] {
            for (const QNetworkCookie& cookie : doomed)
                if (tracker.holds(cookie))
                    return false;
            return true;
        },
        CookieDeletionLimitMs);
    if (!gone) {
        setError(error, QStringLiteral("Cookie '%1' of '%2' is still there").arg(cookieName, origin));
        return 0;
    }
    return 1;
}

int BrowserHost::GetWebGadgetExHttpStatus(int handle, QString* error)
{
    setError(error, {});
    HostBrowser* browser = find(handle, error);
    return browser ? browser->httpStatus : 0;
}

int BrowserHost::SetWebGadgetExMediaBlocking(const QStringList& hosts, QString* error)
{
    setError(error, {});
    if (!QCoreApplication::instance()) {
        setError(error, QStringLiteral("No application object"));
        return 0;
    }
    prepareEnvironment();
    QStringList names;
    for (const QString& host : hosts) {
        const QString name = host.trimmed().toLower();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    MediaBlocker::instance().setHosts(names);
    return 1;
}

int BrowserHost::blockedMediaRequests()
{
    return MediaBlocker::blocked().load();
}

bool BrowserHost::renderProcessEnded(int handle) const
{
    HostBrowser* browser = find(handle, nullptr);
    return browser && browser->renderEnded;
}

QWidget* BrowserHost::browserWidget(int handle) const
{
    HostBrowser* browser = find(handle, nullptr);
    return browser ? browser->view.data() : nullptr;
}

void BrowserHost::setCallLimit(int milliseconds)
{
    m_state->callLimitMs = qMax(1, milliseconds);
}

} // namespace phv::browser
