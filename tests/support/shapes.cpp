#include "tests/support/shapes.h"

#include "tests/support/fixtures.h"

#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qs::test {

namespace {
QString hex(QColor colour) {
    return QStringLiteral("0x%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QChar(u'0'));
}

// ffmpeg's source of the split picture, for one second at five frames a second.
QString splitSource(QSize size) {
    return QStringLiteral("color=c=%1:s=%2x%3:d=1:r=5,format=rgb24,pad=%4:%3:0:0:%5")
        .arg(hex(kLeft))
        .arg(size.width() / 2)
        .arg(size.height())
        .arg(size.width())
        .arg(hex(kRight));
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

const std::vector<VideoShape>& videoShapes() {
    static const std::vector<VideoShape> shapes{
        {"iphone.mov", {568, 320}, "libx264", "yuv420p"},
        {"narrow.mp4", {190, 240}, "libx264", "yuv420p"},
        {"qcif.3gp", {176, 144}, "libx264", "yuvj420p"},
        {"portrait.mov", {1080, 1440}, "libx264", "yuv420p"},
        {"tall.mp4", {1080, 1920}, "libx264", "yuv420p"},
        {"four two two.mp4", {322, 242}, "libx264", "yuv422p"},
        {"full chroma.mov", {321, 241}, "libx264", "yuv444p"},
        {"ten bit.mov", {568, 320}, "libx265", "yuv420p10le"},
        {"turned.mov", {640, 360}, "libx264", "yuv420p", 90},
        {"sound first.mp4", {190, 240}, "libx264", "yuv420p", 0, true},
    };
    return shapes;
}

QString makeVideo(const QString& folder, const VideoShape& shape) {
    const QString path = folder + u'/' + QString::fromUtf8(shape.name);
    QStringList arguments{QStringLiteral("-v"),   QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"),   QStringLiteral("lavfi"), QStringLiteral("-i"),
                          splitSource(shape.size)};
    if (shape.audioFirst)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=d=1") << QStringLiteral("-map") << QStringLiteral("1:a")
                  << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-c:a")
                  << QStringLiteral("aac");
    arguments << QStringLiteral("-c:v") << QString::fromLatin1(shape.codec)
              << QStringLiteral("-pix_fmt") << QString::fromLatin1(shape.pixelFormat);
    if (QByteArray(shape.codec) == "libx265")
        arguments << QStringLiteral("-x265-params") << QStringLiteral("log-level=error")
                  << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    if (shape.rotation != 0)
        arguments << QStringLiteral("-metadata:s:v:0")
                  << QStringLiteral("rotate=%1").arg(shape.rotation);
    arguments << path;
    int status = 0;
    QByteArray errors;
    run(QStringLiteral("ffmpeg"), arguments, &status, &errors);
    EXPECT_EQ(status, 0) << "ffmpeg " << arguments.join(u' ').toStdString() << ": "
                         << errors.toStdString();
    return path;
}

QColor leftSide(const QImage& image, int row) {
    return image.pixelColor(image.width() / 4, row < 0 ? image.height() - 1 : row);
}

QColor rightSide(const QImage& image, int row) {
    return image.pixelColor(image.width() * 3 / 4, row < 0 ? image.height() - 1 : row);
}

bool showsBothHalves(const QImage& image, int tolerance) {
    if (image.isNull())
        return false;
    for (const int row : {0, image.height() - 1})
        if (!near(leftSide(image, row), kLeft, tolerance) ||
            !near(rightSide(image, row), kRight, tolerance))
            return false;
    return true;
}

} // namespace qs::test
