#pragma once

#include "daterescue/daterescuemodule.h"
#include "mainwindow/windowshell.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMainWindow;

namespace qs {

class About;
class MenuBarFix;
class Session;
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
// data, the menu-handler table, the opening step, the quit sequence, the About window and the
// shell that the main window and the Date Rescue window ask for what lies above them. The
// session makes it first and ends it last; its handlers reach the session's other parts.
class App : public QObject, public WindowShell, public RescueShell {
    Q_OBJECT
public:
    // Sets the version data and registers the menu handlers; uses nothing of the session yet.
    explicit App(Session& session);
    ~App() override;

    Session& session() { return session_; }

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
    DateRescue& daterescue();
    // The About window, made (and shown) when none exists; the one that exists, or nullptr.
    About* aboutwindow();
    About* existingaboutwindow() const;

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
    Session& session_;
    std::unique_ptr<MenuBarFix> menubar_;
    UpdateCheck* updatecheck_;
    QPointer<About> about_;
    QHash<QString, std::function<bool()>> handlers_;
    QStringList handlerOrder_;
    QList<std::function<void()>> quitSteps_;
};

// The 512-pixel application icon, made on first use and kept.
const QPixmap& quillstamp512();

// The whole start-up, the event loop and the end: what main() runs. The framework's
// application object, the file-type table, then the session on this function's stack (the
// application object, what it works on and its windows) and its opening step; when the event
// loop has ended, the session ends before the framework's application object. idle, when
// given, runs once the main window is shown and the event loop has nothing left to do.
int appmain(int argc, char** argv, std::function<void(Session& session)> idle = {});

} // namespace qs
