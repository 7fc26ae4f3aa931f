#pragma once
// The browser host: embedded Chromium browsers (Qt WebEngine) driven only through these
// calls. Creating a host stands for loading the browser host library and destroying it for
// unloading it; a program may do both any number of times. Browsers are addressed by
// handles (never 0, never reused within the process).
//
// Every call takes an error-output text as its last argument (may be null): it is cleared
// on entry and receives the error text when the call fails. Calls that must wait for the
// engine (scripts, page HTML, cookie deletion) keep handling window events while they wait,
// so the window repaints and callbacks such as Cancel keep working.
//
// Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace phv::browser {

namespace host {
constexpr int AttributeBusy = 6;   // non-zero while the page is loading
constexpr int AttributeZoom = 100; // zoom in percent
constexpr int StateStop = 3;
constexpr int StateReload = 4;
constexpr int ItemHtml = 1;
constexpr int ScriptResultCapacity = 65535;
constexpr int PageHtmlCapacity = 4096000;
} // namespace host

struct HostBrowser;
struct BrowserHostState;

class BrowserHost : public QObject
{
    Q_OBJECT
public:
    BrowserHost();
    ~BrowserHost() override; // destroys every browser this host created

    // Creates a browser filling (x, y, width, height) of parent, or a free-standing window
    // at that rectangle when parent is null, and starts loading startAddress (when not
    // empty). The browser takes no user input: the program, not the user, drives it.
    // flags is kept for the call's shape (-1). Returns the handle, 0 on failure.
    int WebGadgetEx(int flags, int x, int y, int width, int height, const QString& startAddress, QWidget* parent,
                    QString* error);

    // Starts loading address. 1 when the address was accepted, 0 otherwise.
    int SetWebGadgetExText(int handle, const QString& address, QString* error);
    // The current address (empty when the handle is unknown).
    QString GetWebGadgetExText(int handle, QString* error);
    // host::StateStop stops loading, host::StateReload reloads. 1 on success.
    int SetWebGadgetExState(int handle, int state, QString* error);
    // item host::ItemHtml: shows the given HTML. 1 on success.
    int SetWebGadgetExItemText(int handle, int item, const QString& html, QString* error);
    // item host::ItemHtml: the page's current HTML, cut to capacity characters.
    QString GetWebGadgetExItemText(int handle, int item, int capacity, QString* error);
    // Destroys the browser. 1 when it existed.
    int FreeWebGadgetEx(int handle, QString* error);
    // Non-zero while the browser exists.
    int IsWebGadgetEx(int handle, QString* error);
    // 1 hides the browser, 0 shows it again.
    int HideWebGadgetEx(int handle, int hide, QString* error);
    // No developer tools are ever shown; kept for the call's shape.
    int HideWebGadgetExDevTools(int handle, int show, QString* error);

    // Runs script in the page's main world and waits for it; returns the value of its last
    // expression statement as text (strings unchanged, numbers and booleans written out,
    // null, undefined and failures empty), cut to resultCapacity characters. Page-global
    // variables survive from one run to the next.
    QString ExecuteWebGadgetExJavaScript(int handle, const QString& script, int resultCapacity, QString* error);

    // host::AttributeBusy: non-zero while loading. host::AttributeZoom: zoom percent.
    int GetWebGadgetExAttribute(int handle, int attribute, QString* error);
    // host::AttributeZoom: shows the page at value percent. 1 on success.
    int SetWebGadgetExAttribute(int handle, int attribute, int value, QString* error);

    // Empty proxy text with flag 0: the browser goes without proxy (the engine never uses
    // one). Setting a proxy per browser is not offered: 0 with an error text.
    int SetWebGadgetExProxyNew(int handle, const QString& proxy, int flag, QString* error);
    // The browser's disk cache folder; empty for the in-memory profile the host uses.
    QString GetWebGadgetExCachePath(int handle, QString* error);
    // Turns GPU use off. Effective before the first browser of the process is created.
    int SetGPUDisabled(int disabled, QString* error);
    // Deletes the cookie called cookieName that the origin address would receive; later
    // requests no longer carry it. 1 on success.
    int WebGadgetExDeleteCookies(int handle, const QString& origin, const QString& cookieName, QString* error);

    // The HTTP status the main document of the last page load was answered with (200, 404,
    // 429...); 0 while a load is under way.
    int GetWebGadgetExHttpStatus(int handle, QString* error);

    // Images, fonts and media of pages whose top-level host is one of `hosts` are not
    // downloaded (the elements and their addresses stay in the page). Empty: everything is
    // downloaded, as by default. Process-wide: every browser of every host.
    int SetWebGadgetExMediaBlocking(const QStringList& hosts, QString* error);
    // How many downloads the media blocking has refused in this process.
    static int blockedMediaRequests();

    // True once the engine has reported the end of the browser's render process. From then
    // on scripts and page reads answer empty at once (error text set), the page never counts
    // as busy, and only a new browser brings a working page back.
    bool renderProcessEnded(int handle) const;
    // The widget showing the browser (geometry and visibility checks), null when unknown.
    QWidget* browserWidget(int handle) const;
    // Limit for one synchronous call (script, page HTML); default 30000 ms.
    void setCallLimit(int milliseconds);

private:
    HostBrowser* find(int handle, QString* error) const;

    std::unique_ptr<BrowserHostState> m_state;
};

} // namespace phv::browser
