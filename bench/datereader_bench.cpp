// Times the date reader over every photo (*.jpg) or video (*.mp4) of a folder, per file,
// with the thread's kept exiftool or with one-shot exiftool runs.
#include "mediadates/datereader.h"
#include "platform/keptexiftool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [pic|mov] [oneshot]\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Any second argument other than "mov" means photos. "oneshot" counts only in third place, so
    // it needs a kind before it.
    const bool videos = argc > 2 && std::strcmp(argv[2], "mov") == 0;
    const bool oneShot = argc > 3 && std::strcmp(argv[3], "oneshot") == 0;
    // Set before the first read, so that every file of the loop is read in the same mode.
    qs::setkepttoolreads(!oneShot);
    const QString kind = videos ? QStringLiteral("mov") : QStringLiteral("pic");
    const QStringList names = folder.entryList(
        {videos ? QStringLiteral("*.mp4") : QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    int good = 0;
    QElapsedTimer timer;
    timer.start();
    // The comparison adds 1 for a file whose exiftest is "good" and 0 for any other.
    for (const QString& name : names)
        good += qs::getfiledate(folder.filePath(name), kind).exiftest == QStringLiteral("good");
    // The clock is read before endAll, so ending the kept exiftool is not part of the time per
    // file.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    qs::keptexiftool::endAll();
    std::printf("date reader (%s%s): %lld files, %d good, %.1f ms in all, %.3f ms per file\n",
                videos ? "videos" : "photos", oneShot ? ", one-shot exiftool" : ", kept exiftool",
                static_cast<long long>(names.size()), good, ms, ms / double(names.size()));
    return 0;
}
