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
    // hardware_concurrency gives 0 when the number is unknown, and the callers need at least one
    // thread.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

heif_error ok() {
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

// The error keeps just the pointer to its message, so callers pass string literals, which live as
// long as the program.
heif_error decoderError(const char* message) {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}

struct Decoder {
    de265_decoder_context* context = nullptr;
    bool strict = false;
    // Added up by pushData without the length prefixes; decodeImage compares it with
    // kThreadedStreamBytes to decide on worker threads.
    size_t pushed = 0; // bytes of stream
};

const char* pluginName() {
    return "libde265 on several threads";
}

// Above libheif's own libde265 decoder, whose priority is the default of 100.
int supportsFormat(heif_compression_format format) {
    // libheif takes the plugin with the highest priority for a format, and 0 means that the format
    // is not supported.
    return format == heif_compression_HEVC ? 200 : 0;
}

// On success libheif holds the Decoder until it calls freeDecoder. When libde265 gives no context,
// the unique_ptr frees the Decoder and out is not set.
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
        // The length is big-endian: the bytes 0, 0, 1, 2 give 258.
        const uint32_t length =
            (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
        at += 4;
        // Compared in 64 bits before the unit is touched, so a length larger than what is left
        // cannot make libde265 read past the buffer.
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
        // Leaves the switch for the monochrome return below, which also takes in a value outside
        // the enumeration.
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
    // Width and height are asked for per plane because chroma planes can be smaller: a 4:2:0
    // picture of 4000 x 3000 has chroma planes of 2000 x 1500. A monochrome picture has only the
    // first plane.
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        const int bits = de265_get_bits_per_pixel(picture, c);
        error = heif_image_add_plane(image, channels[c], width, height, bits);
        if (error.code != heif_error_Ok) {
            // The caller gets the image only on success, so a failure halfway has to release it
            // here.
            heif_image_release(image);
            return error;
        }
        int from = 0;
        const uint8_t* source = de265_get_image_plane(picture, c, &from);
        int to = 0;
        uint8_t* target = heif_image_get_plane(image, channels[c], &to);
        // Samples of more than 8 bits take two bytes: at 10 bits, (10 + 7) / 8 is 2, so a row of
        // 4000 samples is 8000 bytes.
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        // Copied row by row, since the two libraries may pad their rows to different strides.
        for (int y = 0; y < height; ++y)
            std::memcpy(target + size_t(y) * size_t(to), source + size_t(y) * size_t(from),
                        rowBytes);
    }
    *out = image;
    return ok();
}

// A reduction that a thread asks of the decoder while it decodes a picture itself: a picture of
// exactly width x height (the primary picture as stored; the tiles of a grid are decoded on
// libheif's own threads and never match) is handed to libheif averaged down by factor, an even
// number, in both directions, at full chroma resolution. libheif then applies the file's
// rotation and mirror and its colour conversion (matrix, range, bit depth) to the small picture
// as it would to the large one.
struct Reduction {
    int width = 0;
    int height = 0;
    int factor = 1;
    bool done = false;
};
thread_local Reduction* requested = nullptr;

// How many samples of one plane of the picture one luma sample spans, across and down.
QSize subsampling(de265_chroma chroma, int channel) {
    if (channel == 0)
        return {1, 1};
    switch (chroma) {
    case de265_chroma_420:
        return {2, 2};
    case de265_chroma_422:
        return {2, 1};
    case de265_chroma_444:
    case de265_chroma_mono:
        break;
    }
    return {1, 1};
}

// One plane of the picture averaged over boxes of across x down of its samples into a plane of
// columns x rows of the same bit depth. A box at the right or bottom edge holds what is left.
template <typename Sample>
void reducePlane(const uint8_t* from, int fromStride, int width, int height, int across, int down,
                 uint8_t* to, int toStride, int columns, int rows) {
    std::vector<uint32_t> sums(static_cast<size_t>(columns));
    for (int row = 0; row < rows; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = row * down;
        const int bottom = std::min(top + down, height);
        for (int y = top; y < bottom; ++y) {
            const auto* line =
                reinterpret_cast<const Sample*>(from + size_t(y) * size_t(fromStride));
            for (int column = 0; column < columns; ++column) {
                const int left = column * across;
                const int right = std::min(left + across, width);
                uint32_t sum = 0;
                for (int x = left; x < right; ++x)
                    sum += line[x];
                sums[size_t(column)] += sum;
            }
        }
        auto* out = reinterpret_cast<Sample*>(to + size_t(row) * size_t(toStride));
        for (int column = 0; column < columns; ++column) {
            const int left = column * across;
            const uint32_t count = uint32_t(std::max(1, std::min(left + across, width) - left)) *
                                   uint32_t(std::max(1, bottom - top));
            out[column] = Sample((sums[size_t(column)] + count / 2) / count);
        }
    }
}

