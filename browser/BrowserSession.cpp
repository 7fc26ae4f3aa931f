/*
 * Takes the one embedded browser through its life: a host first, then a browser inside it, then
 * page calls, and the same way back on release. openSession prepares settings, cache folder and
 * window width and then relies on createBrowser, which drops whatever was open before it makes a
 * new host and browser. Error text of a failed start goes through checkErrorOutput, which may ask
 * the program to end. Navigation, script and HTML calls share m_host and m_browser and reach them
 * through browserHost, so without a browser they answer false or empty at once.
 */
#include "browser/BrowserSession.h"

#include "proxy/ProxyList.h"

#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "browser/host/BrowserHost.h"
#include "common/Endpoints.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "common/Records.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace phv::browser {
namespace {

constexpr int LoadAttempts = 3;
constexpr int SessionZoomPercent = 33;
constexpr int SessionWindowWidth = 1280;
const QString DeveloperPage = QStringLiteral("<br><br><center><H1>Placeharvest 2.9p</H1></center>");

void removeEverything(const QString& folder)
{
    // Read-only files and folders must not keep the folder alive.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Rights are added to those the entry already has. Folders also get the execute right,
        // without which their entries could not be reached; files are not made executable.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner |
                                        (QFileInfo(path).isDir() ? QFile::ExeOwner : QFile::Permissions()));
    }
    QDir(folder).removeRecursively();
}

} // namespace

void waitForPageLoad(BrowserHost* host, BrowserId browser, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The wait comes before the first look, so even an idle browser or a null host costs one
        // round of 2 ms.
        responsiveWaitUnscaled(2);
        if (!host || !host->isBusy(browser))
            return;
        // The limit is in real milliseconds: with 12000 the wait ends at the first poll that finds
        // 12001 or more. The caller is not told whether the page became idle or time ran out.
        if (timer.elapsed() > limitMs)
            return;
    }
}

// Config, endpoints and dialogs are held by reference and must outlive the session; the
// environment is copied. m_page gets *this while the session is still being built, which works
// because its constructor only stores the reference.
BrowserSession::BrowserSession(STRconfig& config, const Endpoints& endpoints, const ProgramEnvironment& environment,
                               UserDialogs& dialogs)
    : m_config(config), m_endpoints(endpoints), m_environment(environment), m_dialogs(dialogs),
      m_page(*this, environment.waitScale)
{}

BrowserSession::~BrowserSession()
{
    if (m_host && m_host->isOpen(m_browser))
        m_host->close(m_browser);
    // The host is destroyed here in the body, while the hooks and the page object still exist, and
    // not later among the members.
    m_browser = NoBrowser;
    unloadLibrary();
}

// Replaces the whole set: a hook left empty in the new one is gone, even if it was set before. The
// language pointer is not owned and must stay valid.
void BrowserSession::setHooks(SessionHooks hooks)
{
    m_hooks = std::move(hooks);
}

bool BrowserSession::loadLibrary()
{
    // A host that is already there is kept, so a second call changes nothing; a new one needs
    // unloadLibrary first.
    if (!m_host)
        m_host = std::make_unique<BrowserHost>(m_environment.testLocalCertificates);
    return true;
}

void BrowserSession::unloadLibrary()
{
    // The host destroys any browser it still holds before it goes.
    m_host.reset();
}

bool BrowserSession::libraryLoaded() const
{
    return m_host != nullptr;
}

// Closes the browser while its host still exists, then forgets the id so that browserHost refuses
// further calls. The wait is made even when nothing was open.
void BrowserSession::releaseBrowser()
{
    if (m_host && m_host->isOpen(m_browser))
        m_host->close(m_browser);
    m_browser = NoBrowser;
    unloadLibrary();
    responsiveWait(100, m_environment.waitScale);
}

QString BrowserSession::startPageAddress()
{
    // Only the HTML is encoded, not the prefix: "<" becomes %3C and a space %20. The encoded text
    // is plain ASCII, so reading it as Latin-1 loses nothing.
    return QStringLiteral("Data:text/html;charset=utf-8,") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<!DOCTYPE HTML><title>Placeharvest</title>")));
}

