/*
 * Recognises, measures and decodes JPEG 2000 and JPEG XL files. The public functions check the
 * signature first, so a file of another format ends there with an empty result. For JPEG 2000,
 * openJpeg2000 fills an owning struct up to the parsed header, and its callers then measure or
 * decode from that. For JPEG XL, one event loop works on bytes in memory and stops early when only
 * the size is wanted. Each call opens the file anew and owns its decoder, so no changing state is
 * shared between calls.
 */
#include "platform/jpegcodecs.h"

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <jxl/decode.h>
#include <memory>
#include <openjpeg.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace qs::jpegcodecs {

namespace {

// The first bytes of a regular file (a named pipe is never opened).
QByteArray head(const QString& path, qint64 size) {
    // Failure gives an empty array, which matches no signature, so callers need no separate error
    // path. A file shorter than size gives the bytes that it has.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

QByteArray wholeFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage resampled(QImage image, QSize scaledTo) {
    // The default QSize() is invalid and means the stored size. Otherwise the aspect ratio is
    // ignored, because callers are promised exactly the size they asked for.
    if (image.isNull() || !scaledTo.isValid() || image.size() == scaledTo)
        return image;
    return image.scaled(scaledTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ---- JPEG 2000 ----

const QByteArray kJp2Signature("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
const QByteArray kJ2kSignature("\xff\x4f\xff\x51", 4);

std::optional<OPJ_CODEC_FORMAT> jpeg2000Codec(const QString& path) {
    // Twelve bytes cover the longer of the two signatures; a shorter read can still match the
    // four-byte one.
    const QByteArray start = head(path, 12);
    if (start.startsWith(kJp2Signature))
        return OPJ_CODEC_JP2;
    if (start.startsWith(kJ2kSignature))
        return OPJ_CODEC_J2K;
    return std::nullopt;
}

// Owns the three OpenJPEG objects of one open file and frees whichever were made, so openJpeg2000
// can return at any step. It must not be copied, as both copies would free the same objects; hence
// it is passed by reference.
struct Jpeg2000 {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Jpeg2000() {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

void quiet(const char*, void*) {}

// Opens the file and reads its header; reduce is the number of resolution levels to drop.
bool openJpeg2000(const QString& path, Jpeg2000& j, OPJ_UINT32 reduce) {
    const auto format = jpeg2000Codec(path);
    if (!format)
        return false;
    j.codec = opj_create_decompress(*format);
    if (!j.codec)
        return false;
    opj_set_error_handler(j.codec, quiet, nullptr);
    opj_set_warning_handler(j.codec, quiet, nullptr);
    opj_set_info_handler(j.codec, quiet, nullptr);
    opj_dparameters_t parameters;
    // The defaults overwrite the whole struct, so cp_reduce has to be set after them and before
    // the decoder is set up.
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = reduce;
    if (!opj_setup_decoder(j.codec, &parameters))
        return false;
    j.stream = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_TRUE);
    if (!j.stream)
        return false;
    // The extents are unsigned; requiring x1 > x0 and y1 > y0 here keeps the callers' subtractions
    // from wrapping round. At least one component is also guaranteed to jpeg2000Pixels, which
    // reads comps[0].
    return opj_read_header(j.stream, j.codec, &j.image) && j.image && j.image->numcomps > 0 &&
           j.image->x1 > j.image->x0 && j.image->y1 > j.image->y0;
}

// The smallest number of resolution levels of the main tile.
OPJ_UINT32 resolutionLevels(opj_codec_t* codec) {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info)
        return 1;
    // The smallest count holds for the whole picture, since each component must be able to drop
    // the levels: with counts of 6 and 5 the result is 5. The start value survives when there is
    // no component information, and becomes 1, which means that nothing can be dropped.
    OPJ_UINT32 levels = UINT32_MAX;
    for (OPJ_UINT32 c = 0; c < info->nbcomps && info->m_default_tile_info.tccp_info; ++c)
        levels = std::min(levels, info->m_default_tile_info.tccp_info[c].numresolutions);
    opj_destroy_cstr_info(&info);
    return levels == UINT32_MAX || levels == 0 ? 1 : levels;
}

int eightBits(const opj_image_comp_t& comp, int value) {
    // Signed samples are centred on zero and are moved up by half their range first: at 8 bits,
    // -128 becomes 0 and 127 becomes 255.
    if (comp.sgnd)
        value += 1 << (comp.prec - 1);
    // Deeper samples lose their low bits: at 12 bits the shift is 4, so 4095 becomes 255 and 2048
    // becomes 128.
    if (comp.prec > 8)
        value >>= comp.prec - 8;
    else if (comp.prec < 8)
        value <<= 8 - comp.prec;
    return std::clamp(value, 0, 255);
}

// Turns the decoded components into one QImage. The first component's size sets the picture's
// size, which is already the smaller one when resolution levels were dropped.
QImage jpeg2000Pixels(const opj_image_t& image) {
    const opj_image_comp_t* comps = image.comps;
    const int width = int(comps[0].w);
    const int height = int(comps[0].h);
    if (width <= 0 || height <= 0)
        return {};
    // A component can be left without data, so all are checked before the loop below reads any of
    // them.
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c)
        if (!comps[c].data || comps[c].w == 0 || comps[c].h == 0)
            return {};
    // One component is grey, two are grey and alpha, three are colour, and four or more are colour
    // with alpha in the fourth; components after that are not read.
    const bool colour = image.numcomps >= 3;
    const bool alpha = image.numcomps == 2 || image.numcomps >= 4;
    const bool ycc = image.color_space == OPJ_CLRSPC_SYCC;
    QImage out(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A component may be stored at a lower resolution (sub-sampled chroma).
    auto sample = [&](OPJ_UINT32 c, int x, int y) {
        const opj_image_comp_t& comp = comps[c];
        // Maps a picture column to the component's own column: with a width of 100 and a component
        // 50 wide, x = 99 reads column 49. The 64-bit product cannot overflow on large pictures,
        // and min keeps the index inside the row.
        const int cx = std::min(int(comp.w) - 1, int(qint64(x) * comp.w / width));
        const int cy = std::min(int(comp.h) - 1, int(qint64(y) * comp.h / height));
        return eightBits(comp, comp.data[size_t(cy) * comp.w + size_t(cx)]);
    };
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (colour) {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (ycc) {
                    // Chroma is stored around 128. For samples 100, 128, 228, cb is 0 and cr is
                    // 100, which gives red 240, green 28 and blue 100.
                    const int cb = g - 128;
                    const int cr = b - 128;
                    // Kept apart because r is overwritten before green and blue are computed from
                    // the luma.
                    const int luma = r;
                    r = std::clamp(int(luma + 1.402 * cr), 0, 255);
                    g = std::clamp(int(luma - 0.344136 * cb - 0.714136 * cr), 0, 255);
                    b = std::clamp(int(luma + 1.772 * cb), 0, 255);
                }
            } else {
                r = g = b = sample(0, x, y);
            }
            const int a = alpha ? sample(image.numcomps == 2 ? 1 : 3, x, y) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

// ---- JPEG XL ----

struct JxlDecoderFree {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// Too few bytes to decide count as no match, the same as a wrong signature.
bool jxlSignature(const QByteArray& bytes) {
    const JxlSignature signature = JxlSignatureCheck(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

// Decodes up to the basic information, or the whole picture when pixels is given.
bool runJxl(const QByteArray& bytes, JxlBasicInfo& info, QImage* pixels) {
    std::unique_ptr<JxlDecoder, JxlDecoderFree> decoder(JxlDecoderCreate(nullptr));
    if (!decoder)
        return false;
    // The loop stops only at subscribed events, so a size query never asks for the picture itself.
    const int events = JXL_DEC_BASIC_INFO | (pixels ? JXL_DEC_FULL_IMAGE : 0);
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS)
        return false;
    if (JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size())) != JXL_DEC_SUCCESS)
        return false;
    // Tells the decoder that no more input follows. If it still wants some, the status lands in
    // the default case and the loop ends.
    JxlDecoderCloseInput(decoder.get());
    // Four 8-bit channels without row padding, the same layout as the Format_RGBA8888 image that
    // receives them.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    bool haveInfo = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        switch (status) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return false;
            haveInfo = info.xsize > 0 && info.ysize > 0;
            if (!haveInfo)
                return false;
            if (!pixels)
                return true;
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            // The basic information has come before this event, so info holds the size. A picture
            // of 640 x 480 needs 1228800 bytes.
            size_t size = 0;
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &size) != JXL_DEC_SUCCESS)
                return false;
            *pixels = QImage(int(info.xsize), int(info.ysize), QImage::Format_RGBA8888);
            // A null image means that Qt could not allocate this size. The other two tests make
            // sure that the decoder's tightly packed rows fit the image before it writes into it.
            if (pixels->isNull() || size_t(pixels->sizeInBytes()) < size ||
                pixels->bytesPerLine() != int(info.xsize) * 4)
                return false;
            // The decoder writes straight into the image's memory, so pixels must not be replaced
            // or resized until the full image is reported.
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels->bits(), size) !=
                JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first complete image ends the loop, so an animation gives its first frame.
            return true;
        case JXL_DEC_SUCCESS:
            // Reaching the end without a full image is a failure when a picture was asked for.
            return haveInfo && !pixels;
        default: // errors, and input that ends too soon
            return false;
        }
    }
}

} // namespace

