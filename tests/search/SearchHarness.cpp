/*
 * Runs the real search code against a local copy of the map site: the test's JSON is written to a
 * temporary folder, the site serves it, and the application's endpoints are pointed at that site
 * before a browser session is opened in a headless area. The search context is built last, over
 * the session, the keys and the filters. A successful start() must come before the other
 * non-static methods that touch the site, session or context, because they dereference those
 * pointers unchecked. Waiting is done by polling with a running event loop.
 */
#include "SearchHarness.h"

#include "core/Wait.h"
#include "search/SiteEntry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace phv::testing {
namespace {

// Chromium cannot use its sandbox as root; the attribute must precede the application
// object, which the shared test main creates.
const bool g_webEngineSetUp = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

} // namespace

QString resultItem(int index)
{
    // The outer parentheses make the position count over the whole document, from 1; without them
    // it would count among the siblings under each parent.
    return QStringLiteral("(//div[@role='feed']//div[@role='article'])[%1]").arg(index);
}

SearchHarness::SearchHarness() = default;

SearchHarness::~SearchHarness()
{
    // The context refers to the session and the session lives in the area, so they go in the
    // reverse order of start(). Left to member order, m_site, declared last, would be destroyed
    // first, under a browser still using it. After a failed start some pointers are null, which
    // reset() accepts.
    context.reset();
    session.reset();
    area.reset();
    if (m_site)
        m_site->stop();
}

bool SearchHarness::start(const nlohmann::json& data, std::string* error)
{
    if (!home.isValid()) {
        *error = "no temporary folder";
        return false;
    }
    const QString dataPath = home.path(QStringLiteral("places.json"));
    QFile file(dataPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(data.dump(1))) < 0) {
        *error = "cannot write the site data";
        return false;
    }
    // The site gets only the path, so the buffered bytes must reach the disk before it starts.
    file.close();

    phv::fixtures::MapSiteOptions options;
    options.dataFile = dataPath.toStdString();
    m_site = std::make_unique<phv::fixtures::MapSiteFixture>(options);
    site = m_site.get();
    if (!site->start(error))
        return false;

    // The port is read after the site has started, and the two host names below carry it.
    const QString port = QString::number(site->port());
    app.endpoints = Endpoints::defaults();
    app.endpoints.mapSite = QString::fromStdString(site->origin());
    app.endpoints.consentHost = QString::fromStdString(site->consentHost());
    app.endpoints.accountsHost = QStringLiteral("accounts.localhost:") + port;
    app.endpoints.mainWebHost = QStringLiteral("127.0.0.1:") + port;
    app.language.load(QStringLiteral("spanish"), home.path());
    app.proyecto.rutaPROYECTO = home.path();

    area.reset(phv::browser::BrowserSession::makeHeadlessArea(1024, 768));
    session = std::make_unique<phv::browser::BrowserSession>(app.config, app.endpoints, app.environment, *app.dialogs);
    session->openSession(area.get());
    if (session->browserId() == phv::browser::NoBrowser) {
        *error = "no browser";
        return false;
    }
    context = std::make_unique<phv::search::SearchContext>(app, *session, keys, filters);
    context->browserArea = area.get();
    return true;
}

bool SearchHarness::waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it is tried at least once, and a success during
    // the last pause still counts.
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        // The browser needs this thread's events to make progress; a plain sleep would hold back
        // the very change being waited for.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString SearchHarness::script(const QString& text)
{
    return session->executeScript(text).trimmed();
}

bool SearchHarness::openSearch(const std::string& q, const std::string& extraQuery, const std::string& hl)
{
    const QString url = QString::fromStdString(site->searchUrl(hl, q) + extraQuery);
    if (!phv::search::enterMapSite(*context, url, true, false))
        return false;
    return waitFor([&] { return context->page.exists(resultItem(1), QStringLiteral("xpath")); });
}

bool SearchHarness::backToList(int index)
{
    context->page.click(QStringLiteral("//button[contains(@jsaction,'omnibox.back')]"), 10);
    return waitFor([&] { return context->page.exists(resultItem(index), QStringLiteral("xpath")); });
}

void SearchHarness::clearCookies()
{
    for (const auto& [origin, name] : phv::search::consentCookieDeletions(app.endpoints))
        session->deleteCookie(origin, name);
}

void SearchHarness::allOptionsOn()
{
    STRconfig& c = app.config;
    app.run.runStarting();
    c.descripcion = 1;
    c.horario = 1;
    c.claimed = 1;
    c.iframe = 1;
    c.urlFicha = 1;
    c.codigoPlus = 1;
    c.direccion = 1;
    c.webSite = 1;
    c.telefono = 1;
    c.opinionesLimite = 0;
    c.loopUbicaciones = 0;
    c.FiltroWebEmails = 0;
}

} // namespace phv::testing
