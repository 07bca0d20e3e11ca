#pragma once

#include "batch/backupfolder.h"
#include "batch/datecommands.h"
#include "batch/runhost.h"
#include "medialist/listhost.h"
#include "medialist/mainstate.h"
#include "medialist/medialist.h"
#include "medialist/medialistmodel.h"

#include "preview/previewpane.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QMenu;
class QTimer;
class QToolBar;

namespace Ui {
class mainmodule;
}

namespace qs {

class DateEntry;
class DropAcceptance;
class MediaDateWriters;
class ProgressWindow;
class RunEngine;
class TimeEntry;

// The page numbers of the tab panel under the list (propertytab).
inline constexpr int kPerFilePage = 1;
inline constexpr int kBackupPage = 2;
inline constexpr int kHowToPage = 3;

inline constexpr const char* kPhotoPropertiesCaption = "This Photo Properties";
inline constexpr const char* kVideoPropertiesCaption = "This Video Properties";
inline constexpr const char* kQuitQuestion = "Did You Want to Exit ?";

// The settings keys of the main window's options.
inline constexpr const char* kLoadPreviewKey = "loadpreviewcheck";
inline constexpr const char* kMultiThreadKey = "domultithread";
inline constexpr const char* kEnableBackupKey = "enablebackup";
inline constexpr const char* kSaveInKey = "savein";

// Asks "Did You Want to Exit ?" with "Yes" (the default) and "No"; true for "Yes".
bool askToQuit(QWidget* parent);

// The main window: the list of loaded photos and videos, the option check boxes, the tab
// pages of the date commands, the per-file panel, the backup options and the how-to text,
// the status row and the toolbar. It holds the state that the list, the per-file panel
// and the batch engine share, and it is the list's host: the loaders reach the window's
// dialogs and controls through it.
class MainModule : public QMainWindow,
                   public ListHost,
                   public RunHost,
                   public PreviewHost,
                   public BackupFolderHost {
    Q_OBJECT

public:
    explicit MainModule(QWidget* parent = nullptr);
    // Ends the threads first (stopthreads()), then the run engine, and only then the list, the
    // state and the writers that they work on.
    ~MainModule() override;

    Ui::mainmodule& form() { return *ui_; }
    MediaListModel& model() { return model_; }
    MainState& state() { return state_; }
    MediaList& medialist() { return list_; }
    QToolBar* toolbar() const { return toolbar_; }

    RunEngine& engine() { return *engine_; }
    // The progress window of the main window: it shows the runs of engine() above this window.
    ProgressWindow& progresswindow() { return *progress_; }
    // Stops every thread that the window's parts started and waits until each has ended: the
    // workers of a run (with their step threads) and the revert thread finish the file that they
    // are writing, the readers the read or thumbnail in progress. The quit calls it before
    // anything that those threads use goes away.
    void stopthreads();
    PreviewPane& preview() { return *preview_; }
    // The application is busy with a command (a load, a run, a revert, a fix of the Date
    // Rescue window): the guarded commands do nothing meanwhile.
    bool isbusy() const;

    // The support folder and its thumbnail cache.
    QString tf;
    QString fx;

    // The window title: the product name, " v", the version and a closing blank.
    QString appname() const;
    void updateabout();
    // The three option check boxes and the backup folder field into the preferences.
    void savesettings();

    // The toolbar's commands.
    void NSToolbarLoadFiles_Action();
    void NSToolbarLoadFolders_Action();
    void NSToolbarChangeNow_Action();
    void NSToolbarChangeSelNow_Action();
    void NSToolbarrevertchange_Action();
    void NSToolbarClearList_Action();
    void NSToolbarUnSelectAll_Action();
    void NSToolbarDateRescue_Action();
    // The type filter of Load Folders: its 33 rows ("-" for a separator), and the chosen
    // text, or an empty text when the menu is dismissed. Replaceable in tests.
    static QStringList typefiltermenuitems();
    std::function<QString(const QStringList& items)> choosetypefilter;

    // The run start of both toolbar buttons and of the list's menu.
    void runstart(bool selectedall);
    void confirmdoupdate(int row);

    // The list's context menu and its commands.
    QMenu* filelisting_ConstructContextualMenu();
    void removeFromList();
    // The selection changed.
    void filelisting_SelectionChanged();

    // The per-file panel.
    void setupdates(int row);
    // Writes the panel's entries into the row: the date and time of each kind in kinds.
    void updatelistdate(int row, QList<DateKind> kinds = {DateKind::Creation,
                                                          DateKind::Modification, DateKind::Exif});
    void revertdate(int row);
    void revert1_Pressed();
    void settocreationdate_Pressed();
    void settomodificationdate_Pressed();
    void settoexifdate_Pressed();
    // The current row, kept on its file when rows are sorted or removed; -1 for none.
    int currentrow();
    void setcurrentrow(int row);

    // The date command page.
    DatePageValues datepagevalues() const;
    void updateall_Pressed();
    void updateselected_Pressed();
    void updatealladdsubtract_Pressed();
    void updateselectedaddsubtract_Pressed();
    void updateallinc_Pressed();
    void updateselectedinc_Pressed();
    void selectdatebtn_Pressed();
    void backupselector_Pressed();

    // ListHost.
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

    // RunHost.
    void setListVisible(bool visible) override;
    bool isRowSelected(int row) const override;
    void setTimerRunning(bool running) override;
    void clearMultiselect() override;
    bool multithreadEnabled() const override;
    bool backupEnabled() const override;
    QString backupFolderText() const override;
    void showMessage(const QString& text) override;

    // PreviewHost.
    void setPerFileTabLabel(const QString& label) override;

    // BackupFolderHost.
    QString chooseBackupFolder(const QString& prompt, const QString& startFolder) override;
    void setBackupFolderText(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setuplist();
    void connectcommands();
    // Key presses in a per-file entry reach eventFilter().
    void watchkeys(QWidget* entry);
    void datechanged(DateKind kind, DateEntry* entry, bool dirtyAfter);
    void timechanged(DateKind kind, bool dirtyAfter);
    void fixeddatechanged(DateEntry* entry, QCheckBox* box);
    RowSelection selection() const;
    void setpanel(DateKind kind, const DateValue& moment);
    DateValue panelvalue(DateKind kind) const;
    void writekindparts(int row, DateKind kind, bool date, bool time);
    void clearpanelrow();
    void setupform();
    void Event_Opening();
    void fitcolumns();
    void allyear_Opening();

    std::unique_ptr<Ui::mainmodule> ui_;
    MediaListModel model_;
    MainState state_{busystate()};
    MediaList list_;
    std::unique_ptr<DropAcceptance> drops_;
    std::unique_ptr<MediaDateWriters> writers_;
    RunEngine* engine_ = nullptr;
    ProgressWindow* progress_ = nullptr;
    PreviewPane* preview_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QTimer* Timer1 = nullptr;
    QPersistentModelIndex current_;
    BackupFolderChoice backupchoice_;
    // Code is putting values into the per-file entries (a row shown, the list cleared, a
    // row removed or a skipped time moved on): their change handlers keep the date limit but write
    // no row and mark no edit, since the user changed nothing.
    bool fillingpanel_ = false;
};

// The main window, made (and opened) when none exists.
MainModule* mainmodule();
// The main window when it exists, else nullptr; never makes one.
MainModule* existingmainmodule();

} // namespace qs
