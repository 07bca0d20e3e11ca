// Pictures of the windows for a person to look at: runs only when QS_SCREENSHOT_DIR names
// a folder, normally under a real X server (QT_QPA_PLATFORM=xcb).
#include "app/about.h"
#include "app/app.h"
#include "app/session.h"

#include "batch/runengine.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/progresswindow.h"
#include "medialist/extensionlists.h"
#include "platform/pause.h"
#include "platform/preferences.h"
#include "tests/support/fixtures.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace qs {
namespace {

// Waits with the event loop running, so that layout, painting and timers get 300 ms to settle
// before the picture is taken. Window id 0 grabs the whole screen, not one widget, so open menus
// and other windows are in the picture too. The folder must already exist, since save() creates
// none.
void shoot(const QString& name) {
    QTest::qWait(300);
    const QString folder = qEnvironmentVariable("QS_SCREENSHOT_DIR");
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}

TEST(ScreenshotTour, MainWindowPagesAndAbout) {
    // True for an unset and for an empty variable alike; the skip comes before any window is
    // built.
    if (qEnvironmentVariableIsEmpty("QS_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QS_SCREENSHOT_DIR is not set";
    // Must be written before the session opens, because the start-up update check uses this
    // address.
    preferences::writeText(kWebsiteKey, "https://127.0.0.1:9");
    Session session;
    session.open();
    App* app = &session.app();
    MainModule* window = &session.mainwindow();
    auto* pages = window->findChild<QTabWidget*>("propertytab");
    auto* inner = window->findChild<QTabWidget*>("TabPanel2");
    for (int page = 0; page < inner->count(); ++page) {
        inner->setCurrentIndex(page);
        shoot(QStringLiteral("main-all-%1").arg(page));
    }
    for (int page = 1; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        shoot(QStringLiteral("main-page-%1").arg(page));
    }
    app->dispatchMenu("AboutItem");
    shoot("about");
    // Gone before the next picture, which would otherwise show it over the main window.
    delete app->existingaboutwindow();

    // A list with thumbnails, one row selected.
    QTemporaryDir media;
    for (const char* name : {"harbour.jpg", "meadow.png", "night.jpg"}) {
        const QString path = test::makeImage(media.path(), name, QSize(640, 480));
        window->medialist().addmediarow(path, name, fileloaderlists(), RowCells::All);
    }
    // The ampersand and the tag are characters that Qt widgets can take for a shortcut mark or
    // rich text, so the pictures show how the name is drawn. Added fourth, it is row 3.
    const QString odd = test::makeImage(media.path(), "Tom & <b>Jerry.jpg", QSize(640, 480));
    window->medialist().addmediarow(odd, "Tom & <b>Jerry.jpg", fileloaderlists(), RowCells::All);
    QTableView* list = window->findChild<QTableView*>("filelisting");
    list->selectRow(1);
    shoot("main-list");
    list->selectRow(3);
    shoot("main-odd-name");

    // The list's context menu, open.
    emit list->customContextMenuRequested(QPoint(40, 40));
    // Reached only if the menu opens without blocking, as the request is delivered before emit
    // returns.
    shoot("main-context-menu");
    if (QMenu* menu = window->findChild<QMenu*>("filelistingmenu"))
        menu->close();

    // The progress window while the odd name is written, and at the end.
    window->engine().setPause([](double seconds) {
        // Pauses on the main thread keep their length; those on a worker last one second, which
        // stretches the run for the picture taken midway.
        pauseSeconds(QThread::currentThread() == qApp->thread() ? seconds : 1.0);
    });
    // Listens before the run starts, so that its end cannot be missed.
    QSignalSpy done(&window->engine(), &RunEngine::runCompleted);
    // Row 3 is still selected, so the run covers the odd name alone.
    window->NSToolbarChangeSelNow_Action();
    QTest::qWait(1500);
    shoot("progress-running");
    done.wait(60000);
    shoot("progress-done");
    window->progresswindow().hide();
    window->engine().setPause({});
    window->resize(1260, 860);
    shoot("main-large");
    window->findChild<QAction*>("fixit")->trigger();
    shoot("daterescue");
    app->closeDateRescue();
    app->bigquit_ = true;
}

} // namespace
} // namespace qs
