/*
 * Reads file times with statx and sets the modification time with utimensat, both in whole
 * seconds. The two readers share statxOf, which gives nothing when the call fails, and
 * setCreationTime reports that it is not supported.
 */
#include "platform/filetimes.h"

#include "platform/errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qs::filetimes {

namespace {
std::optional<struct statx> statxOf(const QString& path, unsigned int mask) {
    struct statx buffer {};
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || ::statx(AT_FDCWD, native.constData(), 0, mask, &buffer) != 0)
        return std::nullopt;
    return buffer;
}
} // namespace

std::optional<std::time_t> creationTime(const QString& path) {
    const auto info = statxOf(path, STATX_BTIME);
    // statx can succeed without supplying the requested field: the returned mask tells whether the
    // birth time was filled in.
    if (!info || (info->stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return static_cast<std::time_t>(info->stx_btime.tv_sec);
}

std::optional<std::time_t> modificationTime(const QString& path) {
    const auto info = statxOf(path, STATX_MTIME);
    if (!info || (info->stx_mask & STATX_MTIME) == 0)
        return std::nullopt;
    return static_cast<std::time_t>(info->stx_mtime.tv_sec);
}

void setModificationTime(const QString& path, std::time_t when) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT makes the kernel leave the access time alone and ignore the seconds beside it.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    const QByteArray native = QFile::encodeName(path);
    if (::utimensat(AT_FDCWD, native.constData(), times, 0) != 0) {
        // Saved first, because building the message can change errno.
        const int error = errno;
        throw PlatformError(QStringLiteral("The modification date of \"%1\" could not be set: %2")
                                .arg(path, systemMessage(error)));
    }
}

SetResult setCreationTime(const QString& path, std::time_t when) {
    (void)path;
    (void)when;
    return SetResult::NotSupported;
}

bool canSetCreationTime() {
    return false;
}

} // namespace qs::filetimes
