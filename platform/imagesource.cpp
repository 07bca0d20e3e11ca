/*
 * Answers two questions about an image file: which Exif dates it stores, and whether its first
 * image can be created. The metadata path runs through openMetadata, which lets only listed
 * content types reach exiv2's parser. The decoding path, hasFirstImage, asks one decoder after
 * another until one claims the file, and that decoder's verdict is final. Both paths first require
 * a regular file and turn exceptions into an empty result or false.
 */
#include "platform/imagesource.h"

#include "platform/heifdecoding.h"
#include "platform/jpegcodecs.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace qs::imagesource {

namespace {
// Lives at namespace scope because exiv2 keeps its address after initialize() returns and locks it
// for later XMP work on whatever thread.
std::mutex xmpMutex;

// Has the signature exiv2 expects of an XMP lock callback: data is the pointer registered in
// initialize(), and lock tells taking from releasing.
void lockUnlock(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}
} // namespace

void initialize() {
    static std::once_flag once;
    // Threads that arrive during the first call wait here until it is finished, so none goes on to
    // parse with the XMP lock not yet registered.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockUnlock, &xmpMutex);
        Exiv2::enableBMFF(true);
    });
}

bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::shared_ptr<Exiv2::Image> openMetadata(const QString& path) {
    namespace type = Exiv2::ImageType;
    static const int photoTypes[] = {type::jpeg, type::tiff, type::png, type::webp,
                                     type::jp2,  type::bmff, type::crw, type::cr2,
                                     type::mrw,  type::raf,  type::orf, type::rw2};
    if (!isRegularFile(path))
        return nullptr;
    initialize();
    try {
        // Opening only detects the type; nothing is parsed before readMetadata.
        std::shared_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData())).release());
        // This test must stay ahead of readMetadata(): a type that is not in the list is dropped
        // before its parser runs.
        if (!image || std::find(std::begin(photoTypes), std::end(photoTypes), image->imageType()) ==
                          std::end(photoTypes))
            return nullptr;
        image->readMetadata();
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

ExifDateTexts exifDateTexts(const QString& path) {
    ExifDateTexts texts;
    try {
        const auto image = openMetadata(path);
        if (!image)
            return texts;
        const Exiv2::ExifData& exif = image->exifData();
        // A missing entry gives none, while an entry with empty text gives an empty string, so
        // callers can tell the two apart.
        const auto text = [&exif](const char* key) -> std::optional<QString> {
            const auto entry = exif.findKey(Exiv2::ExifKey(key));
            if (entry == exif.end())
                return std::nullopt;
            return QString::fromStdString(entry->toString());
        };
        texts.original = text("Exif.Photo.DateTimeOriginal");
        texts.digitized = text("Exif.Photo.DateTimeDigitized");
    } catch (const std::exception&) {
        // Returns a fresh value rather than texts, so a failure on the second date also drops the
        // first.
        return {};
    }
    return texts;
}

namespace {
// Qt also has readers for formats without a reliable signature (TGA, WBMP, ICO, ...), which
// would take damaged files for pictures; only these count.
bool isPhotoFormat(const QByteArray& format) {
    static const QList<QByteArray> formats{"jpeg", "jpg", "png", "tiff",
                                           "tif",  "gif", "bmp", "webp"};
    return formats.contains(format.toLower());
}

// None means the file is not Qt's to judge and the next decoder is asked; false means Qt
// recognised it but could not deliver the image. A JPEG with a good header and unreadable pixel
// data can thus be true for Header and false for Full.
std::optional<bool> qtFirstImage(const QString& path, Decode depth) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isPhotoFormat(reader.format()))
        return std::nullopt;
    // QSize counts 0 x 0 as valid, so isEmpty() is what rejects a picture without area.
    if (depth == Decode::Header)
        return reader.size().isValid() && !reader.size().isEmpty();
    return !reader.read().isNull();
}

// None for a file that is no HEIF file by its brands, so that the next decoder is asked.
std::optional<bool> heifFirstImage(const QString& path, Decode depth) {
    if (!heifdecoding::hasHeifBrand(path))
        return std::nullopt;
    const heifdecoding::Context context = heifdecoding::readFile(path);
    // From here on the brand has settled the format, so failures are false rather than none and
    // LibRaw is not tried.
    if (!context)
        return false;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return false;
    // Declared after context, so the handle is released before the context it came from, on every
    // return below.
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> owned(
        handle, &heif_image_handle_release);
    if (heif_image_handle_get_width(handle) <= 0 || heif_image_handle_get_height(handle) <= 0)
        return false;
    if (depth == Decode::Header)
        return true;
    heif_image* image = nullptr;
    // Undefined colourspace and chroma ask for no particular output layout, since the pixels are
    // only tested and then thrown away.
    const heif_error decoded = heif_decode_image(handle, &image, heif_colorspace_undefined,
                                                 heif_chroma_undefined, nullptr);
    if (image != nullptr)
        heif_image_release(image);
    return decoded.code == heif_error_Ok && image != nullptr;
}

bool rawFirstImage(const QByteArray& native, Decode depth) {
    // On the heap because a LibRaw object is very large for a thread's stack.
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(native.constData()) != LIBRAW_SUCCESS)
        return false;
    if (raw->imgdata.sizes.width == 0 || raw->imgdata.sizes.height == 0)
        return false;
    // unpack() loads the raw sensor data without developing it into a picture, which is enough to
    // prove that it is readable.
    return depth == Decode::Header || raw->unpack() == LIBRAW_SUCCESS;
}
} // namespace

bool hasFirstImage(const QString& path, Decode depth) {
    if (!isRegularFile(path))
        return false;
    try {
        // Qt has no reader for these two here.
        if (jpegcodecs::isJpeg2000(path))
            return depth == Decode::Header ? jpegcodecs::jpeg2000Size(path).isValid()
                                           : !jpegcodecs::decodeJpeg2000(path).isNull();
        if (jpegcodecs::isJpegXl(path))
            return depth == Decode::Header ? jpegcodecs::jpegXlSize(path).isValid()
                                           : !jpegcodecs::decodeJpegXl(path).isNull();
        // The condition tests whether there is an answer, not the answer itself: a contained false
        // also returns here.
        if (const auto qt = qtFirstImage(path, depth))
            return *qt;
        if (const auto heif = heifFirstImage(path, depth))
            return *heif;
        return rawFirstImage(QFile::encodeName(path), depth);
    } catch (...) {
        return false;
    }
}

} // namespace qs::imagesource