// The decoded picture averaged down by factor (even) into a new libheif image at 4:4:4.
heif_error toReducedHeifImage(const de265_image* picture, int factor, heif_image** out) {
    const de265_chroma layout = de265_get_chroma_format(picture);
    const bool mono = layout == de265_chroma_mono;
    const int width = de265_get_image_width(picture, 0);
    const int height = de265_get_image_height(picture, 0);
    const int columns = (width + factor - 1) / factor;
    const int rows = (height + factor - 1) / factor;
    heif_image* image = nullptr;
    heif_error error =
        heif_image_create(columns, rows, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                          mono ? heif_chroma_monochrome : heif_chroma_444, &image);
    if (error.code != heif_error_Ok)
        return error;
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int bits = de265_get_bits_per_pixel(picture, c);
        error = heif_image_add_plane(image, channels[c], columns, rows, bits);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        const QSize step = subsampling(layout, c);
        int from = 0;
        const uint8_t* source = de265_get_image_plane(picture, c, &from);
        int to = 0;
        uint8_t* target = heif_image_get_plane(image, channels[c], &to);
        const int planeWidth = de265_get_image_width(picture, c);
        const int planeHeight = de265_get_image_height(picture, c);
        if (bits > 8)
            reducePlane<uint16_t>(source, from, planeWidth, planeHeight, factor / step.width(),
                                  factor / step.height(), target, to, columns, rows);
        else
            reducePlane<uint8_t>(source, from, planeWidth, planeHeight, factor / step.width(),
                                 factor / step.height(), target, to, columns, rows);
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
        Reduction* const reduction = requested;
        const QSize pictureSize(de265_get_image_width(picture, 0),
                                de265_get_image_height(picture, 0));
        const QSize expected =
            reduction != nullptr ? QSize(reduction->width, reduction->height) : QSize();
        // libheif's own encoder writes the size of a turned picture turned already.
        const bool reduce = reduction != nullptr && reduction->factor > 1 &&
                            (pictureSize == expected || pictureSize == expected.transposed()) &&
                            pictureSize.width() % reduction->factor == 0 &&
                            pictureSize.height() % reduction->factor == 0;
        const heif_error converted = reduce ? toReducedHeifImage(picture, reduction->factor, out)
                                            : toHeifImage(picture, out);
        if (reduce && converted.code == heif_error_Ok)
            reduction->done = true;
        de265_release_next_picture(decoder->context);
        if (converted.code != heif_error_Ok)
            return converted;
    }
    return *out != nullptr ? ok() : decoderError("libde265 decoded no picture");
}

// libheif keeps the pointer to this table, so it has to live as long as the program. The entries
// follow the order of the libheif struct; the two null ones are the optional hooks for setting up
// and tearing down the plugin.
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

// How many samples of a reduced picture go into one pixel of the thumbnail, across and down, at
// the least. Where a box of the thumbnail divides a sample of the reduced picture, the sample
// counts in both boxes by its share, as if its own samples were all alike; with more samples a
// box the thumbnail comes closer to one averaged from the whole picture: a photo of 4000 x 3000,
// reduced by 4 to 1000 x 750, gives a thumbnail within 0.2 grey levels of that on average (0.8
// for a picture of pure noise).
constexpr int kKeptSamples = 4;

// How the samples of one line of a picture, each standing for scale samples of the full picture,
// fall into the boxes that divide the full line of length into boxes pieces (a box at least as
// long as two samples): each sample's first box and how much of the sample lies in it; the rest
// lies in the next box.
struct Spans {
    std::vector<int> box;
    std::vector<int> share; // in samples of the full picture
};

Spans spansOf(int length, int boxes, int scale) {
    const int samples = length / scale;
    Spans spans{std::vector<int>(size_t(samples)), std::vector<int>(size_t(samples))};
    int box = 0;
    for (int i = 0; i < samples; ++i) {
        const int start = i * scale;
        while (box + 1 < boxes && int(int64_t(box + 1) * length / boxes) <= start)
            ++box;
        const int boundary = int(int64_t(box + 1) * length / boxes);
        spans.box[size_t(i)] = box;
        spans.share[size_t(i)] = box + 1 < boxes ? std::min(scale, boundary - start) : scale;
    }
    return spans;
}

