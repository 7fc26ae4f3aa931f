#pragma once
// The main window: keywords, harvest options, toolbar, the browser area, the virtual
// results list and the status panel. It is the program's MainWindowPort: it passes itself to
// the steps it starts (a run sees it as its RunView), which change it only through that
// interface.

#include "app/CaptionedControls.h"
#include "app/DeskMemory.h"
#include "app/NewsTicker.h"
#include "core/MainWindowPort.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

struct AppContext;
struct STRconfig;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace phv::ui {

class ConfigWindow;
class CoverageMapWindow;
class ResultsModel;
class ResultsSortModel;

class MainWindow : public QWidget, public MainWindowPort
{
    Q_OBJECT
public:
    // The commands the main loop dispatches (toolbar, Start, Continue, Exit). Each is
    // inert while a run is active.
    enum class Command {
        LoadProject,
        SaveProject,
        ExportCsv,
        ExportXls,
        ExportJsonLines,
        ExportGeoJson,
        Configuration,
        Localities,
        Start,
        Continue,
        About,
        Exit
    };

    MainWindow(AppContext& context, LocationChoices& locations, FilterLists& filters, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The configuration window this window shows the settings in, and which asks it to.
    void setConfigWindow(ConfigWindow* window);

    // Puts every caption, tooltip and column title from the language table.
    void applyCaptions();

    // Column widths after a change of options or a resize.
    void setColumnWidths();

    // The one-second tick: clock field (the heartbeat is written by the application).
    void showClock();

    // The initialising text and the example keyword of the end of start-up.
    void setInitialisingVisible(bool visible);

    // News line: starts the ticker when `MarqueeTxt` is not empty, else hides it.
    void startNews();
    // The news close button: stops the ticker, hides the line, deletes "phvnoticia.txt".
    void closeNews();
    bool newsRunning() const;

    // Brings the main window to the front (topmost for a moment, then normal).
    void bringToFront();

    // Puts the window where `memory` says (kept on the screen); the keywords are the caller's.
    void restoreDesk(const DeskMemory& memory);
    // The window's place and size and the keyword box, to remember at the end.
    DeskMemory desk() const;
    // Shrinks and moves the shown window into its screen's free area.
    void keepOnScreen();

    QTableView* resultsView() const { return m_results; }
    ResultsModel* resultsModel() const { return m_model; }
    QWidget* browserArea() const { return m_browserArea; }

    // Main-window part of "show settings in controls".
    void showMainSettings();

    // MainWindowPort and RunView. The status, threads, total, locality and duplicate-mark setters may be
    // called from any thread.
    void setStatusLine1(const QString& text) override;
    void setStatusLine2(const QString& text) override;
    void setThreadsText(const QString& text) override;
    void setTotalText(const QString& text) override;
    void setCurrentLocality(const QString& text) override;
    void progressChanged(const RunProgress& progress) override;
    void setDuplicateMarkVisible(bool visible) override;
    QString keywordText() const override;
    void setKeywordText(const QString& text) override;
    void setStartEnabled(bool enabled) override;
    void setContinueEnabled(bool enabled) override;
    void setCancelEnabled(bool enabled) override;
    void setRunOptionsEnabled(bool enabled) override;
    void takeOptionsIntoSettings() override;
    void showSettings() override;
    void takeLocationChoices() override;
    LocationChoices& locationChoices() override;
    FilterLists& filterLists() override;
    RecordLines& recordLines() override;
    int resultRowCount() const override;
    void setResultRowCount(int rows) override;
    void resultRowChanged(int row, bool grow) override;
    void setFirstColumnTitle(const QString& title) override;
    void rebuildResults() override;
    // After a refresh: the "only new or changed" filter of the results list, off at first
    // (hidden: off and out of sight).
    void showChangesFilter(bool visible);
    // The filter on: only the places the project's changes.jsonl calls new or changed.
    void filterNewOrChanged(bool on);
    QString areaInput() const override;
    void projectOpened() override;
    // The coverage map follows the run: each view searched and each stored place.
    void viewSearched(const QString& keyword, const QString& viewId, int listed, int newPlaces, bool saturated,
                      bool split) override;
    void rowWritten(const PlaceRecord& record) override;

    // The coverage map window of the project (made at the first call), shown in front.
    CoverageMapWindow* showCoverageMap();

signals:
    void commandRequested(phv::ui::MainWindow::Command command);
    // Close request of the window (the main loop decides).
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QToolButton* imageButton(QWidget* parent, const QString& name, int image, int x, int y, int size);
    QCheckBox* checkBox(QWidget* parent, const QString& key, int x, int y, int w, int h);
    QLabel* label(QWidget* parent, const QString& key, int x, int y, int w, int h);
    QFrame* panelFrame(QWidget* parent, const QString& key, int x, int y, int w, int h);
    void recordAnchors();
    void applyAnchors();
    void onKeywordsChanged();
    void onReviewsToggled();
    void onMainReviewsToggled();
    void onOptionToggled(QCheckBox* box, int8_t STRconfig::*field, bool showAfter);
    void onCancel();
    void onHeaderClicked(int section);
    void dispatch(Command command);
    void onGuiThread(std::function<void()> change);

    AppContext& m_context;
    LocationChoices& m_locations;
    FilterLists& m_filters;
    ConfigWindow* m_config = nullptr;
    ResultsModel* m_model = nullptr;
    ResultsSortModel* m_sorted = nullptr;
    NewsTicker m_ticker;
    bool m_newsRunning = false;

    // Controls by text key, for captions.
    CaptionedControls m_controls;
    QVector<QFrame*> m_framed;

    QWidget* m_browserArea = nullptr;
    QLabel* m_initialising = nullptr;
    QTableView* m_results = nullptr;
    QCheckBox* m_changesOnly = nullptr;
    QWidget* m_statusPanel = nullptr;
    QLabel* m_status1 = nullptr;
    QLabel* m_status2 = nullptr;
    QLineEdit* m_threads = nullptr;
    QLineEdit* m_clock = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_optionsArea = nullptr;
    QPlainTextEdit* m_keywords = nullptr;
    QCheckBox* m_reviews = nullptr;
    QCheckBox* m_mainReviews = nullptr;
    QCheckBox* m_withComment = nullptr;
    QSpinBox* m_reviewLimit = nullptr;
    QCheckBox* m_emails = nullptr;
    QCheckBox* m_hours = nullptr;
    QCheckBox* m_description = nullptr;
    QCheckBox* m_plusCode = nullptr;
    QCheckBox* m_embed = nullptr;
    QCheckBox* m_shareLink = nullptr;
    QCheckBox* m_claimed = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_currentLocality = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_duplicate = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_rightToolbar = nullptr;
    QToolButton* m_start = nullptr;
    QToolButton* m_continue = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_about = nullptr;
    QToolButton* m_exit = nullptr;
    QLabel* m_news = nullptr;
    QPushButton* m_newsClose = nullptr;
    QPushButton* m_coverageButton = nullptr;
    QPointer<CoverageMapWindow> m_coverage;

    struct Anchor
    {
        QPointer<QWidget> widget;
        QRect recorded;
        bool growWidth = false;
        bool growHeight = false;
        bool followRight = false;
        bool followBottom = false;
    };
    QVector<Anchor> m_anchors;
    QSize m_recordedSize;
    QRect m_browserRecorded;
};

} // namespace phv::ui
