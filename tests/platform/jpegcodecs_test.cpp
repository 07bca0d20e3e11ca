/*
 * Runs the JPEG 2000 and JPEG XL recognisers, size readers and decoders on stills that the test
 * makes, and then on bytes that only bear the names of such files. Good files are judged against a
 * lossless PNG of ffmpeg's test pattern, at full size and reduced to 40 x 30; bad ones must give
 * null images and an invalid JPEG XL size. Both tests also ask imagesource::hasFirstImage about
 * the same paths.
 */
#include "platform/imagesource.h"
#include "platform/jpegcodecs.h"
#include "tests/support/fixtures.h"
#include "tests/support/shapes.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

TEST(JpegCodecs, DecodeRealJpeg2000AndJpegXlFiles) {
    QTemporaryDir dir;
    // The test pattern as ffmpeg draws it, losslessly, to compare with.
    int status = 0;
    const QString png = dir.filePath(QStringLiteral("pattern.png"));
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120"),
         QStringLiteral("-frames:v"), QStringLiteral("1"), png},
        &status);
    const QImage pattern(png);
    // A run of ffmpeg that left no readable PNG shows here as a null image, and the comparisons
    // below would have nothing to compare with.
    ASSERT_FALSE(pattern.isNull());

    struct Case {
        const char* name;
        bool jpeg2000;
    };
    // The flag picks the decoder to call and is also the expected answer: a file that both
    // recognisers claim, or that neither claims, fails.
    for (const Case& c : {Case{"photo.jp2", true}, Case{"photo.JPX", true},
                          Case{"stream.j2c", true}, Case{"photo.jxl", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = makeStill(dir.path(), QString::fromLatin1(c.name));
        EXPECT_EQ(jpegcodecs::isJpeg2000(path), c.jpeg2000);
        EXPECT_EQ(jpegcodecs::isJpegXl(path), !c.jpeg2000);
        const QSize size =
            c.jpeg2000 ? jpegcodecs::jpeg2000Size(path) : jpegcodecs::jpegXlSize(path);
        EXPECT_EQ(size, QSize(160, 120));
        const QImage full =
            c.jpeg2000 ? jpegcodecs::decodeJpeg2000(path) : jpegcodecs::decodeJpegXl(path);
        ASSERT_EQ(full.size(), QSize(160, 120));
        EXPECT_LT(meanDifference(full, pattern), 8.0);
        const QImage small = c.jpeg2000 ? jpegcodecs::decodeJpeg2000(path, QSize(40, 30))
                                        : jpegcodecs::decodeJpegXl(path, QSize(40, 30));
        EXPECT_EQ(small.size(), QSize(40, 30));
        // The reference is reduced by Qt, whose filter need not match the decoder's own reduction,
        // so the limit is 20 instead of 8.
        EXPECT_LT(meanDifference(small, pattern.scaled(40, 30, Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation)),
                  20.0);
        EXPECT_TRUE(imagesource::hasFirstImage(path, imagesource::Decode::Header));
        EXPECT_TRUE(imagesource::hasFirstImage(path, imagesource::Decode::Full));
    }
}

TEST(JpegCodecs, OtherBytesUnderTheirNamesAreNoPicture) {
    QTemporaryDir dir;
    const QString jpeg = makeImage(dir.path(), QStringLiteral("photo.jpg"));
    const QString real = makeStill(dir.path(), QStringLiteral("real.jp2"));
    const QByteArray whole = readAll(real);
    // The truncated case keeps the first half of a real JP2, so it starts correctly and must be
    // refused for what is missing. The last case is the two-byte start of a bare JPEG XL
    // codestream with nothing behind it.
    const std::pair<const char*, QByteArray> cases[] = {
        {"text.jp2", "not a picture at all\n"},
        {"jpeg.jxl", readAll(jpeg)},
        {"empty.jxl", QByteArray()},
        {"truncated.jp2", whole.left(whole.size() / 2)},
        {"signature only.jxl", QByteArray("\xff\x0a", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeAll(path, bytes);
        EXPECT_TRUE(jpegcodecs::decodeJpeg2000(path).isNull());
        EXPECT_TRUE(jpegcodecs::decodeJpegXl(path).isNull());
        EXPECT_FALSE(jpegcodecs::jpegXlSize(path).isValid());
        if (QByteArray(name) != "jpeg.jxl") {
            EXPECT_FALSE(imagesource::hasFirstImage(path, imagesource::Decode::Full));
        }
    }
    // The JPEG named .jxl is still a JPEG.
    EXPECT_TRUE(imagesource::hasFirstImage(dir.filePath(QStringLiteral("jpeg.jxl")),
                                           imagesource::Decode::Full));
}
