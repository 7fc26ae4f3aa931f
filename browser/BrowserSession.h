#pragma once
// The one embedded browser of the program and its browsing session: the browser host
// ("library"), the browser handle, opening a session on the news page, releasing the
// browser and waiting for page loads. It is also the page driver of the element
// operations (scripts()).
//
// Main thread only. Works without a main window: give createBrowser / openSession any
// QWidget as browser area (see makeHeadlessArea for runs without a visible window).

#include "browser/PageDriver.h"
#include "browser/PageScripts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
struct STRconfig;
struct Endpoints;

namespace phv::browser {

class BrowserHost;

constexpr int PageLoadLimitMs = 12000;

// What the session asks of the windows around it. Every member may stay empty.
struct SessionHooks
{
    std::function<void(const QString&)> setStatusLine1;
    std::function<void(int)> setMainWindowWidth; // default: widens the browser area's window
    std::function<bool()> errorNoticePending;    // the maker's error notice (update check)
    std::function<void(const QString&)> openUrl; // in the user's default web browser
    // Called when the user has been told the program closes; the session also records it
    // (programEndAsked) so that the program can end in order.
    std::function<void()> endProgram;
};

class BrowserSession : public PageDriver
{
public:
    BrowserSession(STRconfig& config, const Endpoints& endpoints);
    ~BrowserSession() override; // releases the browser and unloads the host

    void setHooks(SessionHooks hooks);

    // Loading the browser host library stands for creating the host; unloading for
    // destroying it (with every browser it holds).
    bool loadLibrary();
    void unloadLibrary();
    bool libraryLoaded() const;

    // Destroys the browser when it exists, unloads the host, waits 100 ms.
    void releaseBrowser(int killFlag = 0);

    // Creates the browser inside parent (or free-standing when parent is null): "OK",
    // "ERROR" when no browser could be created, empty when the host is not usable.
    QString pbCEFSharp_Init(QWidget* parent, bool disableParent, bool gpuDisabled, const QString& startAddress);

    // A new browser in browserArea showing the news page (or the developer page) at 33 %.
    void openSession(QWidget* browserArea);

    // Returns when the page is idle or limitMs (not scaled) have passed.
    void waitForPageLoad(int limitMs = PageLoadLimitMs);

    int handle() const;
    BrowserHost* host() const; // null when not loaded
    // The engine has reported the end of the browser's render process: every script now
    // answers empty at once, and only a new session brings a working page back.
    bool renderProcessEnded() const;
    // The browser cannot work on this machine and the user has been told the program closes:
    // the program, not the session, ends itself.
    bool programEndAsked() const;
    PageScripts& scripts();

    QString executeScript(const QString& script) override;
    QString pageHtml(int capacity) override;

    // The news address for the interface language and the error-notice state; empty when
    // none is configured.
    QString newsAddress() const;

    // Whether the harvest browsers download images, fonts and media: not unless the
    // environment sets PLACEHARVEST_LOAD_MEDIA=1 (the harvest reads addresses, not pictures).
    static bool mediaDownloadsWanted();
    // The hosts of the map site whose pages download no media: the map site's, the main web
    // host's, the consent and accounts hosts (without ports).
    static QStringList mapSiteHosts(const Endpoints& endpoints);
    // The HTTP status of the last page's main document; 0 for none (yet).
    int httpStatus() const;

    // The start page: the percent-encoded data address of an empty "Placeharvest" page.
    static QString startPageAddress();
    // temporaryFolder + "phvCache", emptied (or created). Empty when it cannot be made.
    static QString prepareCacheFolder(const QString& temporaryFolder);
    // A hidden-from-screen but "visible" widget of the given size to hold a browser when no
    // window is shown (search runs without a main window, tests). The caller owns it.
    static QWidget* makeHeadlessArea(int width = 1024, int height = 768);

private:
    void setStatus(const QString& text);
    // True when the error output means the program must end (recorded in programEndAsked).
    bool checkErrorOutput(const QString& errorOutput);

    STRconfig& m_config;
    const Endpoints& m_endpoints;
    SessionHooks m_hooks;
    std::unique_ptr<BrowserHost> m_host;
    int m_handle = 0;
    bool m_programEndAsked = false;
    PageScripts m_scripts;
};

// Polls the busy attribute every 2 ms until it is 0 or more than limitMs have passed.
void waitForPageLoad(BrowserHost* host, int handle, int limitMs);

} // namespace phv::browser
