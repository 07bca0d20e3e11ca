// The real application from its start to its end, quit in the middle of a command with the
// read-ahead and the thumbnails on, through the Quit command or the main window's close box, the
// question answered "Yes":
//   load: the folder given is dropped onto the list, and in a pause of the scan, once a reader is
//     inside the build of a thumbnail, the user quits;
//   run: the folder is dropped and loaded, then Change All Now starts a run over its files, and
//     once a worker is inside the run, with the readers still inside their thumbnails, the folder
//     is dropped once more (a load that waits for the run) and the user quits.
// A reader is held inside its thumbnail build until the quit tells the readers to stop, and a
// worker inside its row until the quit has been asked for, and each then goes on with its real
// file, so the quit meets them at work every time, not only when the timing happens to fall that
// way.
//
//     quitduringload FOLDER menu|closebox load|run
//
// Exit status: the application's (0), or 3 when a reader or a worker was still at work after the
// application had ended, 4 when the quit did not come in the middle of the command (the
// read-ahead off included). The last line of standard output tells how far the command had come.
#include "app/app.h"
#include "app/menubarfix.h"
#include "app/session.h"
#include "mainwindow/mainmodule.h"
#include "medialist/busystate.h"
#include "medialist/extensionlists.h"
#include "medialist/readahead.h"
#include "platform/pause.h"
#include "preview/thumbnailcache.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

std::atomic<int> inside{0};  // readers inside a thumbnail build
std::atomic<int> built{0};   // thumbnails built
std::atomic<int> working{0}; // workers of the run inside a row
std::atomic<bool> quitting{false};

// Presses "Yes" in the quit question once it is up.
void answerYes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != QLatin1String("quitquestion"))
            return;
        timer->deleteLater();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String("Yes"))
                button->click();
    });
    timer->start(5);
}

// The user quits, through the Quit command or the close box.
void quit(qs::Session& session, bool closeBox) {
    answerYes();
    quitting = true;
    if (closeBox)
        session.mainwindow().close();
    else
        session.app().menubar().item(QStringLiteral("QuitMenu"))->trigger();
}

// Calls step at every turn of the event loop until it returns true.
void untilDone(std::function<bool()> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (step())
            timer->deleteLater();
    });
    timer->start(5);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool closeBox = qstrcmp(argv[2], "closebox") == 0;
    const bool duringRun = qstrcmp(argv[3], "run") == 0;
    int rows = -1;
    bool asked = false;
    bool started = false; // the run
    bool where = false;   // the quit came in the middle of the command
    int appArgc = 1;
    const int status = qs::appmain(appArgc, argv, [&](qs::Session& session) {
        qs::MainModule* main = &session.mainwindow();
        qs::ReadAhead* readers = main->medialist().readAhead();
        const auto* thumbnails = main->findChild<QCheckBox*>(QStringLiteral("loadpreviewcheck"));
        if (readers == nullptr || !thumbnails->isChecked()) {
            QCoreApplication::exit();
            return;
        }
        main->medialist().setThumbnailBuilder([readers](const QString& path) {
            ++inside;
            while (!readers->stopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            qs::loadpicturefile(path);
            ++built;
            --inside;
        });
        // The type filter that Load Folders leaves behind, so that a dropped folder is scanned.
        main->state().p =
            qs::typefilterextensions(QString::fromLatin1(qs::kIncludeAllSupportedFileTypes));
        const QList<QUrl> dropped{QUrl::fromLocalFile(folder)};
        if (!duringRun) {
            // The scan's real pause after its tenth file; then, with the events going on, until
            // a reader is inside a thumbnail build, which it begins once it has read ahead what
            // the scan will reach. The user quits there.
            main->medialist().setPause([&, main](double seconds) {
                qs::pauseSeconds(seconds);
                if (asked || main->model().rows() == 0)
                    return;
                while (inside.load() == 0)
                    qs::pauseSeconds(0.005);
                asked = true;
                where = session.busy().is(qs::Busy::Loading);
                rows = main->model().rows();
                quit(session, closeBox);
            });
            main->medialist().filelisting_DropObject(dropped);
            return;
        }
        // The workers of the run keep their real pauses on the main thread; on a worker, a
        // pause holds it inside its row until the quit has been asked for.
        main->engine().setPause([](double seconds) {
            if (QThread::currentThread() == qApp->thread()) {
                qs::pauseSeconds(seconds);
                return;
            }
            ++working;
            while (!quitting.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --working;
        });
        main->medialist().filelisting_DropObject(dropped);
        untilDone([&, main, dropped] {
            // The load has ended while the readers are inside their thumbnails: the run.
            if (!started) {
                if (main->model().rows() == 0 || !session.busy().isIdle() || inside.load() == 0)
                    return false;
                started = true;
                main->NSToolbarChangeNow_Action();
                return false;
            }
            // A worker is inside the run: another load, which waits for it, and the quit.
            if (asked || working.load() == 0)
                return asked;
            asked = true;
            main->medialist().filelisting_DropObject(dropped);
            where = session.busy().is(qs::Busy::Running) && inside.load() > 0;
            rows = main->model().rows();
            quit(session, closeBox);
            return true;
        });
    });
    std::printf("rows at the quit: %d, thumbnails built: %d, readers at work: %d, workers at "
                "work: %d\n",
                rows, built.load(), inside.load(), working.load());
    if (inside.load() != 0 || working.load() != 0)
        return 3;
    if (!where)
        return 4;
    return status;
}
