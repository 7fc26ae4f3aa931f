/*
 * Builds a GeoJSON document from an area and the views searched in it, and reads such a document
 * back. Writing hands the finished text of coverageDocument() to writeFileAtomically(). Reading
 * goes through readFeatures(), which throws at a feature it does not know, and readCoverageFile()
 * turns that into false and a message. walkSteps() then reduces the entries to what
 * ViewWalk::resume() takes. The entries keep their order through all of this, and resuming depends
 * on it.
 */
#include "geo/CoverageFile.h"

#include "common/AtomicFile.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace phv::geo {
namespace {

using nlohmann::json;

// Seven decimals (about a centimetre) keep the file short without moving an outline.
double rounded(double degrees)
{
    // For example, -3.70379012 becomes -3.7037901.
    return std::round(degrees * 1e7) / 1e7;
}

json rectangle(const GeoRect& r)
{
    const double s = rounded(r.south), w = rounded(r.west), n = rounded(r.north), e = rounded(r.east);
    // The corners run counterclockwise from the south-west, longitude first, and the first is
    // repeated because GeoJSON wants a closed ring.
    const json ring = json::array(
        {json::array({w, s}), json::array({e, s}), json::array({e, n}), json::array({w, n}), json::array({w, s})});
    return {{"type", "Polygon"}, {"coordinates", json::array({ring})}};
}

// Throws on a feature that is not one of ours.
void readFeatures(const json& features, QString* area, QVector<CoverageEntry>* read)
{
    for (const json& feature : features) {
        // Anything but an object gets empty properties here; its empty kind then leads to the
        // throw below.
        const json properties = feature.is_object() ? feature.value("properties", json::object()) : json::object();
        if (!properties.is_object())
            throw std::runtime_error("a feature without properties");
        const std::string kind = properties.value("kind", std::string());
        if (kind == "area") {
            *area = QString::fromStdString(properties.value("area", std::string()));
            continue;
        }
        // The id alone restores centre and zoom. The "zoom" property and the geometry in the file
        // are not read.
        const std::optional<MapView> view =
            MapView::fromId(QString::fromStdString(properties.value("view", std::string())));
        if (kind != "view" || !view)
            throw std::runtime_error("a feature that is neither the area nor a view");
        CoverageEntry entry;
        entry.view = *view;
        entry.keyword = QString::fromStdString(properties.value("keyword", std::string()));
        // A missing count reads as 0 and a missing flag as false; a value of the wrong type makes
        // value() throw.
        entry.listed = properties.value("listed", 0);
        entry.newPlaces = properties.value("new", 0);
        entry.saturated = properties.value("saturated", false);
        entry.split = properties.value("split", false);
        read->append(entry);
    }
}

} // namespace

QByteArray coverageDocument(const Area& area, const QVector<CoverageEntry>& views, const Viewport& viewport)
{
    json features = json::array();
    features.push_back({{"type", "Feature"},
                        {"properties", {{"kind", "area"}, {"area", area.text().toStdString()}}},
                        {"geometry", area.geometry()}});
    for (const CoverageEntry& entry : views) {
        // The outline is worked out from the view and the viewport, so the same view gives another
        // rectangle under another viewport.
        features.push_back({{"type", "Feature"},
                            {"properties",
                             {{"kind", "view"},
                              {"view", entry.view.id().toStdString()},
                              {"keyword", entry.keyword.toStdString()},
                              {"zoom", entry.view.zoom},
                              {"listed", entry.listed},
                              {"new", entry.newPlaces},
                              {"saturated", entry.saturated},
                              {"split", entry.split}}},
                            {"geometry", rectangle(viewRect(entry.view, viewport))}});
    }
    const json document{{"type", "FeatureCollection"}, {"features", features}};
    return QByteArray::fromStdString(document.dump(1) + "\n");
}

bool readCoverageFile(const QString& path, QString* areaText, QVector<CoverageEntry>* views, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("coverage file \"%1\": %2").arg(path, why);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray text = file.readAll();
    const json doc = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    // The order matters: value() throws on anything but an object, and this line is outside the
    // try block.
    if (doc.is_discarded() || !doc.is_object() || !doc.value("features", json()).is_array())
        return fail(QStringLiteral("not a FeatureCollection"));
    // Read into locals first, so the caller's variables stay untouched when a later feature fails.
    QString area;
    QVector<CoverageEntry> read;
    // Catches the JSON library's exceptions for wrongly typed properties as well as those thrown
    // by readFeatures() itself.
    try {
        readFeatures(doc["features"], &area, &read);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // Either output may be null if the caller does not need it.
    if (areaText)
        *areaText = area;
    if (views)
        *views = read;
    return true;
}

// The split flag is copied for completeness: resume() compares the view and replays the answer,
// and record() works the split out anew.
QVector<WalkStep> walkSteps(const QVector<CoverageEntry>& views)
{
    QVector<WalkStep> steps;
    for (const CoverageEntry& entry : views)
        steps.append({entry.view, {entry.listed, entry.saturated}, entry.split});
    return steps;
}

bool writeCoverageFile(const QString& path, const Area& area, const QVector<CoverageEntry>& views,
                       const Viewport& viewport, QString* error)
{
    return writeFileAtomically(path, coverageDocument(area, views, viewport), error);
}

} // namespace phv::geo