// The sums of a plane over the boxes of a grid of columns x rows that divides the full picture
// evenly, each sample weighed by how much of the full picture it stands for in each box, and
// that weight in all (the number of full samples) for each box.
struct BoxSums {
    std::vector<uint64_t> sums;
    std::vector<uint64_t> counts;
};

// The same for a picture at full size, where every sample lies in one box.
template <typename Sample>
BoxSums wholeBoxSums(const uint8_t* plane, int stride, const Spans& across, const Spans& down,
                     int columns, int rows) {
    BoxSums boxes{std::vector<uint64_t>(size_t(columns) * size_t(rows), 0),
                  std::vector<uint64_t>(size_t(columns) * size_t(rows), 0)};
    // Where each box begins along a line, and where the last one ends.
    std::vector<size_t> first(size_t(columns) + 1, across.box.size());
    for (size_t x = across.box.size(); x-- > 0;)
        first[size_t(across.box[x])] = x;
    for (size_t y = 0; y < down.box.size(); ++y) {
        const auto* samples = reinterpret_cast<const Sample*>(plane + y * size_t(stride));
        uint64_t* sums = boxes.sums.data() + size_t(down.box[y]) * size_t(columns);
        uint64_t* counts = boxes.counts.data() + size_t(down.box[y]) * size_t(columns);
        for (size_t box = 0; box < size_t(columns); ++box) {
            uint64_t sum = 0;
            for (size_t x = first[box]; x < first[box + 1]; ++x)
                sum += samples[x];
            sums[box] += sum;
            counts[box] += first[box + 1] - first[box];
        }
    }
    return boxes;
}

template <typename Sample>
BoxSums boxSums(const uint8_t* plane, int stride, const Spans& across, const Spans& down,
                int columns, int rows, int scale) {
    if (scale == 1)
        return wholeBoxSums<Sample>(plane, stride, across, down, columns, rows);
    BoxSums boxes{std::vector<uint64_t>(size_t(columns) * size_t(rows), 0),
                  std::vector<uint64_t>(size_t(columns) * size_t(rows), 0)};
    std::vector<uint64_t> line(size_t(columns) + 1);
    std::vector<uint64_t> weight(size_t(columns) + 1);
    for (size_t y = 0; y < down.box.size(); ++y) {
        std::fill(line.begin(), line.end(), 0);
        std::fill(weight.begin(), weight.end(), 0);
        const auto* samples = reinterpret_cast<const Sample*>(plane + y * size_t(stride));
        for (size_t x = 0; x < across.box.size(); ++x) {
            const size_t box = size_t(across.box[x]);
            const uint64_t first = uint64_t(across.share[x]);
            const uint64_t rest = uint64_t(scale) - first;
            line[box] += first * samples[x];
            line[box + 1] += rest * samples[x];
            weight[box] += first;
            weight[box + 1] += rest;
        }
        const size_t top = size_t(down.box[y]);
        const uint64_t first = uint64_t(down.share[y]);
        const uint64_t rest = uint64_t(scale) - first;
        for (size_t x = 0; x < size_t(columns); ++x) {
            boxes.sums[top * size_t(columns) + x] += first * line[x];
            boxes.counts[top * size_t(columns) + x] += first * weight[x];
            if (rest != 0 && top + 1 < size_t(rows)) {
                boxes.sums[(top + 1) * size_t(columns) + x] += rest * line[x];
                boxes.counts[(top + 1) * size_t(columns) + x] += rest * weight[x];
            }
        }
    }
    return boxes;
}

// The factor by which the decoder reduces a stored picture of that size for a thumbnail of
// size (either may be turned by a quarter): an even number that divides both sides, so that
// every sample of the reduced picture stands for a square of the stored one, whichever way the
// file turns or mirrors it, and chroma at half the resolution is reduced by whole samples too;
// the reduced picture keeps kKeptSamples times the thumbnail's samples across and down. 1 for
// none.
int reductionFactor(QSize stored, QSize size) {
    if (size.isEmpty())
        return 1;
    if ((stored.width() > stored.height()) != (size.width() > size.height()))
        size.transpose();
    const int most = std::min(stored.width() / (kKeptSamples * size.width()),
                              stored.height() / (kKeptSamples * size.height()));
    for (int factor = most - most % 2; factor >= 2; factor -= 2)
        if (stored.width() % factor == 0 && stored.height() % factor == 0)
            return factor;
    return 1;
}

// Sets the calling thread's request for the time of one decode.
class Requested {
public:
    explicit Requested(Reduction* reduction) { requested = reduction; }
    ~Requested() { requested = nullptr; }
    Requested(const Requested&) = delete;
    Requested& operator=(const Requested&) = delete;
};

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

