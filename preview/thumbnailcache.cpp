#include "preview/thumbnailcache.h"

#include "platform/errors.h"
#include "platform/imagedecode.h"
#include "platform/places.h"
#include "platform/videoframes.h"
#include "preview/converters.h"
#include "preview/fitrules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>
#include <cstdio>

namespace qs {

namespace {
// The thumbnail of a photo is decoded no larger than this on its longer side.
constexpr int kThumbnailPixels = 160;
// A name is cut so that the entry's name stays within the file system's limit of 255 bytes,
// which counts the name's UTF-8 bytes, not its letters: the dash, the hash and ".jpg" take 15.
constexpr int kLongestBaseName = 120;
constexpr int kLongestBaseNameBytes = 240;

// The name's first letters, at most kLongestBaseName of them and kLongestBaseNameBytes in the
// file system's encoding, never cutting a letter of two UTF-16 units in half.
QString shortenedbasename(const QString& name) {
    QString cut = name.left(kLongestBaseName);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    while (QFile::encodeName(cut).size() > kLongestBaseNameBytes)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut;
}
// How long the frame of a video may take.
constexpr std::chrono::milliseconds kVideoFrameLimit{60000};

QImage fitted(const QImage& picture) {
    return picture.scaled(fitthumbnail(picture.size()), Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

QImage decoderthumbnail(const QString& path) {
    return imagedecode::thumbnail(path, kThumbnailPixels);
}

QImage sourcepicture(const QString& path) {
    switch (thumbnailroute(path)) {
    case ThumbnailRoute::VideoFrame: {
        const QImage frame = videoframes::frameAt(path, &frametime, kVideoFrameLimit);
        return frame.isNull() ? blankpicture() : frame;
    }
    case ThumbnailRoute::HalfMt:
        return halfmtconversion(path, HalfMtOutput::Ppm,
                                [](const QString& ppm) { return imagedecode::firstImage(ppm); });
    case ThumbnailRoute::GprTool:
        return gprconversion(path, &decoderthumbnail);
    case ThumbnailRoute::DecoderThumbnail:
        break;
    }
    return decoderthumbnail(path);
}

void writeentry(const QImage& picture, const QString& entry) {
    const QString folder = QFileInfo(entry).absolutePath();
    QDir().mkpath(folder);
    // The list paints entries at any moment: a new one replaces the old in one rename. A
    // cache entry is not worth a sync to the disk; a lost one is built again at the next load.
    QTemporaryFile file(folder + QStringLiteral("/.entry-XXXXXX"));
    if (!file.open())
        return;
    QImageWriter writer(&file, "jpeg");
    if (!writer.write(picture) || !file.flush())
        return;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(entry).constData()) == 0)
        file.setAutoRemove(false);
}
} // namespace

QString thumbnailcachefolder() {
    return places::supportFolder() + QStringLiteral("/temppic");
}

QString thumbnailcachename(const QString& mediaPath) {
    const QFileInfo info(mediaPath);
    const QByteArray hash =
        QCryptographicHash::hash(info.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(10);
    return shortenedbasename(info.completeBaseName()) + u'-' + QString::fromLatin1(hash) +
           QStringLiteral(".jpg");
}

QString thumbnailcachepath(const QString& mediaPath) {
    return thumbnailcachefolder() + u'/' + thumbnailcachename(mediaPath);
}

QImage blankpicture() {
    QImage blank(10, 10, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

void loadpicturefile(const QString& path) {
    try {
        if (!QFileInfo::exists(path))
            return;
        const QImage source = sourcepicture(path);
        // A picture far higher than wide fits to nothing on its short side;
        // it gets the blank entry too, rather than keeping an older picture of the file.
        const QImage picture = source.isNull() ? QImage() : fitted(source);
        writeentry(picture.isNull() ? blankpicture() : picture, thumbnailcachepath(path));
    } catch (...) {
        // One file's thumbnail is never worth stopping a load for.
    }
}

QImage loadpicturefast(const QString& path) {
    if (!QFileInfo::exists(path))
        return blankpicture();
    const QImage picture = imagedecode::firstImage(path);
    if (picture.isNull())
        throw Error(QStringLiteral("The thumbnail \"%1\" cannot be read.").arg(path));
    return fitted(picture);
}

} // namespace qs
