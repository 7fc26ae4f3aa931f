#pragma once
// The one embedded browser of the program and its browsing session: the browser host
// ("library"), the browser, opening a session on the news page, releasing the browser and
// waiting for page loads. It is also the page driver of the one set of element operations
// (page()).
//
// Errors: calls that can fail answer false and put the reason into *error when error is
// given; without a browser every call fails (or answers empty) at once.
//
// Main thread only. Works without a main window: give createBrowser / openSession any
// QWidget as browser area (see makeHeadlessArea for runs without a visible window).

#include "browser/PageDriver.h"
#include "browser/PageElements.h"
#include "browser/host/BrowserHost.h"
#include "common/ProgramEnvironment.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class LanguageTable;
struct STRconfig;
struct Endpoints;

namespace phv {
class UserDialogs;
}

namespace phv::browser {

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
    // The interface language of the status lines; without one they are the Spanish texts.
    const LanguageTable* language = nullptr;
};

class BrowserSession : public PageDriver
{
public:
    BrowserSession(STRconfig& config, const Endpoints& endpoints, const ProgramEnvironment& environment,
                   UserDialogs& dialogs);
    ~BrowserSession() override; // releases the browser and unloads the host

    void setHooks(SessionHooks hooks);

    // Loading the browser host library stands for creating the host; unloading for
    // destroying it (with every browser it holds).
    bool loadLibrary();
    void unloadLibrary();
    bool libraryLoaded() const;

    // Destroys the browser when it exists, unloads the host, waits 100 ms.
    void releaseBrowser();

    // Creates the browser inside parent (or free-standing when parent is null), disabling
    // parent when asked: false when the host is not usable or no browser could be created
    // (the reason in *error). Error output that means this machine cannot run the browser
    // is kept in erroroutput.txt, and the program is asked to end (programEndAsked).
    bool createBrowser(QWidget* parent, bool disableParent, bool gpuDisabled, const QString& startAddress,
                       QString* error = nullptr);

    // A new browser in browserArea showing the news page (or the developer page) at 33 %.
    // False when no browser could be created.
    bool openSession(QWidget* browserArea, QString* error = nullptr);

    // Returns when the page is idle or limitMs (not scaled) have passed.
    void waitForPageLoad(int limitMs = PageLoadLimitMs) override;

    BrowserId browserId() const; // NoBrowser when none
    BrowserHost* host() const;   // null when not loaded
    // The engine has reported the end of the browser's render process: every script now
    // answers empty at once, and only a new session brings a working page back.
    bool renderProcessEnded() const;
    // The browser cannot work on this machine and the user has been told the program closes:
    // the program, not the session, ends itself.
    bool programEndAsked() const;
    PageElements& page();

    // The browser's page: navigation and its state.
    bool navigate(const QString& address, QString* error = nullptr);
    QString url(QString* error = nullptr) const; // empty without a browser
    bool stop(QString* error = nullptr);
    bool reload(QString* error = nullptr);
    bool setZoomPercent(int percent, QString* error = nullptr);
    bool setHidden(bool hidden, QString* error = nullptr);
    bool deleteCookie(const QString& origin, const QString& name, QString* error = nullptr);

    QString executeScript(const QString& script) override;
    QString pageHtml(int capacity) override;

    // The news address for the interface language and the error-notice state; empty when
    // none is configured.
    QString newsAddress() const;

    // Whether the harvest browsers download images, fonts and media: not unless the
    // environment sets PLACEHARVEST_LOAD_MEDIA=1 (the harvest reads addresses, not pictures).
    bool mediaDownloadsWanted() const { return m_environment.loadMedia; }
    // The hosts of the map site whose pages download no media: the map site's, the main web
    // host's, the consent and accounts hosts (without ports).
    static QStringList mapSiteHosts(const Endpoints& endpoints);
    // The HTTP status of the last page's main document; 0 for none (yet).
    int httpStatus() const;
    // Why the last page load reached no server; empty when it did (BrowserHost::loadError).
    QString loadError() const;

    // The start page: the percent-encoded data address of an empty "Placeharvest" page.
    static QString startPageAddress();
    // temporaryFolder + "phvCache", emptied (or created). Empty when it cannot be made.
    static QString prepareCacheFolder(const QString& temporaryFolder);
    // A hidden-from-screen but "visible" widget of the given size to hold a browser when no
    // window is shown (search runs without a main window, tests). The caller owns it.
    static QWidget* makeHeadlessArea(int width = 1024, int height = 768);

private:
    void setStatus(const QString& text);
    // The status line of own text `id`, `spanish` without a language.
    void setStatus(int id, const char* spanish);
    // True when the error output means the program must end (recorded in programEndAsked).
    bool checkErrorOutput(const QString& errorOutput);
    // The browser, or null with the reason in *error.
    BrowserHost* browserHost(QString* error) const;

    STRconfig& m_config;
    const Endpoints& m_endpoints;
    const ProgramEnvironment m_environment;
    UserDialogs& m_dialogs;
    SessionHooks m_hooks;
    std::unique_ptr<BrowserHost> m_host;
    BrowserId m_browser = NoBrowser;
    bool m_programEndAsked = false;
    PageElements m_page;
};

// Polls the browser every 2 ms until it is not busy or more than limitMs have passed.
void waitForPageLoad(BrowserHost* host, BrowserId browser, int limitMs);

} // namespace phv::browser
