/*
 * Carries the program from start-up to exit and connects menu choices with the windows that act on
 * them. appmain makes the QApplication, then the Session that owns App, opens it and runs the
 * event loop. In between, dispatchMenu looks up an item's name in a table and runs its handler,
 * which reaches the windows through the session. Quitting stops the threads first, then runs the
 * added steps, and ends the event loop last.
 */
#include "app/app.h"

#include "app/about.h"
#include "app/menubarfix.h"
#include "app/session.h"
#include "app/updatecheck.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/maintoolbar.h"
#include "medialist/filetypes.h"
#include "platform/errors.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"
#include "platform/preferences.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace qs {

// Every trailing "/" goes before the check, so an address that ends in "//" still passes with an
// empty path, while one with a path such as "/app" gives the built-in address. The result never
// ends in "/".
QString websiteurl() {
    const QString builtin = QString::fromLatin1(kDefaultWebsite);
    QString site = preferences::textOr(QString::fromLatin1(kWebsiteKey), builtin).trimmed();
    while (site.endsWith(u'/'))
        site.chop(1);
    // The update check fetches from the address and the About window opens it: only a secure
    // address of a host will do, nothing more than scheme, host and port.
    const QUrl url(site, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return builtin;
    return site;
}

// App is the session's first member, so the other parts do not exist yet and only the reference
// may be kept. The menu callback must not run during construction either: handlers_ is declared
// after menubar_ and is made later.
App::App(Session& session)
    : session_(session), menubar_(std::make_unique<MenuBarFix>(
                             [this](const QString& item) { return dispatchMenu(item); })),
      updatecheck_(new UpdateCheck(this)) {
    // appmain passes the same "4.3.7" to QApplication as a literal of its own, so a new version
    // number has to be set in both places.
    setVersionData(4, 3, 7, 625, 3, QStringLiteral("4.3.7"), QStringLiteral("4370"),
                   QStringLiteral("4.3.7"));
    _ApplicationAddMenuHandlers();
}

App::~App() {
    // The window is made without a parent, so App has to delete it. If it was closed before, the
    // QPointer is null and the delete does nothing.
    delete about_.data();
}

DateRescue& App::daterescue() {
    return session_.daterescue();
}

void App::setVersionData(int major, int minor, int bug, int nonRelease, int stage,
                         const QString& copyright, const QString& version,
                         const QString& description) {
    MajorVersion = major;
    MinorVersion = minor;
    BugVersion = bug;
    NonReleaseVersion = nonRelease;
    StageCode = stage;
    Copyright = copyright;
    Version = version;
    Description = description;
}

void App::addMenuHandler(const QString& item, std::function<bool()> handler) {
    // Registering a name again replaces its function but keeps its place: A, B, then A once more
    // leaves the order A, B.
    if (!handlers_.contains(item))
        handlerOrder_.append(item);
    handlers_.insert(item, std::move(handler));
}

void App::_ApplicationAddMenuHandlers() {
    addMenuHandler(QStringLiteral("fClearListItem"), [this] { return _fClearListItem_Action(); });
    addMenuHandler(QStringLiteral("HelpMenuItem"), [this] { return _HelpMenuItem_Action(); });
    addMenuHandler(QStringLiteral("CheckforUpdatesItem"),
                   [this] { return _CheckforUpdatesItem_Action(); });
    addMenuHandler(QStringLiteral("ContactSupportItem"),
                   [this] { return _ContactSupportItem_Action(); });
    addMenuHandler(QStringLiteral("fLoadFilesItem"), [this] { return _fLoadFilesItem_Action(); });
    addMenuHandler(QStringLiteral("fLoadFoldersItem"),
                   [this] { return _fLoadFoldersItem_Action(); });
    addMenuHandler(QStringLiteral("AboutItem"), [this] { return _AboutItem_Action(); });
    addMenuHandler(QStringLiteral("QuitMenu"), [this] { return _QuitMenu_Action(); });
}

bool App::dispatchMenu(const QString& item) {
    const auto handler = handlers_.constFind(item);
    if (handler == handlers_.constEnd())
        return false;
    try {
        return (*handler)();
    } catch (...) {
        // Qt does not support exceptions that pass through its event loop, so an error ends here.
        // The result is still true, since false means that no handler was found.
        qs::handleUncaughtError(std::current_exception());
        return true;
    }
}

void App::Event_Opening() {
    MainModule& main = session_.mainwindow();
    QApplication::setQuitOnLastWindowClosed(true);
    if (QAction* item = CheckforUpdatesItem(*menubar_))
        item->setVisible(true);
    main.fx = places::supportFolder();
    loadsettings();
    CheckforUpdates(false);
}

void App::loadsettings() {
    MainModule* main = &session_.mainwindow();
    // Each box gets the stored boolean or, failing one, its default: never the form's state.
    for (const auto& [key, fallback] :
         {std::pair{kLoadPreviewKey, true}, std::pair{kMultiThreadKey, true},
          std::pair{kEnableBackupKey, false}}) {
        // The key doubles as the check box's object name. A box renamed in the form is no longer
        // found and is passed over without a message, so its setting stops loading.
        const QString name = QString::fromLatin1(key);
        if (auto* box = main->findChild<QCheckBox*>(name))
            box->setChecked(preferences::readBool(name).value_or(fallback));
    }
}

void App::CheckforUpdates(bool show) {
    updatecheck_->CheckforUpdates(show);
}

bool App::_fClearListItem_Action() {
    daterescue().window()->clearlist();
    return true;
}

bool App::_HelpMenuItem_Action() {
    const QString manual = places::resourcesFolder() + u'/' + QString::fromLatin1(kManualName);
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
    return true;
}

bool App::_CheckforUpdatesItem_Action() {
    CheckforUpdates(true);
    return true;
}

bool App::_ContactSupportItem_Action() {
    const QString mail = preferences::textOr(QString::fromLatin1(kSupportMailKey),
                                             QString::fromLatin1(kDefaultSupportMail));
    QUrl link(QStringLiteral("mailto:") + mail);
    link.setQuery(QStringLiteral("subject=") + justappname_ + QStringLiteral(" Help"));
    QDesktopServices::openUrl(link);
    return true;
}

bool App::_fLoadFilesItem_Action() {
    daterescue().window()->loadfiles();
    return true;
}

bool App::_fLoadFoldersItem_Action() {
    daterescue().window()->loadfolders();
    return true;
}

bool App::_AboutItem_Action() {
    // An existing window may have been hidden by a press on its background, and aboutwindow()
    // shows only a new one, hence the show() below.
    About* about = aboutwindow();
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

About* App::aboutwindow() {
    if (about_.isNull()) {
        about_ = new About(*this);
        QWidget& main = session_.mainwindow();
        const QRect over = main.isVisible() ? main.frameGeometry()
                                            : QGuiApplication::primaryScreen()->availableGeometry();
        // Centres by the fixed size set in the constructor, so it works before the first show.
        // Over a main window at 0,0 of 1000 by 800 the centre is 499,399, and the 296 by 368
        // window goes to 352,216.
        QRect frame(QPoint(), about_->size());
        frame.moveCenter(over.center());
        about_->move(frame.topLeft());
        about_->show();
    }
    return about_.data();
}

About* App::existingaboutwindow() const {
    return about_.data();
}

bool App::_QuitMenu_Action() {
    // Saving and closing Date Rescue come before the question, so both stand even when the answer
    // keeps the application running.
    session_.mainwindow().savesettings();
    closeDateRescue();
    if (!askToQuit(nullptr)) {
        bigquit_ = false;
        return true;
    }
    bigquit_ = true;
    quitApplication();
    return true;
}

void App::addQuitStep(std::function<void()> step) {
    quitSteps_.append(std::move(step));
}

void App::closeAbout() {
    if (About* about = existingaboutwindow())
        about->close();
}

void App::closeDateRescue() {
    daterescue().close();
}

void App::showDateRescue() {
    daterescue().show();
}

void App::handleUncaughtError(std::exception_ptr error) {
    // The qs:: is needed: without it the name finds this member, which would call itself without
    // end.
    qs::handleUncaughtError(error);
}

void App::installMenuBar(QMainWindow* window) {
    menubar_->install(window);
}

void App::quitApplication() {
    bigquit_ = true;
    // Whatever command holds the application ends at its next step between two files, and
    // none starts any more.
    session_.busy().requestStop();
    // A run in progress finishes the files being written and takes no more; the readers finish
    // the read or thumbnail in progress. Every thread has ended before the event loop does, and
    // with it whatever the threads use.
    session_.stopthreads();
    // Steps run in the order they were added, on this thread, and the event loop is not told to
    // end until the last one returns.
    for (const auto& step : quitSteps_)
        step();
    keptexiftool::endAll();
    endEventLoop(0);
}

const QPixmap& quillstamp512() {
    // Made once. If the loading throws, the static stays unset and the next call tries again.
    static const QPixmap icon = [] {
        QSvgRenderer renderer(QStringLiteral(":/quillstamp.svg"));
        if (!renderer.isValid())
            throw Error(QStringLiteral("The application icon cannot be loaded."));
        QPixmap picture(512, 512);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        return picture;
    }();
    return icon;
}

int appmain(int argc, char** argv, std::function<void(Session& session)> idle) {
    choosevideobackend();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(preferences::kApplication));
    QApplication::setOrganizationName(QString::fromLatin1(preferences::kOrganisation));
    QApplication::setApplicationVersion(QStringLiteral("4.3.7"));
    useicontheme();
    FileTypes1::Initialize();
    // Made here, after the framework's application object, and ended before it.
    std::optional<Session> session;
    // An error here leaves no session to run, so the function returns without entering the event
    // loop.
    try {
        QApplication::setWindowIcon(QIcon(quillstamp512()));
        session.emplace();
    } catch (...) {
        handleUncaughtError(std::current_exception());
        return 0;
    }
    try {
        session->open();
    } catch (...) {
        // The main window is there: the application goes on without the rest of its opening.
        handleUncaughtError(std::current_exception());
    }
    // An empty function would throw when called, hence the test. The references hold because idle
    // and session both stay in place until exec() returns.
    if (idle)
        QTimer::singleShot(0, qApp, [&] { idle(*session); });
    QApplication::exec();
    // Before the framework's application object, and before the static objects that the
    // threads use.
    session.reset();
    // Whichever way the application quits, the process ends with status 0.
    return 0;
}

} // namespace qs
