#include "platform/heifdecoding.h"
#include "tests/support/fixtures.h"
#include "tests/support/heiclayouts.h"
#include "tests/support/shapes.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>

using namespace qs;
using namespace qs::test;

namespace {

// A picture with detail everywhere (gradients under noise), so that a decoder that loses a
// row, a column or a block on one of its threads shows it in the pixels.
QImage detailed(QSize size, QImage::Format format) {
    QImage image(size, format);
    QRandomGenerator random(42);
    const auto level = [&](int value) {
        return std::clamp(value + int(random.bounded(49)) - 24, 0, 255);
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = format == QImage::Format_ARGB32 ? (x * 255 / size.width()) : 255;
            image.setPixel(x, y,
                           qRgba(level(x * 255 / size.width()), level(y * 255 / size.height()),
                                 level(255 - (x + y) * 255 / (size.width() + size.height())),
                                 alpha));
        }
    return image;
}

// A picture with the detail of a photo: gradients in every direction under noise, away from the
// ends of the scale.
QImage scene(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    const auto level = [&](int value) {
        return std::clamp(32 + value * 190 / 255 + int(random.bounded(17)) - 8, 0, 255);
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(level(x * 255 / size.width()), level(y * 255 / size.height()),
                                level(255 - (x + y) * 255 / (size.width() + size.height()))));
    return image;
}

struct HeicShape {
    const char* name;
    QSize size;
    QImage::Format format; // 16 bits a channel make heif-enc write a 10-bit picture
    QStringList options;   // further heif-enc options
};

const HeicShape kShapes[] = {
    {"odd.heic", {321, 241}, QImage::Format_RGB32, {}},
    {"portrait.heic", {190, 322}, QImage::Format_RGB32, {}},
    {"many rows.heic", {1280, 960}, QImage::Format_RGB32, {}},
    {"full chroma.heic", {322, 242}, QImage::Format_RGB32, {"-p", "chroma=444"}},
    {"ten bit.heic", {568, 320}, QImage::Format_RGBX64, {}},
    {"alpha.heic", {321, 241}, QImage::Format_ARGB32, {}},
};

QString makeShape(const QString& folder, const HeicShape& shape) {
    const QString png = folder + u'/' + QString::fromLatin1(shape.name) + QStringLiteral(".png");
    detailed(shape.size, shape.format).save(png);
    const QString path = folder + u'/' + QString::fromLatin1(shape.name);
    runTool(QStringLiteral("heif-enc"), QStringList{QStringLiteral("-q"), QStringLiteral("70")} +
                                            shape.options +
                                            QStringList{QStringLiteral("-o"), path, png});
    return path;
}

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

struct Opened {
    Context context{nullptr, &heif_context_free};
    Handle handle{nullptr, &heif_image_handle_release};
};

Opened open(const QString& path) {
    Opened opened;
    opened.context.reset(heif_context_alloc());
    heifdecoding::prepare(opened.context.get());
    EXPECT_EQ(heif_context_read_from_file(opened.context.get(), QFile::encodeName(path).constData(),
                                          nullptr)
                  .code,
              heif_error_Ok);
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(opened.context.get(), &handle);
    opened.handle.reset(handle);
    return opened;
}

// The decoded planes (luma, chroma and alpha, in the picture's own layout), decoded by the
// named decoder (none: the one libheif chooses), as 16-bit samples one plane after another.
std::vector<int> samples(heif_image_handle* handle, heif_chroma chroma, const char* decoder) {
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), &heif_decoding_options_free);
    options->decoder_id = decoder;
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_YCbCr, chroma, options.get()).code !=
            heif_error_Ok ||
        decoded == nullptr)
        return {};
    const Image image(decoded, &heif_image_release);
    std::vector<int> values;
    for (const heif_channel channel :
         {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha}) {
        if (!heif_image_has_channel(decoded, channel))
            continue;
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(decoded, channel, &stride);
        const bool deep = heif_image_get_bits_per_pixel(decoded, channel) > 8;
        for (int y = 0; y < heif_image_get_height(decoded, channel); ++y)
            for (int x = 0; x < heif_image_get_width(decoded, channel); ++x)
                values.push_back(deep ? reinterpret_cast<const uint16_t*>(plane + y * stride)[x]
                                      : plane[y * stride + x]);
    }
    return values;
}

// The picture as libheif converts it to interleaved RGB.
QImage rgb(heif_image_handle* handle) {
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    const Image image(decoded, &heif_image_release);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    return QImage(pixels, heif_image_get_width(decoded, heif_channel_interleaved),
                  heif_image_get_height(decoded, heif_channel_interleaved), stride,
                  QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// The picture reduced to size by averaging the pixels of each box of an even grid.
QImage boxAverage(const QImage& picture, QSize size) {
    QImage reduced(size, QImage::Format_RGB32);
    for (int by = 0; by < size.height(); ++by)
        for (int bx = 0; bx < size.width(); ++bx) {
            const int top = by * picture.height() / size.height();
            const int bottom = std::max(top + 1, (by + 1) * picture.height() / size.height());
            const int left = bx * picture.width() / size.width();
            const int right = std::max(left + 1, (bx + 1) * picture.width() / size.width());
            double r = 0, g = 0, b = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const QRgb p = picture.pixel(x, y);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            const double n = double(bottom - top) * (right - left);
            reduced.setPixel(bx, by, qRgb(int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5)));
        }
    return reduced;
}

} // namespace