bool BrowserSession::createBrowser(QWidget* parent, bool disableParent, bool gpuDisabled, const QString& startAddress,
                                   QString* errorOut)
{
    trace::line(QStringLiteral("*Procedure pbCEFSharp_Init()"));
    QString error;
    // Every failure leaves through here, so a false answer carries its reason whenever the caller
    // gave errorOut.
    auto fail = [errorOut](const QString& text) {
        if (errorOut)
            *errorOut = text;
        return false;
    };
    if (errorOut)
        errorOut->clear();
    QFile::remove(inProgramFolder(QStringLiteral("debug.log")));
    trace::line(QStringLiteral("Abriendo Nuevo CEF..."), 2);

    // Each attempt starts by releasing, so it never builds on a host left from an earlier session
    // or attempt; the first success ends the loop.
    for (int attempt = 0; attempt < LoadAttempts; ++attempt) {
        releaseBrowser();
        if (loadLibrary() && libraryLoaded())
            break;
    }
    if (!libraryLoaded()) {
        m_dialogs.inform(QStringLiteral("Error MAPS_WebGadgetEx_Init()"),
                         QStringLiteral("PBEx_WebGadget Library Not initialized"), dialogs::Icon::Error);
        return fail(QStringLiteral("The browser host is not usable"));
    }
    // The GPU switch and the media blocking below are given to the host before create, so they are
    // in place when the browser is made.
    if (gpuDisabled)
        m_host->setGpuDisabled(true, &error);
    trace::line(QStringLiteral("Abriendo sesión Chrome..."), 4);

    int x = 5;
    int y = 5;
    int width = 1200;
    int height = 800;
    // Without a parent the browser stands free at 5,5 with 1200 x 800; with one it fills the
    // parent from 0,0. A parent disabled here is still disabled on return, whatever the result.
    if (parent) {
        if (disableParent)
            parent->setEnabled(false);
        x = 0;
        y = 0;
        width = parent->width();
        height = parent->height();
    }
    // An empty list names no host, which is how wanted media downloads are left unblocked.
    m_host->setMediaBlocking(mediaDownloadsWanted() ? QStringList() : mapSiteHosts(m_endpoints), &error);
    // Qt lays widgets out in device-independent pixels, so the size needs no DPI scaling.
    m_browser = m_host->create(QRect(x, y, width, height), startPageAddress(), parent, &error);
    if (m_browser == NoBrowser) {
        // Called for its effects only, the error file and the notice to the user; creation has
        // failed whatever it answers.
        checkErrorOutput(error);
        trace::line(QStringLiteral("No browser: ") + error.trimmed(), 4);
        return fail(error.trimmed().isEmpty() ? QStringLiteral("No browser could be created") : error.trimmed());
    }

    responsiveWait(500, m_environment.waitScale);
    // With an empty address the start page stays; openSession uses this and navigates on its own
    // afterwards.
    if (!startAddress.isEmpty()) {
        m_host->navigate(m_browser, startAddress, &error);
        responsiveWait(500, m_environment.waitScale);
    }
    m_host->setZoomPercent(m_browser, SessionZoomPercent, &error);
    waitForPageLoad(PageLoadLimitMs);
    // Only error text that means the browser cannot work here turns into a failure; other text
    // still lets creation succeed.
    if (checkErrorOutput(error))
        return fail(error.trimmed());

    m_host->setProxy(m_browser, QString());
    return true;
}

QStringList BrowserSession::mapSiteHosts(const Endpoints& endpoints)
{
    QStringList hosts;
    const QString mapHost = QUrl(endpoints.mapSite).host();
    if (!mapHost.isEmpty())
        hosts.append(mapHost);
    // The other hosts are written without scheme, some with a port.
    for (const QString& host : {endpoints.mainWebHost, endpoints.consentHost, endpoints.accountsHost}) {
        // The scheme is there only for parsing: "localhost:8080" alone would be read as scheme
        // "localhost", while with it the host comes out as "localhost" without the port. An empty
        // setting gives an empty name and is left out, as is a host already listed.
        const QString name = QUrl(QStringLiteral("http://") + host).host();
        if (!name.isEmpty() && !hosts.contains(name))
            hosts.append(name);
    }
    return hosts;
}

bool BrowserSession::programEndAsked() const
{
    return m_programEndAsked;
}

