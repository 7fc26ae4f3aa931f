#pragma once
// The coverage map in its own window, opened from the main window: it shows a project's
// coverage.geojson, follows a run (each view searched rereads the file, each stored place is a
// dot) and saves the map as PNG through the program's file dialog.

#include <QWidget>

struct AppContext;
struct PlaceRecord;
class RecordLines;
class QPushButton;

namespace phv::ui {

class CoverageMap;

class CoverageMapWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CoverageMapWindow(AppContext& context, QWidget* parent = nullptr);

    CoverageMap* map() const { return m_map; }
    void applyCaptions();

    // The project's coverage file and the places of its results, drawn anew.
    void showProject(const QString& projectFolder, const RecordLines& places);
    // A view was searched: the coverage file has it now.
    void reloadCoverage(const QString& projectFolder);
    // A place was stored; one without coordinates is not drawn.
    void addPlace(const PlaceRecord& place);

    // Asks for a file and saves the map there; false when cancelled or not saved (a box says why).
    bool saveAsPng();

private:
    AppContext& m_context;
    CoverageMap* m_map = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace phv::ui
