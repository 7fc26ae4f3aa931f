/*
 * Feeds a CoverageMap from a project's coverage file and from place records, and saves it as PNG.
 * showProject() builds the whole picture anew; during a run reloadCoverage() replaces area and
 * views while addPlace() adds single dots, so the two can come in either order.
 */
#include "app/CoverageMapWindow.h"

#include "app/CoverageMap.h"
#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "core/AppContext.h"
#include "core/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace phv::ui {
namespace {

// Where the run writes its coverage (search/ViewSearches.h).
QString coverageFile(const QString& projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral("coverage.geojson"));
}

// Both texts must be numbers in C notation: "41.38" passes, while "41,38" and an empty text fail.
// The point may be half written on false, so use it only on true.
bool coordinatesOf(const PlaceRecord& place, geo::GeoPoint* point)
{
    bool latOk = false, lngOk = false;
    point->lat = place.latitude.trimmed().toDouble(&latOk);
    point->lng = place.longitude.trimmed().toDouble(&lngOk);
    return latOk && lngOk;
}

} // namespace

CoverageMapWindow::CoverageMapWindow(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("CoverageMapWindow"));
    // With a parent, a QWidget would be embedded in it; this flag makes it a window of its own.
    setWindowFlag(Qt::Window);
    auto* layout = new QVBoxLayout(this);
    m_map = new CoverageMap(this);
    // The map has the stretch factor and takes the spare height; the button keeps its own.
    layout->addWidget(m_map, 1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("CoverageMapSavePng"));
    layout->addWidget(m_save, 0, Qt::AlignRight);
    connect(m_save, &QPushButton::clicked, this, [this] { saveAsPng(); });
    applyCaptions();
    resize(700, 720);
}

void CoverageMapWindow::applyCaptions()
{
    setWindowTitle(m_context.language.message(msg::CoverageMapTitle));
    m_save->setText(m_context.language.message(msg::SaveAsPng));
}

// Starts from empty data, so nothing of an earlier project remains. If the existing file cannot be
// read, the places are still shown.
void CoverageMapWindow::showProject(const QString& projectFolder, const RecordLines& places)
{
    CoverageData data;
    // A project without a coverage file (no area searched yet) shows its places only.
    if (QFileInfo::exists(coverageFile(projectFolder)))
        readCoverageMap(coverageFile(projectFolder), &data);
    geo::GeoPoint point;
    for (const PlaceRecord& place : places.records)
        if (coordinatesOf(place, &point))
            data.places.append(point);
    m_map->setData(data);
}

void CoverageMapWindow::reloadCoverage(const QString& projectFolder)
{
    // A read that fails keeps the last good map on screen.
    m_map->loadCoverageFile(coverageFile(projectFolder));
}

void CoverageMapWindow::addPlace(const PlaceRecord& place)
{
    geo::GeoPoint point;
    if (coordinatesOf(place, &point))
        m_map->addPlace(point);
}

bool CoverageMapWindow::saveAsPng()
{
    const QString title = m_context.language.message(msg::SaveAsPng);
    const QString start = QDir(m_context.proyecto.rutaPROYECTO).filePath(QStringLiteral("coverage.png"));
    // The last value asks for a save dialog; an empty answer means cancelled and gets no message.
    const QString path = m_context.dialogs->chooseFile({title, start, QStringLiteral("PNG (*.png)"), true});
    if (path.isEmpty())
        return false;
    if (m_map->savePng(path))
        return true;
    m_context.dialogs->inform(title, m_context.language.message(msg::PngNotSaved) + QStringLiteral("\r\n") + path,
                              dialogs::Icon::Error);
    return false;
}

} // namespace phv::ui
