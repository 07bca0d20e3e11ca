/*
 * Turns a picture file into a QImage or a size by trying one decoder after another until one takes
 * the file. Signature checks for JPEG 2000 and JPEG XL come first, then Qt's readers, then
 * libheif; thumbnails try a stored preview before all of these and LibRaw after them. A null image
 * or an empty pointer is the signal between the steps: it means "not mine" or "failed", and
 * control moves on. Decoded pictures pass through the same two last steps where needed, resampling
 * and flattening onto white. The public functions that touch files catch every exception and
 * return an empty result instead.
 */
#include "platform/imagedecode.h"

#include "platform/heifdecoding.h"
#include "platform/imagesource.h"
#include "platform/jpegcodecs.h"
#include "platform/names.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <memory>
#include <mutex>

namespace qs::imagedecode {

namespace {

// Camera RAW files are TIFF-like containers whose first directory is often a small preview
// or an old-style JPEG; Qt's TIFF reader would take that for the photo. Their pictures come
// from the converter programs (full images) or from their stored previews (thumbnails).
bool isCameraRaw(const QString& path) {
    static const QStringList raw{
        QStringLiteral(".CR2"), QStringLiteral(".CR3"), QStringLiteral(".NEF"),
        QStringLiteral(".NRW"), QStringLiteral(".ARW"), QStringLiteral(".SR2"),
        QStringLiteral(".ORF"), QStringLiteral(".PEF"), QStringLiteral(".RAF"),
        QStringLiteral(".RW2"), QStringLiteral(".SRW"), QStringLiteral(".MRW"),
        QStringLiteral(".MEF"), QStringLiteral(".DNG"), QStringLiteral(".GPR"),
        QStringLiteral(".X3F")};
    // Goes by the ending of the name alone; the file is not opened.
    return endsWithAny(path, raw);
}

// Qt also has readers for formats without a reliable signature (TGA, WBMP, ICO, ...), which
// would take damaged files for pictures; only these count. PPM is what half_mt writes.
bool isPictureFormat(const QByteArray& format) {
    static const QList<QByteArray> formats{"jpeg", "jpg",  "png", "tiff", "tif", "gif",
                                           "bmp",  "webp", "ppm", "pgm",  "pbm"};
    return formats.contains(format.toLower());
}

// Pictures are shown opaque: transparent parts go onto white.
QImage opaque(QImage image) {
    // A null image passes through unchanged, so callers can wrap a decoder's result without
    // testing it first.
    if (image.isNull())
        return image;
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // The painter must let go of flat before flat is returned.
        painter.end();
        return flat;
    }
    // RGB32 and RGB888 stay as they are, which saves a copy; other opaque formats, such as palette
    // or greyscale images, become RGB32, so callers meet just these two.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_RGB888)
        return image.convertToFormat(QImage::Format_RGB32);
    return image;
}

// An invalid size means "keep the stored size". The aspect ratio is ignored because the caller has
// already worked out both sides; keeping it here could miss the requested size by a pixel.
QImage resampled(const QImage& image, QSize size) {
    if (image.isNull() || !size.isValid() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Qt refuses to decode pictures above 256 MB by default, which a 100-megapixel photo of a
// medium-format camera already is; a gigabyte still keeps a damaged header's size in check.
constexpr int kAllocationLimitMegabytes = 1024;

// A reader that is ready to use but has decoded nothing yet, so the caller can still ask for the
// size and set a scaled size. Null tells the caller to try another decoder.
std::unique_ptr<QImageReader> qtReader(const QString& path) {
    if (isCameraRaw(path))
        return nullptr;
    // The limit belongs to the whole process, not to one reader, so it is raised once even when
    // several threads decode at the same time.
    static std::once_flag limit;
    std::call_once(limit, [] {
        if (QImageReader::allocationLimit() < kAllocationLimitMegabytes)
            QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
    });
    auto reader = std::make_unique<QImageReader>(path);
    // The content decides, so a PNG named .jpg is still read.
    reader->setDecideFormatFromContent(true);
    // Without this a rotated photo would come out turned, and the scaled size, worked out from the
    // stored width and height, would no longer fit it.
    reader->setAutoTransform(false);
    reader->setQuality(75);
    if (!reader->canRead() || !isPictureFormat(reader->format()))
        return nullptr;
    return reader;
}

using HeifHandle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;

// The caller owns the result, which is empty on failure. Callers declare the context before the
// handle, so the handle is released first.
HeifHandle heifPrimary(heif_context* context) {
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
        return HeifHandle(nullptr, &heif_image_handle_release);
    return HeifHandle(handle, &heif_image_handle_release);
}

// An alpha plane is decoded with the picture, so that transparent parts go onto white as
// in every other format, instead of showing whatever colour is stored under them.
QImage heifDecode(heif_image_handle* handle) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
                .code != heif_error_Ok ||
        decoded == nullptr)
        return {};
    // Takes ownership before the checks below, so each early return frees the decoded image.
    std::unique_ptr<heif_image, decltype(&heif_image_release)> owned(decoded, &heif_image_release);
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return {};
    QImage::Format format = QImage::Format_RGB888;
    if (alpha)
        format = heif_image_handle_is_premultiplied_alpha(handle)
                     ? QImage::Format_RGBA8888_Premultiplied
                     : QImage::Format_RGBA8888;
    // The inner QImage only borrows libheif's plane, which is released on return, so the deep copy
    // is required. The stride is passed along because rows may be padded beyond width times the
    // bytes per pixel.
    return QImage(pixels, width, height, stride, format).copy();
}

QImage heifFirstImage(const QString& path) {
    const heifdecoding::Context context = heifdecoding::readFile(path);
    if (!context)
        return {};
    const HeifHandle handle = heifPrimary(context.get());
    return handle ? heifDecode(handle.get()) : QImage();
}

QImage heifThumbnail(const QString& path, int maxPixels) {
    const heifdecoding::Context context = heifdecoding::readFile(path);
    if (!context)
        return {};
    const HeifHandle primary = heifPrimary(context.get());
    if (!primary)
        return {};
    // Room for one ID is enough: the first thumbnail is taken whatever its size, and thumbnail()
    // reduces it if it is too large.
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), &id, 1) == 1) {
        heif_image_handle* thumb = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), id, &thumb).code == heif_error_Ok) {
            const HeifHandle owned(thumb, &heif_image_handle_release);
            const QImage image = heifDecode(thumb);
            if (!image.isNull())
                return image;
        }
    }
    // A picture without a thumbnail image is reduced from its planes, not converted whole.
    const QImage reduced = heifdecoding::scaledFromPlanes(primary.get(), maxPixels);
    // Null here includes pictures with alpha, which need the full decode to be blended onto white.
    // The result may then be far larger than maxPixels; the caller scales it down.
    return reduced.isNull() ? heifDecode(primary.get()) : reduced;
}

