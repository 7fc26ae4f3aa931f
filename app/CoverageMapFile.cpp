/*
 * Reads a GeoJSON coverage file into a local CoverageData and hands it to the caller only when the
 * whole file was understood. Missing keys, wrong types and bad areas end as exceptions in one
 * catch, which turns them into the error text, so a failure leaves the caller's data unchanged.
 */
#include "app/CoverageMap.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace phv::ui {
namespace {

using nlohmann::json;

// The rectangle around a view's outline (its first ring).
geo::GeoRect outlineBox(const json& geometry)
{
    const json& ring = geometry.at("coordinates").at(0);
    if (!ring.is_array() || ring.empty())
        throw std::runtime_error("a view without an outline");
    // The box starts inside out, south 90 and north -90, so the first point sets all four edges.
    geo::GeoRect box{90, 180, -90, -180};
    for (const json& point : ring) {
        // GeoJSON puts longitude before latitude.
        const double lng = point.at(0).get<double>(), lat = point.at(1).get<double>();
        box.south = std::min(box.south, lat);
        box.north = std::max(box.north, lat);
        box.west = std::min(box.west, lng);
        box.east = std::max(box.east, lng);
    }
    return box;
}

} // namespace

bool readCoverageMap(const QString& path, CoverageData* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    CoverageData read;
    // The places do not come from the file; they are carried over so the final assignment keeps
    // them.
    read.places = data->places;
    try {
        const json document = json::parse(file.readAll().toStdString());
        for (const json& feature : document.at("features")) {
            const json& properties = feature.at("properties");
            // A feature without a kind, or with another one, is passed over.
            const std::string kind = properties.value("kind", std::string());
            if (kind == "area") {
                QString areaError;
                const QString text = QString::fromStdString(properties.value("area", std::string()));
                if (!geo::Area::parse(text, &read.area, &areaError))
                    throw std::runtime_error(areaError.toStdString());
            } else if (kind == "view") {
                // Missing counts and flags become 0 and false, but a wrong JSON type throws.
                read.views.append({outlineBox(feature.at("geometry")), properties.value("listed", 0),
                                   properties.value("saturated", false)});
            }
        }
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    *data = read;
    return true;
}

} // namespace phv::ui
