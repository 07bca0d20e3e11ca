/*
 * Classifies a path by its file-system kind and, for folders, by its extension or inner layout.
 * The checks ask the file system afresh on each call and keep no results. A failed stat() gives
 * false, so a missing item is neither file, application nor bundle.
 */
#include "medialist/folderitems.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace qs {

namespace {
bool isfolder(const QString& path) {
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

bool existsasfile(const QString& path) {
    struct stat info;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// The extension is compared first, which spares the stat() for other names. The path must not end
// in a slash, as the suffix would then be empty.
bool isapplication(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0 &&
           isfolder(path);
}

bool isbundle(const QString& path) {
    // Written without dots, as suffix() returns them. With "app" listed, every application is a
    // bundle too.
    static const QStringList packages{
        QStringLiteral("app"),           QStringLiteral("appex"),
        QStringLiteral("bundle"),        QStringLiteral("framework"),
        QStringLiteral("plugin"),        QStringLiteral("kext"),
        QStringLiteral("photoslibrary"), QStringLiteral("photolibrary"),
        QStringLiteral("aplibrary"),     QStringLiteral("migratedphotolibrary"),
        QStringLiteral("imovielibrary"), QStringLiteral("fcpbundle"),
        QStringLiteral("musiclibrary"),  QStringLiteral("tvlibrary")};
    if (!isfolder(path))
        return false;
    if (packages.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return true;
    return QFileInfo(path + QStringLiteral("/Contents/Info.plist")).isFile();
}

} // namespace qs
