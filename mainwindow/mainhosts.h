#pragma once

#include "batch/backupfolder.h"
#include "batch/runhost.h"
#include "medialist/listhost.h"
#include "preview/previewpane.h"

namespace qs {

class MainModule;
class MainHosts;

// What the list's loaders ask of the main window (and of the application, the preview and the
// progress window behind it).
class MainListHost : public ListHost {
public:
    explicit MainListHost(MainHosts& hosts) : hosts_(hosts) {}

    void setStatusText(const QString& text) override;
    void setBusyIndicatorVisible(bool visible) override;
    void setCounterText(const QString& text) override;
    void setListEnabled(bool enabled) override;
    QStringList chooseFiles(const QString& prompt, const QString& startFolder,
                            const QList<OpenFilter>& filters) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool ask(const Question& question) override;
    QString currentPath() const override;
    void setCurrentPath(const QString& path) override;
    bool thumbnailsEnabled() const override;
    void loadpicturefile(const QString& path) override;
    void selectPropertyPage(int page) override;
    void setWorkerStatus(int worker, const QString& text) override;
    void setWorkerProgress(int worker, int value) override;
    void resetPreviewAndPanel() override;
    void resetPerFileTab(bool stopVideo) override;
    void resetDateEntries(const DateValue& moment) override;
    void handleUncaughtError(std::exception_ptr error) override;

private:
    MainHosts& hosts_;
};

// What a run and a revert run ask of the main window.
class MainRunHost : public RunHost {
public:
    explicit MainRunHost(MainHosts& hosts) : hosts_(hosts) {}

    void setListEnabled(bool enabled) override;
    void setListVisible(bool visible) override;
    bool isRowSelected(int row) const override;
    void setBusyIndicatorVisible(bool visible) override;
    void setStatusText(const QString& text) override;
    void setTimerRunning(bool running) override;
    void clearMultiselect() override;
    bool multithreadEnabled() const override;
    bool backupEnabled() const override;
    QString backupFolderText() const override;
    void showMessage(const QString& text) override;
    void handleUncaughtError(std::exception_ptr error) override;

private:
    MainHosts& hosts_;
};

// What the preview pane asks of the window around it.
class MainPreviewHost : public PreviewHost {
public:
    explicit MainPreviewHost(MainHosts& hosts) : hosts_(hosts) {}

    void setPerFileTabLabel(const QString& label) override;

private:
    MainHosts& hosts_;
};

// What the choice of the backup folder asks of the backup page.
class MainBackupFolderHost : public BackupFolderHost {
public:
    explicit MainBackupFolderHost(MainHosts& hosts) : hosts_(hosts) {}

    QString chooseBackupFolder(const QString& prompt, const QString& startFolder) override;
    QString backupFolderText() const override;
    void setBackupFolderText(const QString& text) override;
    void showMessage(const QString& text) override;

private:
    MainHosts& hosts_;
};

// The answers of the main window to the parts below it that ask it something: the list, the run
// engine, the preview and the backup folder's choice. The owner of a session makes them before
// the list and the engine, which keep them, and the main window, made after those, answers
// through them from its making to its end (attach()). Without a main window they do nothing and
// say no. Main thread only.
class MainHosts {
public:
    MainHosts() = default;
    MainHosts(const MainHosts&) = delete;
    MainHosts& operator=(const MainHosts&) = delete;

    MainListHost list{*this};
    MainRunHost run{*this};
    MainPreviewHost preview{*this};
    MainBackupFolderHost backup{*this};

    // The main window that answers; nullptr when it goes.
    void attach(MainModule* window) { window_ = window; }
    MainModule* window() const { return window_; }

private:
    MainModule* window_ = nullptr;
};

} // namespace qs
