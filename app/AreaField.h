#pragma once
// The area a run searches over map views: a text field taking the forms of --area (a box
// "S,W,N,E", a circle "LAT,LNG,KM" or a GeoJSON file) and a button that picks a .geojson file
// through the program's file dialog. Empty: the keyword x locality searches. A project opened
// shows the area it was started with (its area.txt).

#include <QWidget>

struct AppContext;
class QLabel;
class QLineEdit;
class QPushButton;

namespace phv::ui {

class AreaField : public QWidget
{
    Q_OBJECT
public:
    explicit AreaField(AppContext& context, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void applyCaptions();

    // The stored area of a project just opened (none: the field is cleared).
    void showProjectArea(const QString& projectFolder);

    // The file dialog; a file chosen becomes the field's text.
    void chooseFile();

private:
    AppContext& m_context;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace phv::ui