// Registration is global to libheif and runs once even when several threads arrive together; the
// thread limit belongs to one context. A null context just registers the decoder.
void prepare(heif_context* context) {
    static std::once_flag registered;
    std::call_once(registered, [] { heif_register_decoder_plugin(&kPlugin); });
    if (context != nullptr)
        heif_context_set_max_decoding_threads(context, machineThreads());
}

QImage scaledFromPlanes(heif_image_handle* handle, int maxPixels) {
    if (handle == nullptr || maxPixels < 1 || heif_image_handle_has_alpha_channel(handle) != 0)
        return {};
    const QSize shown(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (shown.isEmpty())
        return {};
    const QSize size = imagedecode::boundedSize(shown, maxPixels);
    using Image = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
    // Asked for no layout, libheif hands over planar RGB: its own colour conversion (matrix,
    // range, chroma upsampling) and geometric transformations, without the interleaving.
    const auto decode = [&](Reduction* reduction) {
        heif_image* decoded = nullptr;
        const Requested request(reduction);
        if (heif_decode_image(handle, &decoded, heif_colorspace_undefined, heif_chroma_undefined,
                              nullptr)
                .code != heif_error_Ok)
            decoded = nullptr;
        return Image(decoded, &heif_image_release);
    };
    const auto sizeOf = [](const heif_image* image) {
        const heif_channel channel = heif_image_get_colorspace(image) == heif_colorspace_monochrome
                                         ? heif_channel_Y
                                         : heif_channel_R;
        return QSize(heif_image_get_width(image, channel), heif_image_get_height(image, channel));
    };
    // The picture as stored, before the file's rotation. A crop gives its box in the stored
    // picture's samples, which a reduced picture no longer has: a cropped picture is decoded
    // at its full size.
    const QSize stored(heif_image_handle_get_ispe_width(handle),
                       heif_image_handle_get_ispe_height(handle));
    Reduction reduction;
    if (stored == shown || stored == shown.transposed())
        reduction = {stored.width(), stored.height(), reductionFactor(stored, size), false};
    Image decoded = decode(&reduction);
    int scale = reduction.done ? reduction.factor : 1;
    if (decoded && reduction.done && sizeOf(decoded.get()) * scale != shown) {
        // Something cut the reduced picture after all: the whole one is decoded instead.
        decoded = decode(nullptr);
        scale = 1;
    }
    if (!decoded)
        return {};
    const bool grey = heif_image_get_colorspace(decoded.get()) == heif_colorspace_monochrome;
    if (!grey && (heif_image_get_colorspace(decoded.get()) != heif_colorspace_RGB ||
                  heif_image_get_chroma_format(decoded.get()) != heif_chroma_444))
        return {};
    const QSize planeSize = sizeOf(decoded.get());
    if (planeSize * scale != shown)
        return {};
    const std::vector<heif_channel> channels =
        grey ? std::vector<heif_channel>{heif_channel_Y}
             : std::vector<heif_channel>{heif_channel_R, heif_channel_G, heif_channel_B};
    const Spans across = spansOf(shown.width(), size.width(), scale);
    const Spans down = spansOf(shown.height(), size.height(), scale);
    std::vector<BoxSums> planes;
    int bits = 8;
    for (const heif_channel channel : channels) {
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), channel, &stride);
        bits = heif_image_get_bits_per_pixel_range(decoded.get(), channel);
        if (plane == nullptr || bits < 8 || bits > 16 ||
            heif_image_get_width(decoded.get(), channel) != planeSize.width() ||
            heif_image_get_height(decoded.get(), channel) != planeSize.height())
            return {};
        planes.push_back(bits > 8 ? boxSums<uint16_t>(plane, stride, across, down, size.width(),
                                                      size.height(), scale)
                                  : boxSums<uint8_t>(plane, stride, across, down, size.width(),
                                                     size.height(), scale));
    }
    // Deeper samples come down to 8 bits as the average's share of the largest value.
    const uint64_t largest = (uint64_t(1) << bits) - 1;
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const size_t at = size_t(y) * size_t(size.width()) + size_t(x);
            const auto average = [&](const BoxSums& plane) {
                const uint64_t count = std::max<uint64_t>(1, plane.counts[at]) * largest;
                return int(std::min<uint64_t>(255, (plane.sums[at] * 255 + count / 2) / count));
            };
            const int red = average(planes[0]);
            line[x] =
                grey ? qRgb(red, red, red) : qRgb(red, average(planes[1]), average(planes[2]));
        }
    }
    return image;
}

} // namespace qs::heifdecoding