// The smallest preview that exiv2 finds in the file and that is at least maxPixels on its
// longer side, else the largest one.
QImage storedPreview(const QString& path, int maxPixels) {
    // Exceptions are caught here and not left to thumbnail(), whose own handler would give up on
    // the file instead of trying the next decoder.
    try {
        const auto image = imagesource::openMetadata(path);
        if (!image)
            return {};
        Exiv2::PreviewManager manager(*image);
        const Exiv2::PreviewPropertiesList previews = manager.getPreviewProperties();
        if (previews.empty())
            return {};
        // The list runs from small to large, so the last entry is the fallback. With previews 160,
        // 1616 and 6000 pixels wide and maxPixels 256, the loop stops at 1616; with maxPixels 8000
        // none is enough and 6000 stays chosen.
        auto chosen = previews.back();
        for (const auto& properties : previews) {
            if (int(std::max(properties.width_, properties.height_)) >= maxPixels) {
                chosen = properties;
                break;
            }
        }
        const Exiv2::PreviewImage preview = manager.getPreviewImage(chosen);
        QImage decoded;
        // Data that Qt cannot read leaves decoded null, and thumbnail() goes on to the other
        // decoders.
        decoded.loadFromData(preview.pData(), int(preview.size()));
        return decoded;
    } catch (const std::exception&) {
        return {};
    }
}

// Takes over the block from LibRaw and frees it, whether or not it could be used; the caller must
// not touch it afterwards. Anything but a JPEG or 8-bit three-colour pixels gives a null image.
QImage librawImage(libraw_processed_image_t* processed) {
    QImage image;
    if (processed == nullptr)
        return image;
    if (processed->type == LIBRAW_IMAGE_JPEG) {
        image.loadFromData(processed->data, int(processed->data_size));
    } else if (processed->colors == 3 && processed->bits == 8) {
        // The row length is given because QImage otherwise expects rows aligned to four bytes: 101
        // pixels take 303 bytes here, not 304. The copy must be made before the block is freed
        // below.
        image = QImage(processed->data, processed->width, processed->height, processed->width * 3,
                       QImage::Format_RGB888)
                    .copy();
    }
    LibRaw::dcraw_clear_mem(processed);
    return image;
}

