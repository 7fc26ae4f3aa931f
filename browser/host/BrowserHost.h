#pragma once
// The browser host: embedded Chromium browsers (Qt WebEngine) driven only through these
// calls. Creating a host stands for loading the browser host library and destroying it for
// unloading it; a program may do both any number of times. Browsers are addressed by ids
// (never NoBrowser, never reused within the process).
//
// Errors: calls that can fail answer false (or an empty optional, or NoBrowser) and put the
// reason into *error when error is given; *error is cleared on entry. An unknown id is such a
// failure. Calls that must wait for the engine (scripts, page HTML, cookie deletion) keep
// handling window events while they wait, so the window repaints and callbacks such as Cancel
// keep working.
//
// Main thread only.

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace phv::browser {

using BrowserId = int;
constexpr BrowserId NoBrowser = 0;

struct HostBrowser;
struct BrowserHostState;

class BrowserHost
{
public:
    // acceptLocalCertificates: tests only, a certificate error of https://127.0.0.1 is accepted.
    explicit BrowserHost(bool acceptLocalCertificates = false);
    ~BrowserHost(); // closes every browser this host created
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // A browser filling geometry inside parent, or a free-standing window at geometry when
    // parent is null, loading startAddress (when not empty). The browser takes no user input:
    // the program, not the user, drives it.
    BrowserId create(const QRect& geometry, const QString& startAddress, QWidget* parent, QString* error = nullptr);
    // Destroys the browser; false when it did not exist.
    bool close(BrowserId id, QString* error = nullptr);
    bool isOpen(BrowserId id) const;

    // Starts loading address (an absolute address with a scheme).
    bool navigate(BrowserId id, const QString& address, QString* error = nullptr);
    // The current address; empty for an unknown id.
    QString url(BrowserId id, QString* error = nullptr) const;
    bool stop(BrowserId id, QString* error = nullptr);
    bool reload(BrowserId id, QString* error = nullptr);
    // Shows the given HTML (as an about:blank document).
    bool setHtml(BrowserId id, const QString& html, QString* error = nullptr);
    // The page's current HTML, cut to capacity characters (all of it when capacity < 0).
    std::optional<QString> html(BrowserId id, int capacity, QString* error = nullptr);

    // Runs script in the page's main world and waits for it; the value of its last
    // expression statement as text (strings unchanged, numbers and booleans written out,
    // null, undefined and a throwing script empty), cut to capacity characters (all of it when
    // capacity < 0). Empty optional when the script got no answer (unknown id, time limit,
    // ended render process). Page-global variables survive from one run to the next.
    std::optional<QString> runScript(BrowserId id, const QString& script, int capacity, QString* error = nullptr);

    // True while the page loads, and from a navigation request until the engine reports its start.
    bool isBusy(BrowserId id) const;
    // The zoom in percent; 0 for an unknown id.
    int zoomPercent(BrowserId id, QString* error = nullptr) const;
    // The engine accepts 25 to 500 percent.
    bool setZoomPercent(BrowserId id, int percent, QString* error = nullptr);
    bool setHidden(BrowserId id, bool hidden, QString* error = nullptr);

    // The engine goes through the process-wide proxy only (Environment.h): an empty proxy is
    // accepted, a proxy of its own for one browser is refused.
    bool setProxy(BrowserId id, const QString& proxy, QString* error = nullptr);
    // The browser's disk cache folder; empty for the in-memory profile the host uses.
    QString cachePath(BrowserId id, QString* error = nullptr) const;
    // Turning GPU use off takes effect only before the first browser of the process exists.
    bool setGpuDisabled(bool disabled, QString* error = nullptr);
    // Deletes the cookie called name that origin would receive; later requests no longer
    // carry it. A cookie that does not exist is no error.
    bool deleteCookie(BrowserId id, const QString& origin, const QString& name, QString* error = nullptr);

    // The HTTP status the main document of the last page load was answered with (200, 404,
    // 429...); 0 while a load is under way, before the first one and for an unknown id.
    int httpStatus(BrowserId id, QString* error = nullptr) const;
    // Why the main document of the last page load reached no server (refused connection,
    // unknown host, proxy failure), as the engine words it; empty when it did or for an
    // unknown id.
    QString loadError(BrowserId id, QString* error = nullptr) const;

    // Images, fonts and media of pages whose top-level host is one of `hosts` are not
    // downloaded (the elements and their addresses stay in the page). Empty: everything is
    // downloaded, as by default. The engine's profile is the process's: every browser, while
    // this host lives (one host at a time sets it).
    bool setMediaBlocking(const QStringList& hosts, QString* error = nullptr);
    // How many downloads this host's media blocking has refused.
    int blockedMediaRequests() const;

    // True once the engine has reported the end of the browser's render process. From then
    // on scripts and page reads answer at once without a value (error text set), the page
    // never counts as busy, and only a new browser brings a working page back.
    bool renderProcessEnded(BrowserId id) const;
    // The widget showing the browser (geometry and visibility checks), null when unknown.
    QWidget* widget(BrowserId id) const;
    // Limit for one waiting call (script, page HTML); default 30000 ms.
    void setCallLimit(int milliseconds);

private:
    HostBrowser* find(BrowserId id, QString* error) const;

    std::unique_ptr<BrowserHostState> m_state;
};

} // namespace phv::browser