bool isJpeg2000(const QString& path) {
    return jpeg2000Codec(path).has_value();
}

bool isJpegXl(const QString& path) {
    return jxlSignature(head(path, 16));
}

QSize jpeg2000Size(const QString& path) {
    Jpeg2000 j;
    if (!openJpeg2000(path, j, 0))
        return {};
    return QSize(int(j.image->x1 - j.image->x0), int(j.image->y1 - j.image->y0));
}

QImage decodeJpeg2000(const QString& path, QSize scaledTo) {
    OPJ_UINT32 reduce = 0;
    if (scaledTo.isValid()) {
        // The levels are known only after the header is read, but the reduction must be set before
        // that, so the file is opened once to look and again to decode.
        Jpeg2000 probe;
        if (!openJpeg2000(path, probe, 0))
            return {};
        const QSize full(int(probe.image->x1 - probe.image->x0),
                         int(probe.image->y1 - probe.image->y0));
        // For a picture of 4000 x 3000 with 6 levels and a wish of 900 x 600, the loop accepts
        // 2000 x 1500 and 1000 x 750 but not 500 x 375, so reduce ends at 2. At least one level
        // always remains.
        const OPJ_UINT32 levels = resolutionLevels(probe.codec);
        // Each level halves the picture; keep it at least as large as asked.
        while (reduce + 1 < levels && (full.width() >> (reduce + 1)) >= scaledTo.width() &&
               (full.height() >> (reduce + 1)) >= scaledTo.height())
            ++reduce;
    }
    Jpeg2000 j;
    if (!openJpeg2000(path, j, reduce))
        return {};
    if (!opj_decode(j.codec, j.stream, j.image) || !opj_end_decompress(j.codec, j.stream))
        return {};
    // The reduced picture is usually still larger than asked, and the resampling brings it to the
    // exact size.
    return resampled(jpeg2000Pixels(*j.image), scaledTo);
}

QSize jpegXlSize(const QString& path) {
    // The basic information sits at the start; the whole file only when boxes come first.
    JxlBasicInfo info{};
    const QByteArray start = head(path, 1 << 16);
    if (!jxlSignature(start))
        return {};
    // A first part that ends too soon makes runJxl fail, and so does a damaged file; either way
    // the whole file is then tried once.
    if (!runJxl(start, info, nullptr) && !runJxl(wholeFile(path), info, nullptr))
        return {};
    return QSize(int(info.xsize), int(info.ysize));
}

QImage decodeJpegXl(const QString& path, QSize scaledTo) {
    const QByteArray bytes = wholeFile(path);
    if (!jxlSignature(bytes))
        return {};
    JxlBasicInfo info{};
    QImage pixels;
    if (!runJxl(bytes, info, &pixels))
        return {};
    // Without alpha bits the fourth channel carries nothing, and RGB32 marks the picture as
    // opaque.
    const QImage::Format format =
        info.alpha_bits > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return resampled(pixels.convertToFormat(format), scaledTo);
}

} // namespace qs::jpegcodecs
