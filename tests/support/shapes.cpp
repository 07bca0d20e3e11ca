/*
 * Generates test videos and photos split into a left half of kLeft and a right half of kRight, by
 * running ffmpeg, ImageMagick or heif-enc or by painting with Qt. A row of the video table holds
 * encoder settings that makeVideo() turns into a command line; a row of the photo table holds a
 * pointer to the writer that makePhoto() calls. makeHeif() makes an ordinary file first and then
 * overwrites its brands in place. The checks at the end sample a decoded picture and compare it
 * with the colours expected of its Look.
 */
#include "tests/support/shapes.h"

#include "tests/support/fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qs::test {

namespace {
// Masks off the alpha byte that rgb() sets and pads to six digits: kLeft (220, 30, 30) becomes
// 0xdc1e1e. Without the zero fill a colour with little red would come out too short.
QString hex(QColor colour) {
    return QStringLiteral("0x%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QChar(u'0'));
}

// ffmpeg's source of the split picture, for one second at five frames a second.
QString splitSource(QSize size) {
    // The colour source makes just the left half, and pad widens it to the full frame with kRight:
    // 321 columns become 160 and 161. The format step stands before pad because pad rounds sizes
    // to the chroma grid in subsampled formats, which would spoil odd frames.
    return QStringLiteral("color=c=%1:s=%2x%3:d=1:r=5,format=rgb24,pad=%4:%3:0:0:%5")
        .arg(hex(kLeft))
        .arg(size.width() / 2)
        .arg(size.height())
        .arg(size.width())
        .arg(hex(kRight));
}

// The split picture as ffmpeg's single-frame source; with alpha the right half is
// transparent (its colour stays stored under an alpha of zero).
QString splitStill(QSize size, bool alpha) {
    // The rgba step has to precede pad so that the padding has an alpha channel to store; "@0"
    // then sets the opacity of the right half to zero.
    return QStringLiteral("color=c=%1:s=%2x%3:d=1,format=rgba,pad=%4:%3:0:0:%5%6")
        .arg(hex(kLeft))
        .arg(size.width() / 2)
        .arg(size.height())
        .arg(size.width())
        .arg(hex(kRight), alpha ? QStringLiteral("@0") : QString());
}

// One frame of ffmpeg's split picture, in the pixel format and with the encoder given.
void ffmpegStill(const QString& path, QSize size, bool alpha, const QString& pixelFormat,
                 const QString& codec) {
    // The source lasts a second, so the limit of one frame is what makes this a still. The muxer
    // is named outright and does not depend on the extension of path.
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             splitStill(size, alpha), QStringLiteral("-frames:v"), QStringLiteral("1"),
             QStringLiteral("-pix_fmt"), pixelFormat, QStringLiteral("-c:v"), codec,
             QStringLiteral("-f"), QStringLiteral("image2"), path});
}

QImage qtSplit(QSize size, QImage::Format format, bool alpha = false) {
    QImage image(size, format);
    QPainter painter(&image);
    // Source mode writes the colour with its alpha as it is. The default mode would blend, and a
    // colour of alpha zero would then leave the image's uninitialised pixels showing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int half = size.width() / 2;
    painter.fillRect(0, 0, half, size.height(), kLeft);
    QColor right = kRight;
    if (alpha)
        right.setAlpha(0);
    // The right half takes the odd column, as in ffmpeg's pictures: a width of 321 gives 160 and
    // 161.
    painter.fillRect(half, 0, size.width() - half, size.height(), right);
    painter.end();
    return image;
}

void save(const QImage& image, const QString& path, bool progressive = false) {
    // No format is set, so the writer takes it from the extension of path. A failed write is
    // recorded as a test failure, but the caller goes on.
    QImageWriter writer(path);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image))
        << path.toStdString() << ": " << writer.errorString().toStdString();
}