// The threaded decoder and libheif's own libde265 decoder give the same pixels, for every
// layout that phones and cameras write. At 10 bits libheif's own decoder rounds a few samples
// one step off (FFmpeg's HEVC decoder agrees with ours there), so those may differ by one.
TEST(HeifDecoding, ThreadedDecoderGivesLibheifsOwnPixels) {
    QTemporaryDir folder;
    for (const HeicShape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const Opened opened = open(makeShape(folder.path(), shape));
        ASSERT_NE(opened.handle, nullptr);
        const heif_chroma chroma = shape.options.isEmpty() ? heif_chroma_420 : heif_chroma_444;
        const std::vector<int> ours = samples(opened.handle.get(), chroma, nullptr);
        const std::vector<int> theirs = samples(opened.handle.get(), chroma, "libde265");
        ASSERT_FALSE(theirs.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        const int steps = shape.format == QImage::Format_RGBX64 ? 1 : 0;
        size_t differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_LE(std::abs(ours[i] - theirs[i]), steps) << "sample " << i;
            differing += ours[i] != theirs[i];
        }
        EXPECT_LE(differing, ours.size() / 1000);
    }
}

// The layouts of phones and cameras, at sizes that the decoder reduces (by 2, 4 or 8) for a
// thumbnail of kSmallThumbnail pixels before libheif turns, mirrors and converts the picture,
// and the ones it must decode whole: a grid's tiles, a cropped picture.
constexpr int kSmallThumbnail = 40;

struct ThumbnailLayout {
    const char* name;
    QSize size;
    HeicLayout layout;
};

const ThumbnailLayout kThumbnailLayouts[] = {
    {"as stored", {1280, 960}, {}},
    {"mirrored", {648, 488}, {.orientation = 2}},
    {"half turn", {648, 488}, {.orientation = 3}},
    {"turned and mirrored", {648, 488}, {.orientation = 5}},
    {"quarter turn, portrait", {488, 648}, {.orientation = 6}},
    {"three quarters turn", {648, 488}, {.orientation = 8}},
    {"BT.709, limited range", {648, 488}, {.matrix = 1, .fullRange = false}},
    {"BT.2020, 10 bits, limited range", {648, 488}, {.matrix = 9, .fullRange = false, .bits = 10}},
    {"4:2:2", {648, 488}, {.chroma = "422"}},
    {"cropped", {1287, 965}, {.cropBox = true}},
    {"grid of tiles, turned", {1288, 966}, {.orientation = 6, .tile = {512, 512}}},
    {"grid of tiles, 10 bits, turned",
     {1288, 966},
     {.orientation = 8, .bits = 10, .tile = {512, 512}}},
};

// A thumbnail made from the planes is libheif's own full decode averaged down: its turn and
// mirror, its colour conversion by the file's matrix and range, its depth and its grid.
TEST(HeifDecoding, ThumbnailFromThePlanesMatchesLibheifsScaledPicture) {
    QTemporaryDir folder;
    for (const ThumbnailLayout& shape : kThumbnailLayouts) {
        SCOPED_TRACE(shape.name);
        const QString path = folder.filePath(QString::fromLatin1(shape.name) + ".heic");
        writeHeic(path, scene(shape.size), shape.layout);
        const Opened opened = open(path);
        ASSERT_NE(opened.handle, nullptr);
        const QImage full = rgb(opened.handle.get());
        ASSERT_FALSE(full.isNull());
        const QImage reduced =
            heifdecoding::scaledFromPlanes(opened.handle.get(), kSmallThumbnail);
        ASSERT_FALSE(reduced.isNull());
        EXPECT_EQ(reduced.size(),
                  full.size().scaled(kSmallThumbnail, kSmallThumbnail, Qt::KeepAspectRatio));
        const double difference = meanDifference(reduced, boxAverage(full, reduced.size()));
        EXPECT_LT(difference, 0.75);
    }
}

// A picture with alpha is left to the full decode, which puts it onto white.
TEST(HeifDecoding, ThumbnailFromThePlanesLeavesAlphaToTheFullDecode) {
    QTemporaryDir folder;
    const Opened opened = open(makeShape(folder.path(), kShapes[5]));
    EXPECT_TRUE(heifdecoding::scaledFromPlanes(opened.handle.get(), 160).isNull());
}

// A damaged stream gives what libheif's own decoder gives: the same error, or the same
// pixels; never a crash on one of the decoder's threads.
TEST(HeifDecoding, DamagedStreamGivesWhatLibheifsDecoderGives) {
    QTemporaryDir folder;
    const QString path = makeShape(folder.path(), kShapes[2]);
    const QByteArray intact = readAll(path);
    for (const bool truncated : {true, false}) {
        SCOPED_TRACE(truncated ? "truncated" : "flipped bytes");
        QByteArray bytes = intact;
        if (truncated) {
            bytes.chop(bytes.size() / 3);
        } else {
            for (qsizetype at = bytes.size() / 2; at < bytes.size(); at += 997)
                bytes[at] = char(~bytes[at]);
        }
        writeAll(path, bytes);
        Context context(heif_context_alloc(), &heif_context_free);
        heifdecoding::prepare(context.get());
        if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
                .code != heif_error_Ok)
            continue;
        heif_image_handle* raw = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok)
            continue;
        const Handle handle(raw, &heif_image_handle_release);
        EXPECT_EQ(samples(handle.get(), heif_chroma_420, nullptr),
                  samples(handle.get(), heif_chroma_420, "libde265"));
        heifdecoding::scaledFromPlanes(handle.get(), 160);
    }
}
