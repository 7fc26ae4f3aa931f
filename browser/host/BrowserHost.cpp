#include "browser/host/BrowserHost.h"

#include "browser/host/CookieTracker.h"
#include "browser/host/EngineAnswer.h"
#include "browser/host/Environment.h"
#include "browser/host/HostPage.h"
#include "browser/host/MediaBlocker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkCookie>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <cmath>
#include <memory>

namespace phv::browser {
namespace {

// A navigation counts as busy from the moment it is requested: the engine reports the
// start of a load only a little later, and a wait for the page must not end in between.
constexpr qint64 RequestGraceMs = 1500;
// Separate from the call limit that setCallLimit() changes, which covers only scripts and page
// HTML.
constexpr int CookieDeletionLimitMs = 3000;
constexpr int MinimumZoomPercent = 25;
constexpr int MaximumZoomPercent = 500;

// Shared by all hosts of the process and raised before use: the first browser gets 1, and a host
// created later continues the count instead of reusing ids.
BrowserId g_lastId = NoBrowser;

// Accepts a null pointer, so callers pass their optional error argument on unchecked. An empty
// text clears an earlier error.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Capacity counts UTF-16 units: 3 turns "ElementoNulo" into "Ele", 0 gives an empty text and a
// negative value keeps everything.
QString cut(const QString& text, int capacity)
{
    return capacity >= 0 ? text.left(capacity) : text;
}

} // namespace

struct HostBrowser
{
    BrowserId id = NoBrowser;
    QPointer<QWebEngineView> view;
    HostPage* page = nullptr;
    bool loading = false;
    bool requested = false;
    // The engine reported the end of the page's render process (a crash, a kill, or the
    // signal that ends the whole process group). No script or page read can be answered
    // any more: they get no answer at once instead of waiting for their limit.
    bool renderEnded = false;
    int httpStatus = 0; // HTTP status of the last main-document load
    QString loadError;  // why the last main-document load reached no server; empty: it did
    QElapsedTimer requestTimer;

    // Call this before handing the request to the engine, so that a start signal arriving early
    // clears the flag rather than being overwritten by it.
    void markRequested()
    {
        requested = true;
        requestTimer.start();
    }

    // If the start is reported after 300 ms, loading takes over until the load finishes. If no
    // start is ever reported, the request counts as busy at 1499 ms and no longer at 1500 ms, so a
    // caller polling for the page is not held forever.
    bool busy() const
    {
        return !renderEnded && (loading || (requested && requestTimer.elapsed() < RequestGraceMs));
    }

    // Calls that need the render process fail at once once it is gone.
    bool renderGone(QString* error) const
    {
        if (!renderEnded)
            return false;
        setError(error, QStringLiteral("The page's render process has ended"));
        return true;
    }
};

struct BrowserHostState
{
    QHash<BrowserId, std::shared_ptr<HostBrowser>> browsers;
    int callLimitMs = 30000;
    bool acceptLocalCertificates = false;
    // Made with the first browser (the tracker) or the first blocking request (the blocker):
    // both need the engine's default profile, which needs the application object.
    std::unique_ptr<CookieTracker> cookies;
    std::unique_ptr<MediaBlocker> media;
};

namespace {

// Waits for an engine answer that `ask` requests; no answer once the browser or its render
// process goes, or at the call limit.
template <typename T, typename Ask>
std::optional<T> waitForAnswer(const std::shared_ptr<HostBrowser>& keep, int limitMs, const QString& lateText,
                               QString* error, Ask ask)
{
    // Shared with the engine's callback, which may still fire after the limit has passed and this
    // function has returned. A local variable would then be written to after its lifetime.
    auto answer = std::make_shared<PendingAnswer<T>>();
    ask([answer](const T& value) { answer->deliver(value); });
    // Ends early when close() clears the view or the render process dies, as no useful answer can
    // be expected then.
    pumpUntil([answer, keep] { return answer->done || !keep->view || keep->renderEnded; }, limitMs, &answer->loop);
    // Checked before the failure causes, so an answer that arrived just before the browser went
    // away is still returned.
    if (answer->done)
        return answer->value;
    if (!keep->renderGone(error))
        setError(error, lateText);
    return std::nullopt;
}

} // namespace

BrowserHost::BrowserHost(bool acceptLocalCertificates) : m_state(std::make_unique<BrowserHostState>())
{
    m_state->acceptLocalCertificates = acceptLocalCertificates;
}

BrowserHost::~BrowserHost()
{
    // The ids are copied first because close() removes entries from the table, which must not
    // happen while iterating over it.
    const QList<BrowserId> ids = m_state->browsers.keys();
    for (BrowserId id : ids)
        close(id);
}

// An entry whose view has already been deleted counts as unknown, so a non-null result has a live
// view at that moment. The pointer is borrowed: do not use it after handling events, because
// close() may have released the record meanwhile.
HostBrowser* BrowserHost::find(BrowserId id, QString* error) const
{
    setError(error, {});
    const auto it = m_state->browsers.constFind(id);
    if (it == m_state->browsers.constEnd() || !(*it)->view) {
        setError(error, QStringLiteral("No browser with id %1").arg(id));
        return nullptr;
    }
    return it->get();
}

BrowserId BrowserHost::create(const QRect& geometry, const QString& startAddress, QWidget* parent, QString* error)
{
    setError(error, {});
    if (!QCoreApplication::instance()) {
        setError(error, QStringLiteral("No application object"));
        return NoBrowser;
    }
    prepareEnvironment();
    markEngineStarted();
    if (!m_state->cookies)
        m_state->cookies = std::make_unique<CookieTracker>();

    auto browser = std::make_shared<HostBrowser>();
    browser->id = ++g_lastId;
    auto* view = new QWebEngineView(parent);
    auto* page = new HostPage(view, m_state->acceptLocalCertificates);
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
    view->setGeometry(geometry.x(), geometry.y(), qMax(1, geometry.width()), qMax(1, geometry.height()));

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
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            raw->httpStatus = 0;
            raw->loadError.clear();
        } else if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            raw->httpStatus = info.errorCode();
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                   (info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
                    info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain)) {
            // The engine shows its own error page, which no recogniser should take for the site's.
            raw->loadError = info.errorString() + QStringLiteral(" (") + QString::number(info.errorCode()) +
                             QLatin1Char(')');
        }
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                     [raw](QWebEnginePage::RenderProcessTerminationStatus, int) {
                         raw->renderEnded = true;
                         raw->loading = false;
                         raw->requested = false;
                     });
    m_state->browsers.insert(browser->id, browser);

    view->show();
    if (!startAddress.isEmpty()) {
        const QUrl url(startAddress);
        if (url.isValid()) {
            browser->markRequested();
            page->load(url);
        }
    }
    return browser->id;
}