// Sorts error text into three cases: too short to count, worth recording, and fatal. Only the
// fatal case informs the user, opens the FAQ page when one is configured, and answers true.
bool BrowserSession::checkErrorOutput(const QString& errorOutput)
{
    const QString text = errorOutput.trimmed();
    // Ten characters or fewer count as no error and leave the file as it was; eleven are recorded.
    if (text.size() <= 10)
        return false;
    // Each recorded error replaces the one before it. A file that cannot be opened is passed over,
    // so the fatal check still runs.
    QFile file(inProgramFolder(QStringLiteral("erroroutput.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8() + '\n');
    // The text is lowered first, so the name searched for must stay in lower case, quotes
    // included.
    if (!text.toLower().contains(QStringLiteral("'cefsharp.core.dll'")))
        return false;
    m_dialogs.inform(QStringLiteral("Error"),
                     QStringLiteral("Please, read about this error (Blank Box without map) in the Placeharvest FAQs"),
                     dialogs::Icon::Error);
    if (!m_endpoints.faqUrl.isEmpty()) {
        if (m_hooks.openUrl)
            m_hooks.openUrl(m_endpoints.faqUrl);
        else
            QDesktopServices::openUrl(QUrl(m_endpoints.faqUrl));
    }
    // Set before the hook is called, so that code run by endProgram already finds programEndAsked
    // true.
    m_programEndAsked = true;
    trace::line(QStringLiteral("NAVEGADOR: no puede funcionar en este equipo; el programa se cierra"), 0);
    if (m_hooks.endProgram)
        m_hooks.endProgram();
    return true;
}

QString BrowserSession::newsAddress() const
{
    // Case does not matter here; any language other than Spanish gets the general address.
    const bool spanish = m_config.idiomaPrograma.toLower() == QLatin1String("spanish");
    QString address = spanish ? m_endpoints.newsUrlSpanish : m_endpoints.newsUrl;
    if (address.isEmpty())
        return {};
    // Asked only when there is an address to extend. The suffix goes at the very end, so an
    // address ending in "news" then ends in "news-error".
    if (m_hooks.errorNoticePending && m_hooks.errorNoticePending())
        address += QStringLiteral("-error");
    return address;
}

// For "/tmp" the base becomes "/tmp/" and the folder "/tmp/phvCache"; a base that already ends in
// a slash gets no second one.
QString BrowserSession::prepareCacheFolder(const QString& temporaryFolder)
{
    if (temporaryFolder.isEmpty())
        return {};
    QString base = QDir::fromNativeSeparators(temporaryFolder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString folder = base + QStringLiteral("phvCache");
    if (QFileInfo::exists(folder)) {
        // A plain file of this name would make mkpath fail, so it is deleted as well.
        if (QFileInfo(folder).isDir())
            removeEverything(folder);
        else
            QFile::remove(folder);
    }
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

bool BrowserSession::openSession(QWidget* browserArea, QString* errorOut)
{
    QFile::remove(inProgramFolder(QStringLiteral("debug.log")));
    setStatus(msg::BrowserOpening, "Abriendo nuevo CEF...");
    // The switch stays on only while there is a proxy list to use (harvests go through it in
    // worker processes); the session's own browser never uses a proxy.
    if (proxy::readProxyList(proxy::defaultProxyListPath()).proxies.isEmpty())
        m_config.usarProxy = 0;
    m_config.usarIPlocal = 1;
    // The answer is not used: a cache folder that cannot be made does not stop the session.
    prepareCacheFolder(QDir::tempPath());
    // The width is set before createBrowser, which takes the browser's size from the area. An area
    // that is its own window, as makeHeadlessArea returns, keeps its size when no hook is set.
    if (m_hooks.setMainWindowWidth) {
        m_hooks.setMainWindowWidth(SessionWindowWidth);
    } else if (browserArea && browserArea->window() != browserArea) {
        // The window that holds the browser area is the main window; position and height stay.
        QWidget* window = browserArea->window();
        window->resize(SessionWindowWidth, window->height());
    }

    if (!createBrowser(browserArea, true, true, QString(), errorOut))
        return false;
    // An empty marker switches the developer page off before any file is looked up. Without a news
    // address the start page simply stays.
    const QString marker = m_endpoints.developerMarker;
    if (!marker.isEmpty() && QFileInfo::exists(inProgramFolder(marker))) {
        m_host->setHtml(m_browser, DeveloperPage);
    } else {
        const QString news = newsAddress();
        if (!news.isEmpty())
            m_host->navigate(m_browser, news);
    }
    setStatus(msg::BrowserCentring, "Centrando CEF...");
    // The zoom is given again after the page was chosen. A failure here or in the navigation does
    // not change the answer: the session counts as open once the browser exists.
    m_host->setZoomPercent(m_browser, SessionZoomPercent);
    setStatus(msg::BrowserCentred, "CEF centrado...");
    responsiveWait(10, m_environment.waitScale);
    return true;
}

void BrowserSession::waitForPageLoad(int limitMs)
{
    // The qualified name is needed, since inside the class the plain name finds this one-argument
    // method and not the free function.
    phv::browser::waitForPageLoad(m_host.get(), m_browser, limitMs);
}

BrowserId BrowserSession::browserId() const
{
    return m_browser;
}

int BrowserSession::httpStatus() const
{
    return m_host ? m_host->httpStatus(m_browser) : 0;
}

QString BrowserSession::loadError() const
{
    return m_host ? m_host->loadError(m_browser) : QString();
}

// The session keeps ownership. The pointer is dead after unloadLibrary, releaseBrowser or another
// createBrowser, so callers should fetch it anew and not store it.
BrowserHost* BrowserSession::host() const
{
    return m_host.get();
}

bool BrowserSession::renderProcessEnded() const
{
    return m_host && m_host->renderProcessEnded(m_browser);
}

PageElements& BrowserSession::page()
{
    return m_page;
}

// The gate for the page calls below: both a host and a browser id are required. On success *error
// is left untouched, for the host call that follows to use.
BrowserHost* BrowserSession::browserHost(QString* error) const
{
    if (m_host && m_browser != NoBrowser)
        return m_host.get();
    if (error)
        *error = QStringLiteral("No browser");
    return nullptr;
}

bool BrowserSession::navigate(const QString& address, QString* error)
{
    BrowserHost* host = browserHost(error);
    // The && keeps a null host from being used: *error then holds "No browser", otherwise the
    // reason is the host's. The calls below follow the same pattern.
    return host && host->navigate(m_browser, address, error);
}

QString BrowserSession::url(QString* error) const
{
    BrowserHost* host = browserHost(error);
    return host ? host->url(m_browser, error) : QString();
}

bool BrowserSession::stop(QString* error)
{
    BrowserHost* host = browserHost(error);
    return host && host->stop(m_browser, error);
}

bool BrowserSession::reload(QString* error)
{
    BrowserHost* host = browserHost(error);
    return host && host->reload(m_browser, error);
}

bool BrowserSession::setZoomPercent(int percent, QString* error)
{
    BrowserHost* host = browserHost(error);
    return host && host->setZoomPercent(m_browser, percent, error);
}

bool BrowserSession::setHidden(bool hidden, QString* error)
{
    BrowserHost* host = browserHost(error);
    return host && host->setHidden(m_browser, hidden, error);
}

bool BrowserSession::deleteCookie(const QString& origin, const QString& name, QString* error)
{
    BrowserHost* host = browserHost(error);
    return host && host->deleteCookie(m_browser, origin, name, error);
}

QString BrowserSession::executeScript(const QString& script)
{
    BrowserHost* host = browserHost(nullptr);
    // No browser, no answer and an answer of empty text all look the same to the caller.
    return host ? host->runScript(m_browser, script, ScriptResultCapacity).value_or(QString()) : QString();
}

QString BrowserSession::pageHtml(int capacity)
{
    BrowserHost* host = browserHost(nullptr);
    return host ? host->html(m_browser, capacity).value_or(QString()) : QString();
}

QWidget* BrowserSession::makeHeadlessArea(int width, int height)
{
    auto* area = new QWidget;
    // Must be set before show(), or the widget would appear on the screen. It has no parent, so
    // nothing deletes it but the caller.
    area->setAttribute(Qt::WA_DontShowOnScreen);
    area->resize(width, height);
    area->show();
    return area;
}

void BrowserSession::setStatus(const QString& text)
{
    if (m_hooks.setStatusLine1)
        m_hooks.setStatusLine1(text);
}

void BrowserSession::setStatus(int id, const char* spanish)
{
    // Without a language the Spanish literal is read as UTF-8, so this source must stay in that
    // encoding if accents are used.
    setStatus(m_hooks.language ? m_hooks.language->message(id) : QString::fromUtf8(spanish));
}

} // namespace phv::browser
