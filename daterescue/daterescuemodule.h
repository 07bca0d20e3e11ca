#pragma once

#include "daterescue/onedatefix.h"
#include "daterescue/rescuedialogs.h"
#include "daterescue/rescuelist.h"
#include "mediadates/writeresult.h"
#include "medialist/busystate.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <sys/types.h>
#include <utility>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolBar;

namespace Ui {
class DateRescueForm;
}

namespace qs {

class DateEntry;
class TimeEntry;

// What the Date Rescue window needs of the application around it.
class RescueShell {
public:
    virtual ~RescueShell() = default;
    // App.currentpath: where the next open or folder dialog starts; the folder loader and the
    // drops set it.
    virtual QString currentPath() const = 0;
    virtual void setCurrentPath(const QString& path) = 0;
    // Gives the window the application's menu bar (QMainWindow::setMenuBar), before it shows.
    virtual void installMenuBar(QMainWindow* window) = 0;
    // The top-level handler, for an error of one of the window's commands.
    virtual void handleUncaughtError(std::exception_ptr error) = 0;
};

// The Date Rescue window: a last-resort fix for files whose file-system dates are damaged. It
// holds its own list of paths, the "Preferences" group (where the new date comes from, and the
// preset date and time), a busy indicator, a help text and a toolbar with Load Files, Load
// Folders, Change Now and Clear List. Change Now sets both file-system dates of every listed
// file to one date and never touches embedded metadata.
//
// There is at most one window, reached through DateRescue::window(); it is deleted when it
// closes, and nothing of it is kept. Main thread only.
//
// Its commands (a loader, Change Now) hold the application's busy state as Rescuing: while
// any command of the application runs, they do nothing (a drop waits), and while one of them
// runs, a request to close the window waits until it has ended. A confirmed quit ends a
// running command between two files, without its closing message.
class daterescuemodule : public QMainWindow {
    Q_OBJECT

public:
    // Use DateRescue::window() instead: it keeps the window single. busy is the application's
    // busy state, shell what the window asks of the application, dialogs its dialogs.
    daterescuemodule(BusyState& busy, RescueShell& shell, std::shared_ptr<RescueDialogs> dialogs,
                     QWidget* parent = nullptr);
    ~daterescuemodule() override;

    // The controls.
    RescueListView* filelisting() const;
    QGroupBox* GroupBox1() const;
    TimeEntry* TimeControl1() const;
    DateEntry* DateControl1() const;
    QLabel* Label2() const;
    QComboBox* datetype() const;
    QLabel* Label1() const;
    QProgressBar* ProgressWheel1() const;
    QLabel* Label3() const;
    // The toolbar, named "my_application_mainToolbar"; its actions are named loadfiles,
    // loadfolders, changenow and clearlist.
    QToolBar* maintoolbar() const { return maintoolbar_; }

    RescueListModel& rows() { return rows_; }

    // The loaders. They catch no error: a slot that calls them hands it to the top-level
    // handler. Rows already added stay.
    // A multi-file open dialog; one row per chosen file.
    void loadfiles();
    // A folder dialog, the sub-folder question, then the folder scan; currentpath becomes the
    // chosen folder.
    void loadfolders();
    // The folder scan: the admitted files of folder and, with subfolders, of every folder
    // below it. Folders named ".app" are not entered, nor is any folder twice (device and
    // inode), so links back to an enclosing folder end.
    void loadrecursive(const QString& folder, bool subfolders);
    // The list's drop: each local file of an admitted ending becomes a row, each folder is
    // scanned with its sub-folders; the walk ends at the first item without a local file.
    void filelisting_DropObject(const QList<QUrl>& items);
    void clearlist();

    // The one-date fix over every row, then the message that tells what was changed.
    void changenow();
    // Sets the file's dates through datetack (tool date texts); a missing datetack does
    // nothing and says so.
    WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                  const QString& modification);

    // A loader or Change Now of this window is running.
    bool isbusy() const { return busy_.is(Busy::Rescuing); }
    // The window has closed and waits to be deleted.
    bool isclosed() const { return closed_; }

    // The pauses of the loaders; qs::pauseSeconds unless replaced (tests record them).
    using Pause = std::function<void(double seconds)>;
    void setPause(Pause pause);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CommandClaim;
    using Entered = std::set<std::pair<dev_t, ino_t>>;

    void buildtoolbar();
    DateValue presetdate() const;
    QString startfolder() const;
    void scanfolder(const QString& folder, bool subfolders, Entered& entered);
    void rundeferreddrop(const QList<QUrl>& items);
    // Runs a command from a toolbar button or a drop; an error goes to the top-level handler.
    void guarded(const std::function<void()>& command);

    BusyState& busy_;
    RescueShell& shell_;
    std::shared_ptr<RescueDialogs> dialogs_;
    std::unique_ptr<Ui::DateRescueForm> ui_;
    RescueListModel rows_;
    QToolBar* maintoolbar_ = nullptr;
    QWidget* changenowbutton_ = nullptr;
    bool closepending_ = false;
    bool closed_ = false;
    Pause pause_;
};

// The pauses of the loaders.
inline constexpr double kRescueScanPauseSeconds = 0.06; // after every 100th item of a folder
inline constexpr int kRescueScanPauseEvery = 100;
// A drop that arrives while a command runs waits this long before it tries again.
inline constexpr int kRescueDropRetryMilliseconds = 100;

// Date Rescue's state: the window while it is open, and what every new window is given. The
// window is made when it is asked for and none is open, and it goes when it closes; deleting
// the state deletes an open window. Main thread only.
class DateRescue {
public:
    DateRescue(BusyState& busy, RescueShell& shell);
    ~DateRescue();
    DateRescue(const DateRescue&) = delete;
    DateRescue& operator=(const DateRescue&) = delete;

    // The open window; when none is open, a new one is created and shown (centred over the
    // active window). The File menu's Load Files, Load Folders and Clear List call loadfiles(),
    // loadfolders() and clearlist() on it.
    qs::daterescuemodule* window();
    // The open window, or nullptr: never creates one. For closing from outside.
    qs::daterescuemodule* existing() const;
    // The main toolbar's Date Rescue button: the window, opened when needed, in front.
    void show();
    // Quit and the main window's closing: closes the window when one is open.
    void close();

    // The dialogs of the windows made from now on; nullptr: the real ones (tests and benchmarks
    // put stand-ins there).
    void setDialogs(std::shared_ptr<RescueDialogs> dialogs);

private:
    BusyState& busy_;
    RescueShell& shell_;
    std::shared_ptr<RescueDialogs> dialogs_;
    QPointer<qs::daterescuemodule> window_;
};

} // namespace qs
