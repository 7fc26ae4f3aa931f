#pragma once
// The coverage map of a run over an area: the area's outline, the views searched shaded by how
// many places each listed and the stored places as dots, drawn by the program on a Web Mercator
// plane fitted to what it shows (no map tiles). It follows a run as views and places come in,
// and reads a project's coverage.geojson.

#include "geo/Area.h"

#include <QImage>
#include <QVector>
#include <QWidget>

namespace phv::ui {

// One view searched, as the map draws it.
struct CoverageCell
{
    geo::GeoRect rect;
    int listed = 0;
    bool saturated = false;
};

struct CoverageData
{
    geo::Area area;
    QVector<CoverageCell> views;
    QVector<geo::GeoPoint> places;
};

// Reads a coverage file into `data` (its area, its views with their rectangles; the places stay
// as they are). False with the reason in `error` when it cannot be read or is not one.
bool readCoverageMap(const QString& path, CoverageData* data, QString* error = nullptr);

class CoverageMap : public QWidget
{
    Q_OBJECT
public:
    explicit CoverageMap(QWidget* parent = nullptr);

    const CoverageData& data() const { return m_data; }
    void setData(const CoverageData& data);
    // Reads the area and the views of a coverage file; the places drawn stay.
    bool loadCoverageFile(const QString& path, QString* error = nullptr);
    void addPlace(const geo::GeoPoint& place);
    void clearPlaces();

    // The map drawn on an image of `size`, and where a point falls on it.
    QImage image(const QSize& size) const;
    QPointF pixelOf(const geo::GeoPoint& point, const QSize& size) const;
    bool savePng(const QString& path) const;

    QSize sizeHint() const override { return {640, 640}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter, const QSize& size) const;

    CoverageData m_data;
};

} // namespace phv::ui
