// Times the date reader over every JPEG of a folder, per photo.
#include "mediadates/datereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    int good = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : names)
        good += qs::getfiledate(folder.filePath(name), QStringLiteral("pic")).exiftest ==
                QStringLiteral("good");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("date reader: %lld photos, %d good, %.1f ms in all, %.3f ms per photo\n",
                static_cast<long long>(names.size()), good, ms, ms / double(names.size()));
    return 0;
}
