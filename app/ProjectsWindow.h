#pragma once
// The Projects window: saved ("Projects/") or temporary ("TempPRJ/") projects on the left,
// the files of the selected project on the right, Open and Cancel; Refresh runs the selected
// project's searches again, and a kept state of its earlier refreshes opens as a project.

#include <QStringList>
#include <QWidget>

#include <functional>

struct AppContext;
class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;

namespace phv::ui {

class ProjectsWindow : public QWidget
{
    Q_OBJECT
public:
    // Opens the project whose data file "$phv_scrap.tmp" is given; true when it loaded.
    using OpenProject = std::function<bool(const QString& dataFilePath)>;

    explicit ProjectsWindow(AppContext& context, QWidget* parent = nullptr);

    void applyCaptions();
    void setOpenProject(OpenProject open) { m_open = std::move(open); }
    // Refreshes the project of the folder given (ending with "/"), passing over unchanged places
    // when the box beside Refresh is ticked.
    using RefreshProject = std::function<void(const QString& projectFolder, bool skipUnchanged)>;
    void setRefreshProject(RefreshProject refresh) { m_refresh = std::move(refresh); }

    // Lists the saved (false) or temporary (true) projects and selects that option.
    void fillProjectLists(bool temporary);
    // Refreshes the file list for the selected project.
    void fillFileList();
    bool temporarySelected() const;

    // Sub-folder names of `folder`, sorted without regard to case (descending when asked).
    static QStringList projectNames(const QString& folder, bool descending);
    // Plain file names of `folder`, sorted ascending without regard to case.
    static QStringList fileNames(const QString& folder);

    // The Open button: opens the selected project when its data file is not empty; the
    // window is closed when it loaded. Returns whether a project was opened.
    bool openSelected();
    // The Refresh button: hands the selected project's folder on; false without one.
    bool refreshSelected();
    // The kept states of the selected project (newest first), and opening the chosen one as
    // any project opens (the window is closed when it loaded).
    QStringList keptStates() const;
    bool openKeptState(const QString& stamp);

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_context;
    QString selectedFolder() const;
    bool openDataFile(const QString& dataFile);
    OpenProject m_open;
    RefreshProject m_refresh;
    QComboBox* m_kept = nullptr;
    QCheckBox* m_skipUnchanged = nullptr;
    QRadioButton* m_saved = nullptr;
    QRadioButton* m_temporary = nullptr;
    QListWidget* m_projects = nullptr;
    QListWidget* m_files = nullptr;
};

} // namespace phv::ui
