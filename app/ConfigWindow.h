#pragma once
// The configuration window: where to search (country, community, province, locality, loop
// over localities, population and per-locality limit), the program and map-site languages,
// the CSV layout and the web and e-mail ignore lists.

#include "app/CaptionedControls.h"
#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/RunView.h"

#include <QStringList>
#include <QWidget>

struct AppContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace phv::ui {

class AreaField;
class ProxiesTab;

class ConfigWindow : public QWidget
{
    Q_OBJECT
public:
    ConfigWindow(AppContext& context, LocationChoices& locations, FilterLists& filters, QWidget* parent = nullptr);

    void applyCaptions();
    // The main window, which shows the settings in both windows when one changes here; alone,
    // this window shows its own part.
    void setMainWindow(phv::RunView* main) { m_main = main; }

    // Fills the program-language choice with "English" and "Spanish".
    void fillProgramLanguageChoice();
    // Fills the map-site language choice with "name(code)" for every entry
    // "name|code|connector" and selects UrlUsadaID.
    void fillMapSiteLanguageChoice(const QStringList& entries);
    // Fills the country choice from "paises/countrylist.txt" ("NAME (CODE)" per line) and
    // selects entry 0.
    void fillCountryChoice();
    // Shows the four location choices as the location model holds them.
    void showLocationChoices();
    // Shows the ignore lists in their editors.
    void showFilterLists();
    // One list into its editor.
    void showFilterList(phv::filters::ListKind kind);

    // Configuration-window part of "show settings in controls".
    void showConfigSettings();
    // The location summary shown on the main window.
    QString locationSummary() const;
    // Country code and community, province, locality indexes into the project record.
    void takeLocationChoices();

    // The area field's text (what the user typed or chose; empty: no area).
    QString areaInput() const;
    AreaField* areaField() const { return m_area; }
    // The map-site language choice and loop-localities box are locked during a run.
    void setRunOptionsEnabled(bool enabled);
    // Hides the population frame, slider and labels (from the end of start-up on).
    void setPopulationVisible(bool visible);

    // Shows the window on its first tab (localities button) or as it was.
    void selectFirstTab();

signals:
    // The close button or the window's close request.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QCheckBox* checkBox(QWidget* parent, const QString& key, int x, int y, int w, int h);
    QGroupBox* frame(QWidget* parent, const QString& key, int x, int y, int w, int h);
    QComboBox* choice(QWidget* parent, const QString& name, int x, int y, int w, int h);
    QRadioButton* option(QWidget* parent, const QString& key, int x, int y, int w, int h);
    QPushButton* button(QWidget* parent, const QString& key, int x, int y, int w, int h);
    void onLimitEdited();
    void onLocationChosen(LocationLevel level, int index);
    void onCountryChosen(int index);
    void showSettingsEverywhere();

    AppContext& m_context;
    LocationChoices& m_locations;
    FilterLists& m_filters;
    phv::RunView* m_main = nullptr;
    CaptionedControls m_controls;
    QStringList m_mapLanguages;

    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_loop = nullptr;
    QComboBox* m_country = nullptr;
    QCheckBox* m_countryInKeyword = nullptr;
    QComboBox* m_community = nullptr;
    QComboBox* m_province = nullptr;
    QComboBox* m_locality = nullptr;
    QLabel* m_localityWarning = nullptr;
    QGroupBox* m_populationFrame = nullptr;
    QSlider* m_population = nullptr;
    QLabel* m_populationMax = nullptr;
    QLabel* m_populationValue = nullptr;
    QLabel* m_populationMin = nullptr;
    QSpinBox* m_limit = nullptr;
    QSpinBox* m_browsers = nullptr;
    QComboBox* m_programLanguage = nullptr;
    QComboBox* m_mapLanguage = nullptr;
    QRadioButton* m_hoursInOne = nullptr;
    QRadioButton* m_hoursByColumn = nullptr;
    QRadioButton* m_reviewPerRow = nullptr;
    QRadioButton* m_reviewsJoined = nullptr;
    QCheckBox* m_plainExport = nullptr;
    QCheckBox* m_placeColumns = nullptr;
    QCheckBox* m_filtersOn = nullptr;
    QPlainTextEdit* m_webFilter = nullptr;
    QPlainTextEdit* m_mailFilter = nullptr;
    ProxiesTab* m_proxies = nullptr;
    AreaField* m_area = nullptr;
};

} // namespace phv::ui