void qtJpeg(const QString& path, QSize size) {
    save(qtSplit(size, QImage::Format_RGB32), path);
}
void qtProgressiveJpeg(const QString& path, QSize size) {
    save(qtSplit(size, QImage::Format_RGB32), path, true);
}
void qtGreyJpeg(const QString& path, QSize size) {
    // Converting to one channel first makes Qt write a JPEG with a single grey component, not a
    // colour JPEG that merely looks grey.
    save(qtSplit(size, QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale8), path);
}
void qtDeepPng(const QString& path, QSize size) {
    save(qtSplit(size, QImage::Format_RGBX64), path);
}
void cmykJpeg(const QString& path, QSize size) {
    const int half = size.width() / 2;
    const auto colour = [](QColor c) {
        return QStringLiteral("xc:rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    // The halves are two separate canvases that +append joins left to right. The conversion to
    // CMYK follows, so it applies to the joined picture.
    runTool(QStringLiteral("convert"),
            {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(half).arg(size.height()),
             colour(kLeft), QStringLiteral("-size"),
             QStringLiteral("%1x%2").arg(size.width() - half).arg(size.height()), colour(kRight),
             QStringLiteral("+append"), QStringLiteral("-colorspace"), QStringLiteral("CMYK"),
             path});
}
void deepTiff(const QString& path, QSize size) {
    ffmpegStill(path, size, false, QStringLiteral("rgb48le"), QStringLiteral("tiff"));
}
void greyJpeg2000(const QString& path, QSize size) {
    ffmpegStill(path, size, false, QStringLiteral("gray"), QStringLiteral("libopenjpeg"));
}
void alphaJpegXl(const QString& path, QSize size) {
    ffmpegStill(path, size, true, QStringLiteral("rgba"), QStringLiteral("libjxl"));
}
// heif-enc takes a PNG: with alpha the HEIC gets an alpha plane, from 16 bits a 10-bit picture.
void heic(const QString& path, const QImage& source, bool avif = false) {
    // The PNG lies beside the result, for instance alpha.heic.source.png, and is removed once the
    // encoder has run.
    const QString png = path + QStringLiteral(".source.png");
    save(source, png);
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("80")};
    if (avif)
        arguments << QStringLiteral("-A");
    runTool(QStringLiteral("heif-enc"), arguments + QStringList{QStringLiteral("-o"), path, png});
    QFile::remove(png);
}
void alphaHeic(const QString& path, QSize size) {
    heic(path, qtSplit(size, QImage::Format_ARGB32, true));
}
void tenBitHeic(const QString& path, QSize size) {
    heic(path, qtSplit(size, QImage::Format_RGBX64));
}

bool near(QColor a, QColor b, int tolerance) {
    // Each channel has to be within the tolerance by itself, so a large error in one is not
    // averaged away. Alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

const std::vector<VideoShape>& videoShapes() {
    // Built on the first call and kept until the program ends, so references to the rows stay
    // valid. The frame of 321x241 uses yuv444p because libx264 refuses odd sizes where chroma is
    // subsampled.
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

const std::vector<PhotoShape>& photoShapes() {
    static const std::vector<PhotoShape> shapes{
        {"odd.jpg", {321, 241}, Look::Colour, &qtJpeg},
        {"portrait.JPG", {1080, 1440}, Look::Colour, &qtJpeg},
        {"progressive.jpeg", {190, 240}, Look::Colour, &qtProgressiveJpeg},
        {"grey.jpg", {568, 320}, Look::Grey, &qtGreyJpeg},
        {"cmyk.jpg", {322, 242}, Look::Colour, &cmykJpeg},
        {"deep.png", {190, 142}, Look::Colour, &qtDeepPng},
        {"deep.tif", {321, 241}, Look::Colour, &deepTiff},
        {"alpha.heic", {321, 241}, Look::RightTransparent, &alphaHeic},
        {"ten bit.HEIC", {568, 320}, Look::Colour, &tenBitHeic},
        {"grey.jp2", {321, 241}, Look::Grey, &greyJpeg2000},
        {"alpha.jxl", {190, 240}, Look::RightTransparent, &alphaJpegXl},
    };
    return shapes;
}

QString makePhoto(const QString& folder, const PhotoShape& shape) {
    const QString path = folder + u'/' + QString::fromUtf8(shape.name);
    // The row's own writer decides the tool and the encoding; the name has to carry an extension
    // that suits it.
    shape.make(path, shape.size);
    return path;
}

const std::vector<HeifBrands>& heifBrands() {
    static const std::vector<HeifBrands> shapes{
        {"heic.heic", "heicmif1heicmiaf", true},
        // The main brand of many cameras and converters.
        {"mif1.heic", "mif1mif1heicmiaf", true},
        {"heic compatible only.heic", "MiHEheicMiHEmiaf", true},
        // An image sequence's brand over a file that holds a still picture as well.
        {"sequence still.heic", "msf1msf1mif1heic", true},
        {"avif.avif", "avifavifmif1miaf", true},
        {"mif1.avif", "mif1avifmif1miaf", true},
        {"video brands.heic", "isomisomiso2mp41", false},
    };
    return shapes;
}

QString makeHeif(const QString& folder, const HeifBrands& shape) {
    const QString path = folder + u'/' + QString::fromUtf8(shape.name);
    heic(path, qtSplit(kHeifBrandsSize, QImage::Format_RGB32),
         path.endsWith(QStringLiteral(".avif")));
    // exiftool writes only into files whose brands it knows.
    writeTags(path, {QStringLiteral("-ExifIFD:CreateDate=") + QLatin1String(kHeifBrandsDate)});
    // heif-enc writes a file-type box of 28 bytes: size, "ftyp", the main brand, the minor
    // version and three compatible brands. Brands of the same number fit in its place.
    QByteArray bytes = readAll(path);
    // Four letters of main brand and twelve of compatible ones: "mif1mif1heicmiaf" gives mif1,
    // then mif1, heic and miaf.
    const QByteArray brands(shape.brands);
    EXPECT_EQ(brands.size(), 16) << shape.name;
    // The offsets below hold only for this layout: 0x1c is 28, that is 8 bytes of size and type, 4
    // of main brand, 4 of minor version and 12 of compatible brands.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("0000001c") + "ftyp") << shape.name;
    // Both replacements keep the length, so the box size and the file offsets stored further on
    // stay right. Bytes 12 to 15, the minor version, are left alone.
    bytes.replace(8, 4, brands.left(4));
    bytes.replace(16, 12, brands.mid(4));
    writeAll(path, bytes);
    return path;
}

QColor leftOf(Look look) {
    // qGray() weighs the channels 11, 16 and 5 out of 32, so kLeft gives 3050 / 32 = 95, and
    // kRight in rightOf() gives 93.
    return look == Look::Grey ? QColor(qGray(kLeft.rgb()), qGray(kLeft.rgb()), qGray(kLeft.rgb()))
                              : kLeft;
}

QColor rightOf(Look look) {
    switch (look) {
    case Look::Colour:
        break;
    case Look::Grey:
        return QColor(qGray(kRight.rgb()), qGray(kRight.rgb()), qGray(kRight.rgb()));
    case Look::RightTransparent:
        // With an alpha of zero nothing of kRight is left once the picture is laid on white.
        return Qt::white;
    }
    return kRight;
}

QString makeVideo(const QString& folder, const VideoShape& shape) {
    const QString path = folder + u'/' + QString::fromUtf8(shape.name);
    QStringList arguments{QStringLiteral("-v"),   QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"),   QStringLiteral("lavfi"), QStringLiteral("-i"),
                          splitSource(shape.size)};
    // The tone is the second input, numbered 1. The explicit maps fix the track order, sound and
    // then video, which ffmpeg would not choose by itself.
    if (shape.audioFirst)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=d=1") << QStringLiteral("-map") << QStringLiteral("1:a")
                  << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-c:a")
                  << QStringLiteral("aac");
    arguments << QStringLiteral("-c:v") << QString::fromLatin1(shape.codec)
              << QStringLiteral("-pix_fmt") << QString::fromLatin1(shape.pixelFormat);
    // x265 has a log level of its own that ffmpeg's "-v" does not govern. The hvc1 tag replaces
    // the muxer's default, hev1, which Apple's players do not accept.
    if (QByteArray(shape.codec) == "libx265")
        arguments << QStringLiteral("-x265-params") << QStringLiteral("log-level=error")
                  << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    // "s:v:0" means the first video stream, whatever its track number. A rotation of 0 writes no
    // tag.
    if (shape.rotation != 0)
        arguments << QStringLiteral("-metadata:s:v:0")
                  << QStringLiteral("rotate=%1").arg(shape.rotation);
    // The output path comes last because ffmpeg applies options to the file that follows them.
    arguments << path;
    runTool(QStringLiteral("ffmpeg"), arguments);
    return path;
}

QColor leftSide(const QImage& image, int row) {
    // A quarter of the width is the middle of the left half, far from the seam where compression
    // blurs the colours: column 80 of 321, with the seam at 160. The image must not be null.
    return image.pixelColor(image.width() / 4, row < 0 ? image.height() - 1 : row);
}

QColor rightSide(const QImage& image, int row) {
    return image.pixelColor(image.width() * 3 / 4, row < 0 ? image.height() - 1 : row);
}

bool showsBothHalves(const QImage& image, Look look, int tolerance) {
    if (image.isNull())
        return false;
    // An error in the row length grows downwards, so the last row shows it best. In a picture of
    // 321x241 that slips by one pixel a row, the sample at column 80 is 240 columns off by then
    // and lands in the other half.
    for (const int row : {0, image.height() - 1})
        if (!near(leftSide(image, row), leftOf(look), tolerance) ||
            !near(rightSide(image, row), rightOf(look), tolerance))
            return false;
    return true;
}

double meanDifference(const QImage& a, const QImage& b) {
    // One common format lets pictures of different depths be compared by their 8-bit colours,
    // leaving alpha out. The loops follow the size of a, so b must be as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels a pixel: pictures that differ by 30 in red alone, everywhere, give 10. Empty
    // pictures give 0 / 0, which is not a number.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace qs::test