// The record leaves the table first, so any call made during the teardown finds the id unknown.
// The local shared pointer keeps the record valid until the widgets are gone.
bool BrowserHost::close(BrowserId id, QString* error)
{
    setError(error, {});
    const std::shared_ptr<HostBrowser> browser = m_state->browsers.take(id);
    if (!browser || !browser->view) {
        setError(error, QStringLiteral("No browser with id %1").arg(id));
        return false;
    }
    QWebEngineView* view = browser->view;
    // Clearing the view is also the signal that ends a waitForAnswer() still running for this
    // browser further up the call stack.
    browser->view = nullptr;
    browser->page = nullptr;
    view->hide();
    // The page first: a view deletes a page it owns only after itself, and the engine
    // expects the page gone before the profile is released at exit.
    QWebEnginePage* page = view->page();
    view->setPage(nullptr);
    delete page;
    delete view;
    return true;
}

bool BrowserHost::isOpen(BrowserId id) const
{
    return find(id, nullptr) != nullptr;
}

// True means only that the load was requested; its outcome shows later in isBusy() and
// httpStatus(). A bare host name parses as a relative path without a scheme and is refused.
bool BrowserHost::navigate(BrowserId id, const QString& address, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (address.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        setError(error, QStringLiteral("Address not accepted: %1").arg(address));
        return false;
    }
    browser->markRequested();
    browser->page->load(url);
    return true;
}

QString BrowserHost::url(BrowserId id, QString* error) const
{
    HostBrowser* browser = find(id, error);
    return browser ? browser->page->url().toString() : QString();
}

bool BrowserHost::stop(BrowserId id, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    // A request the engine has not started yet stops counting as busy at once. A load already
    // under way stays busy until the engine reports its end.
    browser->requested = false;
    browser->page->triggerAction(QWebEnginePage::Stop);
    return true;
}

bool BrowserHost::reload(BrowserId id, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    browser->markRequested();
    browser->page->triggerAction(QWebEnginePage::Reload);
    return true;
}

bool BrowserHost::setHtml(BrowserId id, const QString& html, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    // Setting HTML is an asynchronous load as well, so it is marked like a navigation and callers
    // can wait on isBusy().
    browser->markRequested();
    browser->page->setHtml(html, QUrl(QStringLiteral("about:blank")));
    return true;
}

std::optional<QString> BrowserHost::html(BrowserId id, int capacity, QString* error)
{
    if (!find(id, error))
        return std::nullopt;
    // The wait handles events, and one of them may close this browser. Holding the shared pointer
    // keeps the record readable; the plain pointer from find() would not.
    const std::shared_ptr<HostBrowser> keep = m_state->browsers.value(id);
    if (keep->renderGone(error))
        return std::nullopt;
    const std::optional<QString> html = waitForAnswer<QString>(
        keep, m_state->callLimitMs, QStringLiteral("The page did not hand over its HTML in time"), error,
        [&](auto deliver) { keep->page->toHtml(deliver); });
    if (!html)
        return std::nullopt;
    return cut(*html, capacity);
}

