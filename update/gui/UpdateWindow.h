#pragma once
// The update window ("Window_Update"): the local and the published build stamps, and for a
// download pass the file counter, the byte progress of the current file and the start-up
// check box. 305 pixels wide; 110 high while checking, 350 while downloading.

#include "update/UpdateView.h"

#include <QPointer>
#include <QWidget>

class LanguageTable;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace phv::update {

class UpdateWindow : public QWidget, public UpdateView
{
    Q_OBJECT
public:
    static constexpr int Width = 305;
    static constexpr int CheckingHeight = 110;
    static constexpr int DownloadingHeight = 350;

    // waitScale: the program's wait scale, for the pauses that let the window paint.
    UpdateWindow(const LanguageTable& language, QWidget* mainWindow, double waitScale);

    void showChecking(const QString& localStamp) override;
    void showPublishedStamp(const QString& stamp) override;
    void showDownloadPass(const QString& fileCounter) override;
    void showFileCounter(const QString& fileCounter) override;
    void setProgressMaximum(qint64 maximum) override;
    void setProgressValue(qint64 value) override;
    bool checkAtStart() const override;
    bool leaveRequested() const override;
    void finish() override;

private:
    QPointer<QWidget> m_mainWindow;
    double m_waitScale;
    QLabel* m_localVersion = nullptr;
    QLabel* m_publishedVersion = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_leave = nullptr;
    QLabel* m_fileCounter = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_checkAtStart = nullptr;
    qint64 m_progressDivisor = 1;
    bool m_leaveRequested = false;
};

} // namespace phv::update
