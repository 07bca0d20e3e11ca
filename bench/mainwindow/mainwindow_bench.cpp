// The main window with 10,000 rows and thumbnails on: painting a full viewport of the list,
// selecting the row of a 12-megapixel JPEG until its preview is shown, and the resident
// memory of the whole process afterwards.
#include "app/session.h"
#include "mainwindow/mainmodule.h"

#include "medialist/extensionlists.h"
#include "preview/previewpane.h"
#include "preview/thumbnailcache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes the figure from the process's own status file, in kB, and returns -1 when the file can't
// be opened or has no such line.
long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   123456 kB" loses its six-character label, is trimmed, and gives
    // 123456 as the part before the space.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString photo(const QString& folder, int number, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // 37 and 360 share no factor, so numbers 0 to 39 each get a hue of their own: 1 gives 37, 10
    // gives 10.
    image.fill(QColor::fromHsv(number * 37 % 360, 160, 220));
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the save.
    QPainter(&image).fillRect(QRect(QPoint(), size / 2), Qt::darkBlue);
    const QString path = folder + QStringLiteral("/photo %1.jpg").arg(number);
    image.save(path, "JPEG", 85);
    return path;
}

// The samples come by value, so sorting leaves the caller's order alone. There must be at least
// one; for an even count the upper middle one is the median, index 30 of 60.
void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %7.2f ms   max %7.2f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    qs::choosevideobackend();
    QApplication application(argc, argv);
    // Declared before the session, so the photos are deleted only after the session is destroyed.
    QTemporaryDir folder;
    // The main window as the application makes it, without its opening step's settings and
    // update check.
    qs::Session session;
    qs::MainModule* window = &session.mainwindow();
    window->resize(1280, 900);
    window->findChild<QWidget*>(QStringLiteral("loadpreviewcheck"))->setProperty("checked", true);

    constexpr int kDistinct = 40;
    constexpr int kRows = 10000;
    qs::MediaListModel& model = window->model();
    for (int i = 0; i < kDistinct; ++i) {
        const QString path = photo(folder.path(), i, QSize(640, 480));
        window->medialist().addmediarow(path, QFileInfo(path).fileName(), qs::fileloaderlists(),
                                        qs::RowCells::All);
    }
    // Rows repeat the first 40 in turn: row 40 copies row 0, row 9999 copies row 39.
    for (int i = kDistinct; i < kRows; ++i)
        model.appendRow(model.row(i % kDistinct));
    const QString big = photo(folder.path(), 9999, QSize(4000, 3000));
    window->medialist().addmediarow(big, QFileInfo(big).fileName(), qs::fileloaderlists(),
                                    qs::RowCells::All);
    window->medialist().updatecounter();

    QTableView* view = window->findChild<QTableView*>(QStringLiteral("filelisting"));
    QApplication::processEvents();
    std::vector<double> paints;
    QScrollBar* scroll = view->verticalScrollBar();
    for (int i = 0; i < 60; ++i) {
        // 7919 % 60 is 59, so the steps run 0, 59, 58 and so on, visiting each of the 60 positions
        // once. The 64-bit product can't overflow before the division.
        scroll->setValue(int(qint64(scroll->maximum()) * ((i * 7919) % 60) / 60));
        QElapsedTimer timer;
        timer.start();
        const QPixmap painted = view->viewport()->grab();
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("paint a full viewport", paints);

    std::vector<double> selects;
    // The big photo was added last; sorting the list before this point would break that.
    const int bigRow = model.rows() - 1;
    for (int i = 0; i < 10; ++i) {
        view->clearSelection();
        view->selectRow(i % 2 == 0 ? 3 : 5); // another photo first, so each run loads anew
        // Handles the small photo's pending events before the clock starts.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        view->selectRow(bigRow);
        // Inside the timed span, so events queued by the selection count too.
        QApplication::processEvents();
        selects.push_back(timer.nsecsElapsed() / 1e6);
    }
    report("select the 12 MP JPEG to its preview", selects);
    // A failed reading of -1 prints as -0.0 MB.
    std::printf("resident memory: %.1f MB with %d rows\n", residentKilobytes() / 1024.0,
                model.rows());
    return 0;
}
