#pragma once

#include "batch/datecommands.h"
#include "mainwindow/mainhosts.h"
#include "medialist/mainstate.h"
#include "medialist/medialist.h"
#include "medialist/medialistmodel.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QTimer;
class QToolBar;

namespace Ui {
class mainmodule;
}

namespace qs {

class BackupPage;
class DateCommandPage;
class DropAcceptance;
class HowToPage;
class PerFilePanel;
class PreviewPane;
class ProgressWindow;
class RunEngine;
class WindowShell;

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

// What the main window works on, made before it by the owner of the session, and what it asks
// of the application above it.
struct MainParts {
    MediaListModel& model;
    MainState& state;
    MediaList& list;
    RunEngine& engine;
    // The progress window of the main window: it follows the engine's runs above this window.
    ProgressWindow& progress;
    // The answers that this window gives the parts above through the owner's adapters.
    MainHosts& hosts;
    WindowShell& shell;
};

// The main window: a shell of the menu bar, the toolbar, the list of loaded photos and videos
// with the option check boxes, and the status row, over the tab pages under the list (the date
// command page, the per-file date panel, the backup page and the how-to page), each a widget of
// its own. The list, its state and the run engine belong to the owner of the session, which
// makes them first; the window shows them and answers what they ask through the owner's
// adapters (MainHosts) while it lives.
class MainModule : public QMainWindow {
    Q_OBJECT

public:
    explicit MainModule(const MainParts& parts, QWidget* parent = nullptr);
    // Gives the progress window back to its owner and stops answering the adapters.
    ~MainModule() override;

    Ui::mainmodule& form() { return *ui_; }
    MediaListModel& model() { return model_; }
    MainState& state() { return state_; }
    MediaList& medialist() { return list_; }
    QToolBar* toolbar() const { return toolbar_; }

    RunEngine& engine() { return engine_; }
    ProgressWindow& progresswindow() { return progress_; }
    WindowShell& shell() { return shell_; }
    // The pages under the list.
    DateCommandPage& datecommandpage() { return *datepage_; }
    PerFilePanel& perfilepanel() { return *perfile_; }
    BackupPage& backuppage() { return *backup_; }
    PreviewPane& preview();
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

    // The status label beside the counter; "&&" shows one ampersand.
    void setStatusText(const QString& text);
    // A modal message with one text and an OK button.
    void showMessage(const QString& text);
    // Selects a page of the tab panel under the list (propertytab).
    void selectPropertyPage(int page);
    // The caption of the per-file page of the tab panel.
    void setPerFileTabLabel(const QString& label);
    // Clearing the list: the preview shows no picture, the path label is empty and no row is
    // shown; the per-file page is called "This Photo Properties" again and, when stopVideo is
    // true, a playing video stops; the fourteen date and time entries get the moment and the six
    // check boxes of the fixed-date group are unticked.
    void resetPreviewAndPanel();
    void resetPerFileTab(bool stopVideo);
    void resetDateEntries(const DateValue& moment);
    // The main window's timer (Timer1).
    QTimer& timer() { return *Timer1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setuppages();
    void addpages();
    void setuplist();
    void connectcommands();
    RowSelection selection() const;
    void setupform();
    void Event_Opening();
    void fitcolumns();

    MediaListModel& model_;
    MainState& state_;
    MediaList& list_;
    RunEngine& engine_;
    ProgressWindow& progress_;
    MainHosts& hosts_;
    WindowShell& shell_;
    std::unique_ptr<Ui::mainmodule> ui_;
    std::unique_ptr<DropAcceptance> drops_;
    DateCommandPage* datepage_ = nullptr;
    PerFilePanel* perfile_ = nullptr;
    BackupPage* backup_ = nullptr;
    HowToPage* howto_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QTimer* Timer1 = nullptr;
};

} // namespace qs
