/*
 * Reads through statx which file a path leads to, and later reads it again to explain in words why
 * a row's path no longer leads there.
 */
#include "medialist/rowidentity.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qs {

RowIdentity rowidentity(const QString& path) {
    RowIdentity identity;
    const QByteArray native = QFile::encodeName(path);
    const unsigned int mask = STATX_TYPE | STATX_INO | STATX_BTIME;
    struct statx info {};
    if (path.isEmpty() ||
        ::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, mask, &info) != 0)
        return identity;
    identity.link = S_ISLNK(info.stx_mode);
    // The second call follows the link, so device, inode and birth become the target's; a dangling
    // link returns here with link set but known still false.
    if (identity.link && ::statx(AT_FDCWD, native.constData(), 0, mask, &info) != 0)
        return identity;
    identity.known = true;
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    // statx can succeed without a birth time; bornSeconds then stays -1 and sameFile() goes by
    // device and inode alone.
    if (info.stx_mask & STATX_BTIME) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

QString identityproblem(const RowIdentity& loaded, const QString& path) {
    if (!loaded.known)
        return QString();
    const RowIdentity now = rowidentity(path);
    // Asked first because sameFile() ignores the link flag: a file moved away with a link to it
    // left in its place would pass there.
    if (now.link && !loaded.link)
        return QStringLiteral("The file was replaced by a link after it was loaded, so nothing was "
                              "written; the link and the file that it leads to are as they were.");
    // A path with nothing at it gives an unknown identity, which never matches, so a deleted file
    // ends here too.
    if (!now.sameFile(loaded))
        return QStringLiteral("The file at this path is no longer the one that was loaded (it was "
                              "replaced or moved after the load), so nothing was written.");
    return QString();
}

} // namespace qs