std::optional<QString> BrowserHost::runScript(BrowserId id, const QString& script, int capacity, QString* error)
{
    if (!find(id, error))
        return std::nullopt;
    const std::shared_ptr<HostBrowser> keep = m_state->browsers.value(id);
    // Checked before asking, because a dead render process would not run the script.
    if (keep->renderGone(error))
        return std::nullopt;
    const std::optional<QVariant> value = waitForAnswer<QVariant>(
        keep, m_state->callLimitMs, QStringLiteral("The script did not finish in time"), error,
        [&](auto deliver) { keep->page->runJavaScript(script, QWebEngineScript::MainWorld, deliver); });
    if (!value)
        return std::nullopt;
    // The cut applies to the converted text, so a number or boolean is shortened like a string.
    return cut(scriptValueText(*value), capacity);
}

bool BrowserHost::isBusy(BrowserId id) const
{
    HostBrowser* browser = find(id, nullptr);
    return browser && browser->busy();
}

int BrowserHost::zoomPercent(BrowserId id, QString* error) const
{
    HostBrowser* browser = find(id, error);
    // Rounded, not truncated: 1.15 times 100 comes out slightly below 115 in floating point and
    // would otherwise be reported as 114.
    return browser ? static_cast<int>(std::lround(browser->page->zoomFactor() * 100.0)) : 0;
}

bool BrowserHost::setZoomPercent(BrowserId id, int percent, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    // Out-of-range values are refused instead of being clamped, so the zoom stays as it was. A
    // valid 80 becomes the factor 0.8.
    if (percent < MinimumZoomPercent || percent > MaximumZoomPercent) {
        setError(error, QStringLiteral("Zoom %1 % out of range (%2 to %3)")
                            .arg(percent)
                            .arg(MinimumZoomPercent)
                            .arg(MaximumZoomPercent));
        return false;
    }
    browser->page->setZoomFactor(percent / 100.0);
    return true;
}

bool BrowserHost::setHidden(BrowserId id, bool hidden, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    browser->view->setVisible(!hidden);
    return true;
}

bool BrowserHost::setProxy(BrowserId id, const QString& proxy, QString* error)
{
    if (!find(id, error))
        return false;
    if (proxy.trimmed().isEmpty())
        return true; // the engine is started without a proxy of its own
    setError(error, QStringLiteral("A proxy per browser is not supported"));
    return false;
}

QString BrowserHost::cachePath(BrowserId id, QString* error) const
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return {};
    const QWebEngineProfile* profile = browser->page->profile();
    return profile->isOffTheRecord() ? QString() : profile->cachePath();
}

bool BrowserHost::setGpuDisabled(bool disabled, QString* error)
{
    setError(error, {});
    // Passing false changes nothing and succeeds; it does not undo an earlier switch-off.
    if (!disabled || disableGpuBeforeStart())
        return true;
    setError(error, QStringLiteral("GPU use can only be turned off before the first browser is created"));
    return false;
}

bool BrowserHost::deleteCookie(BrowserId id, const QString& origin, const QString& name, QString* error)
{
    HostBrowser* browser = find(id, error);
    if (!browser)
        return false;
    const QUrl url(origin.trimmed());
    if (!url.isValid() || url.host().isEmpty() || name.isEmpty()) {
        setError(error, QStringLiteral("Cannot delete cookie '%1' of '%2'").arg(name, origin));
        return false;
    }
    if (!m_state->cookies)
        m_state->cookies = std::make_unique<CookieTracker>();
    const CookieTracker& tracker = *m_state->cookies;
    const QList<QNetworkCookie> doomed = tracker.matching(url.host(), name);
    QWebEngineCookieStore* store = browser->page->profile()->cookieStore();
    store->deleteCookie(QNetworkCookie(name.toUtf8()), url);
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
        setError(error, QStringLiteral("Cookie '%1' of '%2' is still there").arg(name, origin));
        return false;
    }
    return true;
}

int BrowserHost::httpStatus(BrowserId id, QString* error) const
{
    HostBrowser* browser = find(id, error);
    return browser ? browser->httpStatus : 0;
}

QString BrowserHost::loadError(BrowserId id, QString* error) const
{
    HostBrowser* browser = find(id, error);
    return browser ? browser->loadError : QString();
}

bool BrowserHost::setMediaBlocking(const QStringList& hosts, QString* error)
{
    setError(error, {});
    if (!QCoreApplication::instance()) {
        setError(error, QStringLiteral("No application object"));
        return false;
    }
    prepareEnvironment();
    QStringList names;
    for (const QString& host : hosts) {
        const QString name = host.trimmed().toLower();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    if (!m_state->media)
        m_state->media = std::make_unique<MediaBlocker>();
    m_state->media->setHosts(names);
    return true;
}

int BrowserHost::blockedMediaRequests() const
{
    return m_state->media ? m_state->media->blocked() : 0;
}

bool BrowserHost::renderProcessEnded(BrowserId id) const
{
    HostBrowser* browser = find(id, nullptr);
    return browser && browser->renderEnded;
}

QWidget* BrowserHost::widget(BrowserId id) const
{
    HostBrowser* browser = find(id, nullptr);
    return browser ? browser->view.data() : nullptr;
}

// Zero and negative limits become 1 ms. The value is read when a wait begins, so a change affects
// later calls and not one already waiting.
void BrowserHost::setCallLimit(int milliseconds)
{
    m_state->callLimitMs = qMax(1, milliseconds);
}

} // namespace phv::browser
