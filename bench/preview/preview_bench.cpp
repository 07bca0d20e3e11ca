// preview_bench FOLDER RUNS: the thumbnail builder on the benchmark files of FOLDER (see
// preview-bench.sh) and the preview of the 12-megapixel JPEGs, RUNS times each, printing the
// time per file. The cache goes into a temporary support folder.
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
double millisecondsPerRun(int runs, const std::function<void()>& work) {
    work(); // the first run pays for loading the libraries' code
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench FOLDER [RUNS]\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;

    for (const char* name : {"photo-thumb.jpg", "photo-plain.jpg", "photo-real.jpg",
                             "photo-thumb.heic", "photo.heic", "photo-real.heic", "video.mp4"}) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(path));
            return 1;
        }
        const double ms = millisecondsPerRun(runs, [&] { qs::loadpicturefile(path); });
        const QImage entry(qs::thumbnailcachepath(path));
        std::printf("thumbnail %-16s %8.2f ms  (entry %dx%d)\n", name, ms, entry.width(),
                    entry.height());
    }
    for (const char* name : {"photo-plain.jpg", "photo-4032.jpg", "photo-real.jpg"}) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        QImage shown;
        const double ms =
            millisecondsPerRun(runs, [&] { shown = qs::loadpicture(path, QSize(488, 250)); });
        std::printf("preview   %-16s %8.2f ms  (shown %dx%d)\n", name, ms, shown.width(),
                    shown.height());
    }
    return 0;
}
