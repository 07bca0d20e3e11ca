#pragma once

#include "daterescue/daterescuemodule.h"
#include "mainwindow/windowshell.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>

class QMainWindow;

namespace qs {

class MenuBarFix;
class UpdateCheck;

// The settings that only an administrator changes, with their defaults.
inline constexpr const char* kWebsiteKey = "websiteurl";
inline constexpr const char* kDefaultWebsite = "https://www.quillstamp.org";
inline constexpr const char* kSupportMailKey = "supportmail";
inline constexpr const char* kDefaultSupportMail = "support@quillstamp.org";
inline constexpr const char* kManualName = "Quillstamp.pdf";
// The maker's web address: the setting when it is an https address of a host (a trailing "/"
// dropped), else the built-in one.
QString websiteurl();

// The application object: the values that the windows share through it, the version
// data, the menu-handler table, the opening step, the quit sequence, Date Rescue's state and
// the shell that the main window and the Date Rescue window ask for what lies above them.
class App : public QObject, public WindowShell, public RescueShell {
    Q_OBJECT
public:
    App();
    ~App() override;

    // Shared values.
    QString currentpath;
    bool bigquit_ = false;
    const QString justappname_ = QStringLiteral("Quillstamp");

    // Version data.
    int MajorVersion = 0;
    int MinorVersion = 0;
    int BugVersion = 0;
    int NonReleaseVersion = 0;
    int StageCode = 0;
    QString Copyright;
    QString Version;
    QString Description;
    void setVersionData(int major, int minor, int bug, int nonRelease, int stage,
                        const QString& copyright, const QString& version,
                        const QString& description);

    MenuBarFix& menubar() { return *menubar_; }
    UpdateCheck& updatecheck() { return *updatecheck_; }
    DateRescue& daterescue() { return rescue_; }

    // The menu-handler table: item name to handler, in the order of registration.
    void _ApplicationAddMenuHandlers();
    void addMenuHandler(const QString& item, std::function<bool()> handler);
    QStringList menuHandlerNames() const { return handlerOrder_; }
    // Runs the handler of the item; false when none is registered.
    bool dispatchMenu(const QString& item);

    void Event_Opening();
    void loadsettings();
    void CheckforUpdates(bool show);

    bool _fClearListItem_Action();
    bool _HelpMenuItem_Action();
    bool _CheckforUpdatesItem_Action();
    bool _ContactSupportItem_Action();
    bool _fLoadFilesItem_Action();
    bool _fLoadFoldersItem_Action();
    bool _AboutItem_Action();
    bool _QuitMenu_Action();

    // Steps the quit takes before the event loop ends (ending kept child processes); a
    // later part that must hold the quit back adds its step here.
    void addQuitStep(std::function<void()> step);
    // The last step of the quit: ends the event loop with the status. Tests that must go
    // on running replace it.
    std::function<void(int status)> endEventLoop = [](int status) {
        QCoreApplication::exit(status);
    };

    // WindowShell.
    QString currentPath() const override { return currentpath; }
    void setCurrentPath(const QString& path) override { currentpath = path; }
    bool bigquit() const override { return bigquit_; }
    QString justappname() const override { return justappname_; }
    int majorVersion() const override { return MajorVersion; }
    int minorVersion() const override { return MinorVersion; }
    int bugVersion() const override { return BugVersion; }
    void closeAbout() override;
    void closeDateRescue() override;
    void showDateRescue() override;
    void installMenuBar(QMainWindow* window) override;
    void quitApplication() override;
    // RescueShell, beside the WindowShell members of the same names.
    void handleUncaughtError(std::exception_ptr error) override;

private:
    std::unique_ptr<MenuBarFix> menubar_;
    UpdateCheck* updatecheck_;
    DateRescue rescue_;
    QHash<QString, std::function<bool()>> handlers_;
    QStringList handlerOrder_;
    QList<std::function<void()>> quitSteps_;
};

// The application object; nullptr before it is made and after it is gone.
App* appinstance();

// The 512-pixel application icon, made on first use and kept.
const QPixmap& quillstamp512();

// The whole start-up, the event loop and the end: what main() runs. idle, when given,
// runs once the main window is shown and the event loop has nothing left to do.
int appmain(int argc, char** argv, std::function<void()> idle = {});

// The start-up after the application object of the framework exists: the file-type
// table, the application object with its version data, menu bar and handlers, the main
// window and the opening step. Returns the application object.
App* startapplication();

// The end of what startapplication() made, once the event loop has ended: every thread that
// the application started is stopped and has ended (a run's workers, the revert thread, the
// readers and their thumbnails, the kept exiftools), then the windows and the application object
// are destroyed, the main window after the windows that reach it. appmain runs it before the
// framework's application object goes; tests that start the application end it with it too.
void endapplication();

} // namespace qs
