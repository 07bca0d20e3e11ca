/*
 * Makes the JPEG and junk files that the preview tests load, and compares colours loosely enough
 * to survive JPEG compression.
 */
#include "tests/preview/mediafiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qs::test {

QString makeJpeg(const QString& folder, const QString& name, QSize size, QColor colour,
                 QColor thumbnail) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(image.save(path, "jpeg")) << path.toStdString();
    // The thumbnail goes through a hidden file in the same folder, removed afterwards, and
    // -overwrite_original keeps exiftool from leaving a backup copy. Tests that compare folder
    // listings or count files see the photo alone.
    if (thumbnail.isValid()) {
        QImage small(160, 120, QImage::Format_RGB32);
        small.fill(thumbnail);
        const QString thumb = folder + QStringLiteral("/.thumbnail-source.jpg");
        EXPECT_TRUE(small.save(thumb, "jpeg"));
        exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                  QStringLiteral("-ThumbnailImage<=") + thumb, path});
        QFile::remove(thumb);
    }
    return path;
}

QString makeJunk(const QString& folder, const QString& name) {
    const QString path = folder + u'/' + name;
    writeAll(path, QByteArray("This is a text file, not a picture.\n").repeated(20));
    return path;
}

QColor middle(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(QColor a, QColor b, int tolerance) {
    // The limit is inclusive and holds for each channel by itself: at tolerance 40, a red of 220
    // and one of 180 still match.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace qs::test
