#include "platform/xmpfiles.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>
#include <mutex>
#include <sys/stat.h>

namespace qs::xmpfiles {

namespace {
void initialize() {
    // The toolkit's start is not safe to run twice or from two threads at once.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!xmp_init())
            throw PlatformError(QStringLiteral("The XMP toolkit could not be started."));
    });
}

const char* uriOf(Schema schema) {
    switch (schema) {
    case Schema::Exif:
        return NS_EXIF;
    case Schema::Tiff:
        return NS_TIFF;
    case Schema::Photoshop:
        return NS_PHOTOSHOP;
    }
    return NS_EXIF;
}

// The toolkit's error of the last call on this thread (exempi keeps it per thread); zero
// when that call raised nothing.
[[noreturn]] void fail(const QString& what, const QString& path) {
    throw PlatformError(QStringLiteral("The XMP toolkit could not %1 \"%2\" (error %3).")
                            .arg(what, path)
                            .arg(xmp_get_error()));
}
} // namespace

std::unique_lock<std::mutex> exclusive() {
    static std::mutex toolkit;
    return std::unique_lock<std::mutex>(toolkit);
}

struct Packet::Handle {
    XmpPtr xmp = nullptr;
};

Packet::Packet() : handle_(std::make_unique<Handle>()) {
    initialize();
    handle_->xmp = xmp_new_empty();
    if (handle_->xmp == nullptr)
        throw PlatformError(QStringLiteral("The XMP toolkit could not make a packet."));
}

Packet::~Packet() {
    if (handle_->xmp != nullptr)
        xmp_free(handle_->xmp);
}

void Packet::setDate(Schema schema, const char* name, const DateTime& value) {
    XmpDateTime date{};
    date.year = value.year;
    date.month = value.month;
    date.day = value.day;
    date.hour = value.hour;
    date.minute = value.minute;
    date.second = value.second;
    if (!xmp_set_property_date(handle_->xmp, uriOf(schema), name, &date, 0))
        fail(QStringLiteral("set the property"), QString::fromLatin1(name));
}

struct File::Handle {
    XmpFilePtr file = nullptr;
    QString path;
    QByteArray native;
    mode_t mode = 0;
    bool haveMode = false;
};

File::File(const QString& path) : handle_(std::make_unique<Handle>()) {
    initialize();
    handle_->path = path;
    // The toolkit's safe update takes a relative path with a folder part apart wrongly and
    // can crash on it; an absolute path is always taken apart right.
    handle_->native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat info {};
    if (::stat(handle_->native.constData(), &info) == 0) {
        handle_->mode = info.st_mode & 07777;
        handle_->haveMode = true;
    }
    handle_->file = xmp_files_new();
    if (handle_->file == nullptr)
        fail(QStringLiteral("open"), path);
    // No format is named: the toolkit finds the file's format itself.
    if (!xmp_files_open(handle_->file, handle_->native.constData(), XMP_OPEN_FORUPDATE)) {
        const int error = xmp_get_error();
        xmp_files_free(handle_->file);
        handle_->file = nullptr;
        throw PlatformError(QStringLiteral("The XMP toolkit could not open \"%1\" (error %2).")
                                .arg(path)
                                .arg(error));
    }
}

File::~File() {
    if (handle_->file != nullptr)
        xmp_files_free(handle_->file);
}

bool File::getXmp(Packet& packet) {
    if (xmp_files_get_xmp(handle_->file, packet.handle_->xmp))
        return true;
    if (xmp_get_error() != 0)
        fail(QStringLiteral("read the XMP packet of"), handle_->path);
    return false;
}

bool File::canPutXmp(const Packet& packet) {
    if (xmp_files_can_put_xmp(handle_->file, packet.handle_->xmp))
        return true;
    if (xmp_get_error() != 0)
        fail(QStringLiteral("check the XMP packet for"), handle_->path);
    return false;
}

void File::putXmp(const Packet& packet) {
    if (!xmp_files_put_xmp(handle_->file, packet.handle_->xmp))
        fail(QStringLiteral("put the XMP packet into"), handle_->path);
}

void File::closeSafely() {
    if (!xmp_files_close(handle_->file, XMP_CLOSE_SAFEUPDATE))
        fail(QStringLiteral("write"), handle_->path);
    // The new file was created with the default permissions; give it the old file's.
    struct stat info {};
    if (handle_->haveMode && ::stat(handle_->native.constData(), &info) == 0 &&
        (info.st_mode & 07777) != handle_->mode)
        ::chmod(handle_->native.constData(), handle_->mode);
}

} // namespace qs::xmpfiles
