// A keyword x locality search whose list the site cut at its cap, made again over the views of
// the locality's area (geo/LocalityArea.h) with the rules of a run over an area.
#include "search/SearchRun.h"

#include "core/AreaSettings.h"
#include "geo/LocalityArea.h"
#include "search/RunState.h"
#include "search/SearchAddress.h"
#include "search/SearchContext.h"
#include "search/ViewSearches.h"

#include <QFile>

namespace phv::search {

bool SearchRun::listWasCut() const
{
    const RunState& s = *m_state;
    return !s.urlFlag && runGoesOn() && s.listed >= m_res.context.app.endpoints.resultCap;
}

void SearchRun::searchKeywordLocality(const QString& keyword, const LocalityEntry& locality, int localityIndex)
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
    // A shared run's job: its worker makes the locality's views jobs of their own.
    if (m_res.job) {
        searchJob(keyword, locality, localityIndex);
        return;
    }
    const bool overArea = locality.located && !isUrlKeyword(keyword);
    const QString file =
        overArea ? localityCoverageFilePath(project.rutaPROYECTO, s.keywordIndex, localityIndex) : QString();
    // The file exists from the moment the views begin: a continued run resuming this search goes
    // on with its views, and the saved page and place are those of the view in progress.
    const bool resumesViews = overArea && s.resumePending && QFile::exists(file);
    if (!resumesViews) {
        searchLocality(keyword, locality, localityIndex);
        if (!overArea || !listWasCut()) {
            reportCutList(keyword);
            return;
        }
    }
    ViewSearchSettings settings;
    settings.area = geo::localityArea({locality.latitude, locality.longitude}, locality.population);
    settings.viewport = viewport();
    if (settings.viewport.width <= 0 || settings.viewport.height <= 0) {
        c.trace(QStringLiteral("ÁREA: el tamaño de la página no se pudo leer"), 2);
        reportCutList(keyword);
        return;
    }
    const AreaSettings own = areaSettings();
    settings.deepestZoom = own.deepestZoom;
    settings.split = own.split;
    settings.resultCap = c.app.endpoints.resultCap;
    settings.coverageFile = file;
    ViewSearches views(settings);
    QString error;
    if (resumesViews && !views.load(&error)) {
        // The file belongs to another area (the country data changed): the views start again.
        c.trace(QStringLiteral("ÁREA: ") + error, 2);
        s.resumePending = false;
    }
    if (!resumesViews) {
        // The views start at their first page and place; only then is the search marked as
        // going on over views.
        restartPosition();
        if (!geo::writeCoverageFile(file, settings.area, {}, settings.viewport, &error))
            c.trace(QStringLiteral("ÁREA: ") + error, 2);
    }
    c.trace(QStringLiteral("ÁREA: ") + keyword + QStringLiteral(" -> ") + locality.locality + QStringLiteral(": ") +
                settings.area.text() + QStringLiteral(", página ") + QString::number(settings.viewport.width) +
                QLatin1Char('x') + QString::number(settings.viewport.height),
            2);
    searchViews(keyword, locality, localityIndex, views);
    // A resumed search whose views were all done leaves no saved position to the next locality.
    s.resumePending = false;
    if (runGoesOn())
        m_res.view.areaSearched(views.views().size(), views.places(), views.stillSaturated());
}

} // namespace phv::search
