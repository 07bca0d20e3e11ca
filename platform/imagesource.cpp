#include "platform/imagesource.h"

#include <QFile>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace qs::imagesource {

namespace {
std::mutex xmpMutex;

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
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockUnlock, &xmpMutex);
        Exiv2::enableBMFF(true);
    });
}

std::optional<QString> exifDateTimeDigitized(const QString& path) {
    initialize();
    try {
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (image.get() == nullptr)
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto entry = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"));
        if (entry == exif.end())
            return std::nullopt;
        return QString::fromStdString(entry->toString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qs::imagesource