// A camera RAW file without a preview that exiv2 knows: LibRaw's stored thumbnail, else the
// RAW data developed at half size.
QImage rawThumbnail(const QString& path) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS)
        return {};
    int error = 0;
    if (raw->unpack_thumb() == LIBRAW_SUCCESS) {
        const QImage image = librawImage(raw->dcraw_make_mem_thumb(&error));
        if (!image.isNull())
            return image;
    }
    // Must be set before dcraw_process, which reads it. Each 2x2 block of the sensor becomes one
    // pixel, so 6000x4000 gives about 3000x2000 without full interpolation.
    raw->imgdata.params.half_size = 1;
    raw->imgdata.params.use_camera_wb = 1;
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return {};
    return librawImage(raw->dcraw_make_mem_image(&error));
}

} // namespace

QSize boundedSize(QSize size, int maxPixels) {
    if (size.width() <= maxPixels && size.height() <= maxPixels)
        return size;
    // 6000x4000 with maxPixels 256 gives 256x170. A strip of 20000x50 would come to 256x0, an
    // empty size, so each side is kept at one pixel or more. An invalid size has already been
    // returned unchanged above.
    QSize bounded = size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio);
    return bounded.expandedTo(QSize(1, 1));
}

QSize storedSize(const QString& path) {
    try {
        if (!imagesource::isRegularFile(path))
            return {};
        if (jpegcodecs::isJpeg2000(path))
            return jpegcodecs::jpeg2000Size(path);
        if (jpegcodecs::isJpegXl(path))
            return jpegcodecs::jpegXlSize(path);
        // Once Qt takes the file its answer is final, even an invalid size; libheif is not asked.
        if (const auto reader = qtReader(path))
            return reader->size();
        const heifdecoding::Context context = heifdecoding::readFile(path);
        if (!context)
            return {};
        const HeifHandle handle = heifPrimary(context.get());
        if (!handle)
            return {};
        return QSize(heif_image_handle_get_width(handle.get()),
                     heif_image_handle_get_height(handle.get()));
    } catch (...) {
        return {};
    }
}

QImage firstImage(const QString& path, QSize scaledTo) {
    try {
        if (!imagesource::isRegularFile(path))
            return {};
        if (jpegcodecs::isJpeg2000(path))
            return opaque(jpegcodecs::decodeJpeg2000(path, scaledTo));
        if (jpegcodecs::isJpegXl(path))
            return opaque(jpegcodecs::decodeJpegXl(path, scaledTo));
        if (const auto reader = qtReader(path)) {
            // Has to be set before read(). The default QSize() is invalid and leaves the stored
            // size.
            if (scaledTo.isValid() && !scaledTo.isEmpty())
                reader->setScaledSize(scaledTo);
            return opaque(reader->read());
        }
        // The HEIF picture is decoded whole and resampled afterwards; a null image passes through
        // both calls.
        return opaque(resampled(heifFirstImage(path), scaledTo));
    } catch (...) {
        return {};
    }
}

QImage thumbnail(const QString& path, int maxPixels) {
    try {
        if (!imagesource::isRegularFile(path))
            return {};
        // Each step below runs only while image is still null, so the order is the order of
        // preference. Camera RAW gets its preview here, since qtReader refuses those files.
        QImage image = storedPreview(path, maxPixels);
        if (image.isNull() && jpegcodecs::isJpeg2000(path))
            image = jpegcodecs::decodeJpeg2000(
                path, boundedSize(jpegcodecs::jpeg2000Size(path), maxPixels));
        if (image.isNull() && jpegcodecs::isJpegXl(path))
            image = jpegcodecs::decodeJpegXl(path,
                                             boundedSize(jpegcodecs::jpegXlSize(path), maxPixels));
        if (image.isNull()) {
            if (const auto reader = qtReader(path)) {
                const QSize size = reader->size();
                // When the header gives no usable size, the picture is read whole and reduced at
                // the end.
                if (size.isValid() && !size.isEmpty())
                    reader->setScaledSize(boundedSize(size, maxPixels));
                image = reader->read();
            }
        }
        if (image.isNull())
            image = heifThumbnail(path, maxPixels);
        if (image.isNull() && isCameraRaw(path))
            image = rawThumbnail(path);
        if (image.isNull())
            return image;
        // Bounded again from the size that was really decoded: a 1616x1080 preview becomes 256x171
        // for maxPixels 256, while a picture already within the limit is not resampled.
        return opaque(resampled(image, boundedSize(image.size(), maxPixels)));
    } catch (...) {
        return {};
    }
}

} // namespace qs::imagedecode
