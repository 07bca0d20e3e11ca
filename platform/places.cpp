/*
 * Derives the bundle's paths from one application folder, looked up anew on each call, so a
 * changed override applies to later calls. An override set in the process wins over the
 * environment variable, which wins over the executable's location. Only the override is shared
 * state, and a mutex guards it.
 */
#include "platform/places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace qs::places {

namespace {
QMutex overrideMutex;
QString overrideFolder;

QString runningExecutableFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // applicationDirPath() needs an application object, so without one the link is resolved and
    // its last part cut: /x/Contents/MacOS/app gives /x/Contents/MacOS.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}
} // namespace

QString applicationFolder() {
    {
        QMutexLocker lock(&overrideMutex);
        if (!overrideFolder.isEmpty())
            return overrideFolder;
    }
    const QString fromEnvironment = qEnvironmentVariable("QUILLSTAMP_APP_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // Two levels up from /x/Contents/MacOS is /x; cleanPath folds the ".." parts away.
    return QDir::cleanPath(runningExecutableFolder() + QStringLiteral("/../.."));
}

void setApplicationFolder(const QString& folder) {
    QMutexLocker lock(&overrideMutex);
    overrideFolder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString executableFolder() {
    return applicationFolder() + QStringLiteral("/Contents/MacOS");
}

QString resourcesFolder() {
    return applicationFolder() + QStringLiteral("/Contents/Resources");
}

QString exiftoolPath() {
    return resourcesFolder() + QStringLiteral("/exiftool/exiftool");
}

QString datetackPath() {
    return resourcesFolder() + QStringLiteral("/datetack");
}

QString supportFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + u'/' + QString::fromLatin1(kSupportFolderName);
    QDir().mkpath(folder);
    return folder;
}

QString picturesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString pathArgument(const QString& path) {
    // "-a.jpg" becomes "./-a.jpg"; an absolute path starts with a slash and stays unchanged.
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}

} // namespace qs::places
