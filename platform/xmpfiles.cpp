#include "platform/xmpfiles.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <exempi/xmp.h>
#include <mutex>
#include <sys/stat.h>

namespace qs::xmpfiles {

namespace {
void initialize() {
    // The toolkit's start is not safe to run twice or from two threads at once.
    static std::once_flag once;
    // When the start fails and throws, the flag stays unset, so the next call tries again.
    std::call_once(once, [] {
        if (!xmp_init())
            throw PlatformError(QStringLiteral("The XMP toolkit could not be started."));
    });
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

struct File::Handle {
    XmpFilePtr file = nullptr;
    QString path;
};

File::File(const QString& path) : handle_(std::make_unique<Handle>()) {
    initialize();
    handle_->path = path;
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // The toolkit's open would wait for ever on a named pipe.
    struct stat info {};
    // stat follows links, so a link to a regular file is accepted; a missing file fails here too.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw PlatformError(QStringLiteral("\"%1\" is not a file.").arg(path));
    handle_->file = xmp_files_new();
    if (handle_->file == nullptr)
        fail(QStringLiteral("open"), path);
    // No format is named: the toolkit finds the file's format itself.
    if (!xmp_files_open(handle_->file, native.constData(), XMP_OPEN_READ)) {
        // The error code is read before the handle is freed, since another toolkit call can
        // replace it. The handle is freed by hand because a constructor that throws does not get
        // its destructor run.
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
    // A false result has two meanings: with error code zero the file has no packet, with another
    // code the read failed.
    if (xmp_get_error() != 0)
        fail(QStringLiteral("read the XMP packet of"), handle_->path);
    return false;
}

} // namespace qs::xmpfiles
