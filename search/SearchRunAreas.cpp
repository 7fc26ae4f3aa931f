// The run's searches over map views of an area, beside the keyword x locality searches of
// SearchRun.cpp: each view is searched like a locality, with the view's address.
#include "search/SearchRun.h"

#include "browser/BrowserSession.h"
#include "core/AreaSettings.h"
#include "core/MapSiteLanguages.h"
#include "geo/MapView.h"
#include "project/files/ProjectDataFile.h"
#include "search/RunState.h"
#include "search/SearchAddress.h"
#include "search/SearchContext.h"
#include "search/SiteEntry.h"
#include "search/ViewSearches.h"

#include <QStringList>

namespace phv::search {

namespace {

// The CSS viewport the map site's pages get, in which a view shows its part of the map.
geo::Viewport measureViewport(SearchContext& c)
{
    enterMapSite(c, baseAddress(c.app.endpoints.mapSite, phv::mapSiteLanguageCode(c.app.config.UrlUsadaID)), true,
                 false);
    const QStringList size =
        c.browser.executeScript(QStringLiteral("window.innerWidth + 'x' + window.innerHeight")).split(QLatin1Char('x'));
    return {size.value(0).toInt(), size.value(1).toInt()};
}

} // namespace

const geo::Viewport& SearchRun::viewport()
{
    if (m_viewport.width <= 0 || m_viewport.height <= 0)
        m_viewport = measureViewport(m_res.context);
    return m_viewport;
}

bool SearchRun::prepareArea(bool continueMode)
{
    SearchContext& c = m_res.context;
    const QString folder = c.app.proyecto.rutaPROYECTO;
    m_views.reset();
    m_viewport = {};
    if (m_res.job)
        return true;
    if (!continueMode)
        removeLocalityCoverage(folder);
    // A continued project searches the area it was started with.
    QString text = continueMode ? readProjectArea(folder) : QString();
    if (text.isEmpty()) {
        text = m_res.areaText;
        if (text.isEmpty())
            return true;
        // A project of localities continued over an area: its saved page and place belong to
        // a locality's search, not to the first view.
        m_state->resumePending = false;
    }
    ViewSearchSettings settings;
    QString error;
    if (!geo::Area::parse(text, &settings.area, &error) || !writeProjectArea(folder, settings.area.text(), &error)) {
        c.trace(error, 2);
        return false;
    }
    settings.viewport = viewport();
    if (settings.viewport.width <= 0 || settings.viewport.height <= 0) {
        c.trace(QStringLiteral("ÁREA: el tamaño de la página no se pudo leer"), 2);
        return false;
    }
    const AreaSettings own = areaSettings();
    settings.deepestZoom = own.deepestZoom;
    settings.split = own.split;
    settings.resultCap = c.app.endpoints.resultCap;
    settings.coverageFile = coverageFilePath(folder);
    auto views = std::make_unique<ViewSearches>(settings);
    if (continueMode && !views->load(&error)) {
        c.trace(error, 2);
        return false;
    }
    c.trace(QStringLiteral("ÁREA: ") + settings.area.text() + QStringLiteral(", página ") +
                QString::number(settings.viewport.width) + QLatin1Char('x') + QString::number(settings.viewport.height),
            2);
    m_views = std::move(views);
    return true;
}

void SearchRun::searchAreaViews(const QString& keyword)
{
    searchViews(keyword, LocalityEntry(), 0, *m_views);
}

void SearchRun::searchViews(const QString& keyword, const LocalityEntry& locality, int localityIndex,
                            ViewSearches& views)
{
    SearchContext& c = m_res.context;
    RunState& s = *m_state;
    const QString languageCode = phv::mapSiteLanguageCode(c.app.config.UrlUsadaID);
    s.area = &views.settings().area;
    const auto searchView = [&](const geo::MapView& view) -> std::optional<ViewResult> {
        s.viewAddress = geo::viewAddress(c.app.endpoints.mapSite, keyword, view, languageCode);
        s.viewLabel = view.id();
        searchLocality(keyword, locality, localityIndex);
        s.viewAddress.clear();
        if (!runGoesOn())
            return std::nullopt;
        restartPosition();
        return ViewResult{s.listed, s.storedForLocality};
    };
    const auto viewDone = [&](const geo::CoverageEntry& entry) {
        m_res.view.viewSearched(keyword, entry.view.id(), entry.listed, entry.newPlaces, entry.saturated, entry.split);
    };
    QString error;
    views.searchKeyword(keyword, searchView, viewDone, &error);
    if (!error.isEmpty())
        c.trace(QStringLiteral("ÁREA: ") + error, 2);
    s.area = nullptr;
}

// The next view starts at its first page and place, even after a crash before its first place:
// the position goes back before the view is recorded as done.
void SearchRun::restartPosition()
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    project.continuar = 0;
    project.pagina = 1;
    project.nficha = 1;
    phv::datafile::write(c.app.config, project, m_res.keywordText ? m_res.keywordText() : project.keywords);
}

void SearchRun::searchJob(const QString& keyword, const LocalityEntry& locality, int localityIndex)
{
    SearchContext& c = m_res.context;
    RunState& s = *m_state;
    const JobScope& job = *m_res.job;
    if (job.measureOnly) {
        if (job.answer)
            job.answer->viewport = viewport();
        return;
    }
    if (job.view) {
        s.viewAddress = geo::viewAddress(c.app.endpoints.mapSite, keyword, *job.view,
                                         phv::mapSiteLanguageCode(c.app.config.UrlUsadaID));
        s.viewLabel = job.view->id();
        s.area = job.area;
    }
    searchLocality(keyword, locality, localityIndex);
    s.viewAddress.clear();
    s.area = nullptr;
    if (job.answer)
        job.answer->listed = s.listed;
    if (job.view)
        return;
    // The worker makes a cut list of a located locality jobs of its views; any other stays cut.
    if (job.measureWhenCut && locality.located && listWasCut()) {
        if (job.answer)
            job.answer->viewport = viewport();
        return;
    }
    reportCutList(keyword);
}

void SearchRun::reportCutList(const QString& keyword)
{
    SearchContext& c = m_res.context;
    const RunState& s = *m_state;
    const int cap = c.app.endpoints.resultCap;
    if (s.urlFlag || !runGoesOn() || s.listed < cap)
        return;
    m_res.view.searchCut(keyword + (s.placeText.isEmpty() ? QString() : QStringLiteral(" -> ") + s.placeText), cap);
}

} // namespace phv::search
