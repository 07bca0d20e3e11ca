// The real application from its start to its end, quit in the middle of a load with the
// read-ahead and the thumbnails on: the folder given is dropped onto the list, and in a pause of
// the scan, once a reader is inside the build of a thumbnail, the user quits, through the Quit
// command or the main window's close box, and answers "Yes". The reader is held inside that
// build until the quit tells the readers to stop, and then builds the thumbnail of its real
// file, so the quit meets a reader at work every time, not only when the timing happens to fall
// that way.
//
//     quitduringload FOLDER menu|closebox
//
// Exit status: the application's (0), or 3 when a reader was still at work after the
// application had ended, 4 when the quit did not come in the middle of a load (the read-ahead
// off included). The last line of standard output tells how far the load had come.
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
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

std::atomic<int> inside{0}; // readers inside a thumbnail build
std::atomic<int> built{0};  // thumbnails built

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool closeBox = qstrcmp(argv[2], "closebox") == 0;
    int rows = -1;
    bool asked = false;
    bool duringLoad = false;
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
        // The scan's real pause after its tenth file; then, with the events going on, until a
        // reader is inside a thumbnail build, which it begins once it has read ahead what the
        // scan will reach. The user quits there.
        main->medialist().setPause([&, main](double seconds) {
            qs::pauseSeconds(seconds);
            if (asked || main->model().rows() == 0)
                return;
            while (inside.load() == 0)
                qs::pauseSeconds(0.005);
            asked = true;
            duringLoad = session.busy().is(qs::Busy::Loading);
            rows = main->model().rows();
            answerYes();
            if (closeBox)
                main->close();
            else
                session.app().menubar().item(QStringLiteral("QuitMenu"))->trigger();
        });
        // The type filter that Load Folders leaves behind, so that a dropped folder is scanned.
        main->state().p =
            qs::typefilterextensions(QString::fromLatin1(qs::kIncludeAllSupportedFileTypes));
        main->medialist().filelisting_DropObject({QUrl::fromLocalFile(folder)});
    });
    std::printf("rows at the quit: %d, thumbnails built: %d, readers at work: %d\n", rows,
                built.load(), inside.load());
    if (inside.load() != 0)
        return 3;
    if (!duringLoad)
        return 4;
    return status;
}
