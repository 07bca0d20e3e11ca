#include "platform/heifdecoding.h"

#include "platform/imagedecode.h"

#include <QFile>
#include <QSize>
#include <algorithm>
#include <cstring>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::heifdecoding {

namespace {

// The file-type box comes first in the file; a few dozen brands fit in this.
constexpr qint64 kFileTypeBytes = 512;

// More worker threads than this gain nothing on one picture: a wavefront keeps only so many
// rows of coding blocks busy at once.
constexpr int kMostDecoderThreads = 16;
// A smaller stream is a tile of a grid (phones store a photo as tiles of 512 x 512), which
// libheif already decodes on threads of its own, one tile each: it is decoded on the calling
// thread.
constexpr size_t kThreadedStreamBytes = 256 * 1024;

int machineThreads() {
    return std::max(1, int(std::thread::hardware_concurrency()));
}

heif_error ok() {
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error decoderError(const char* message) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

struct Decoder {
    de265_decoder_context* context = nullptr;
    bool strict = false;
    size_t pushed = 0; // bytes of stream
};

const char* pluginName() {
    return "libde265 on several threads";
}

// Above libheif's own libde265 decoder, whose priority is the default of 100.
int supportsFormat(heif_compression_format format) {
    return format == heif_compression_HEVC ? 200 : 0;
}

heif_error newDecoder(void** out) {
    auto decoder = std::make_unique<Decoder>();
    decoder->context = de265_new_decoder();
    if (decoder->context == nullptr)
        return decoderError("libde265 could not make a decoder");
    *out = decoder.release();
    return ok();
}

void freeDecoder(void* raw) {
    auto* decoder = static_cast<Decoder*>(raw);
    de265_free_decoder(decoder->context);
    delete decoder;
}

void setStrictDecoding(void* raw, int strict) {
    static_cast<Decoder*>(raw)->strict = strict != 0;
}

// libheif hands the stream over as NAL units, each behind its length in four bytes.
heif_error pushData(void* raw, const void* data, size_t size) {
    auto* decoder = static_cast<Decoder*>(raw);
    const auto* at = static_cast<const uint8_t*>(data);
    const uint8_t* const end = at + size;
    while (end - at >= 4) {
        const uint32_t length =
            (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
        at += 4;
        if (uint64_t(end - at) < length)
            return {heif_error_Decoder_plugin_error, heif_suberror_End_of_data,
                    "An HEVC unit runs past the end of the data"};
        if (!de265_isOK(de265_push_NAL(decoder->context, at, int(length), 0, nullptr)))
            return decoderError("libde265 refused an HEVC unit");
        at += length;
        decoder->pushed += length;
    }
    return ok();
}

heif_chroma chromaOf(de265_chroma chroma) {
    switch (chroma) {
    case de265_chroma_420:
        return heif_chroma_420;
    case de265_chroma_422:
        return heif_chroma_422;
    case de265_chroma_444:
        return heif_chroma_444;
    case de265_chroma_mono:
        break;
    }
    return heif_chroma_monochrome;
}

// The decoded picture's planes copied into a new libheif image.
heif_error toHeifImage(const de265_image* picture, heif_image** out) {
    const heif_chroma chroma = chromaOf(de265_get_chroma_format(picture));
    const bool mono = chroma == heif_chroma_monochrome;
    heif_image* image = nullptr;
    heif_error error = heif_image_create(
        de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
        mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        const int bits = de265_get_bits_per_pixel(picture, c);
        error = heif_image_add_plane(image, channels[c], width, height, bits);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        int from = 0;
        const uint8_t* source = de265_get_image_plane(picture, c, &from);
        int to = 0;
        uint8_t* target = heif_image_get_plane(image, channels[c], &to);
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(target + size_t(y) * size_t(to), source + size_t(y) * size_t(from),
                        rowBytes);
    }
    *out = image;
    return ok();
}

heif_error decodeImage(void* raw, heif_image** out) {
    auto* decoder = static_cast<Decoder*>(raw);
    *out = nullptr;
    if (decoder->pushed >= kThreadedStreamBytes &&
        !de265_isOK(de265_start_worker_threads(decoder->context,
                                               std::min(machineThreads(), kMostDecoderThreads))))
        return decoderError("libde265 could not start its threads");
    if (!de265_isOK(de265_flush_data(decoder->context)))
        return decoderError("libde265 could not take the end of the data");
    int more = 1;
    while (more != 0 && *out == nullptr) {
        more = 0;
        const de265_error result = de265_decode(decoder->context, &more);
        if (result != DE265_OK && result != DE265_ERROR_WAITING_FOR_INPUT_DATA)
            break;
        if (decoder->strict && de265_get_warning(decoder->context) != DE265_OK)
            return decoderError("The HEVC stream has errors");
        const de265_image* picture = de265_get_next_picture(decoder->context);
        if (picture == nullptr)
            continue;
        const heif_error converted = toHeifImage(picture, out);
        de265_release_next_picture(decoder->context);
        if (converted.code != heif_error_Ok)
            return converted;
    }
    return *out != nullptr ? ok() : decoderError("libde265 decoded no picture");
}

const heif_decoder_plugin kPlugin{3,
                                  pluginName,
                                  nullptr,
                                  nullptr,
                                  supportsFormat,
                                  newDecoder,
                                  freeDecoder,
                                  pushData,
                                  decodeImage,
                                  setStrictDecoding,
                                  "quillstamp-libde265-threads"};

// The sums of a plane over the boxes of a grid of columns x rows that divides it evenly (every
// box at least one sample wide and high), and the number of samples in each box.
struct BoxSums {
    std::vector<uint64_t> sums;
    std::vector<uint32_t> counts;
};

BoxSums boxSums(const uint8_t* plane, int stride, int width, int height, int columns, int rows) {
    BoxSums boxes{std::vector<uint64_t>(size_t(columns) * size_t(rows), 0),
                  std::vector<uint32_t>(size_t(columns) * size_t(rows), 0)};
    std::vector<int> firstColumn(size_t(columns) + 1);
    for (int x = 0; x <= columns; ++x)
        firstColumn[size_t(x)] = int(int64_t(x) * width / columns);
    for (int box = 0; box < rows; ++box) {
        const int top = int(int64_t(box) * height / rows);
        const int bottom = std::max(top + 1, int(int64_t(box + 1) * height / rows));
        for (int y = top; y < std::min(bottom, height); ++y) {
            const uint8_t* line = plane + size_t(y) * size_t(stride);
            for (int x = 0; x < columns; ++x) {
                const int left = firstColumn[size_t(x)];
                const int right = std::max(left + 1, firstColumn[size_t(x) + 1]);
                uint64_t sum = 0;
                for (int i = left; i < std::min(right, width); ++i)
                    sum += line[i];
                const size_t at = size_t(box) * size_t(columns) + size_t(x);
                boxes.sums[at] += sum;
                boxes.counts[at] += uint32_t(std::min(right, width) - left);
            }
        }
    }
    return boxes;
}

} // namespace

bool hasHeifBrand(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(kFileTypeBytes);
    if (start.size() < 12 || start.mid(4, 4) != "ftyp")
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(start.constData());
    const int size = int(start.size());
    if (heif_check_filetype(data, size) != heif_filetype_no)
        return true;
    for (const char* brand : {"mif1", "msf1", "heic", "heix", "avif"})
        if (heif_has_compatible_brand(data, size, brand) == 1)
            return true;
    return false;
}

Context readFile(const QString& path) {
    Context none(nullptr, &heif_context_free);
    if (!hasHeifBrand(path))
        return none;
    Context context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return none;
    prepare(context.get());
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
            .code != heif_error_Ok)
        return none;
    return context;
}

void prepare(heif_context* context) {
    static std::once_flag registered;
    std::call_once(registered, [] { heif_register_decoder_plugin(&kPlugin); });
    if (context != nullptr)
        heif_context_set_max_decoding_threads(context, machineThreads());
}

QImage scaledFromPlanes(heif_image_handle* handle, int maxPixels) {
    if (handle == nullptr || maxPixels < 1 || heif_image_handle_has_alpha_channel(handle) != 0)
        return {};
    // Asked for no layout, libheif hands over planar RGB: its own colour conversion (matrix,
    // range, chroma upsampling) and geometric transformations, without the interleaving.
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_undefined, heif_chroma_undefined,
                          nullptr)
                .code != heif_error_Ok ||
        decoded == nullptr)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> owned(decoded,
                                                                           &heif_image_release);
    const bool grey = heif_image_get_colorspace(decoded) == heif_colorspace_monochrome;
    if (!grey && (heif_image_get_colorspace(decoded) != heif_colorspace_RGB ||
                  heif_image_get_chroma_format(decoded) != heif_chroma_444))
        return {};
    const std::vector<heif_channel> channels =
        grey ? std::vector<heif_channel>{heif_channel_Y}
             : std::vector<heif_channel>{heif_channel_R, heif_channel_G, heif_channel_B};
    const int width = heif_image_get_width(decoded, channels.front());
    const int height = heif_image_get_height(decoded, channels.front());
    if (width < 1 || height < 1)
        return {};
    const QSize size = imagedecode::boundedSize(QSize(width, height), maxPixels);
    std::vector<BoxSums> planes;
    for (const heif_channel channel : channels) {
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(decoded, channel, &stride);
        if (plane == nullptr || heif_image_get_bits_per_pixel_range(decoded, channel) != 8 ||
            heif_image_get_width(decoded, channel) != width ||
            heif_image_get_height(decoded, channel) != height)
            return {};
        planes.push_back(boxSums(plane, stride, width, height, size.width(), size.height()));
    }
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const size_t at = size_t(y) * size_t(size.width()) + size_t(x);
            const auto average = [&](const BoxSums& plane) {
                const uint64_t count = std::max<uint64_t>(1, plane.counts[at]);
                return int((plane.sums[at] + count / 2) / count);
            };
            const int red = average(planes[0]);
            line[x] =
                grey ? qRgb(red, red, red) : qRgb(red, average(planes[1]), average(planes[2]));
        }
    }
    return image;
}

} // namespace qs::heifdecoding
