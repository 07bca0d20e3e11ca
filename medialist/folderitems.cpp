/*
 * Tests whether file names survive the trip between native bytes and QString text, and classifies
 * items on disk. Decoding and encoding a name again is the basic test, which namesonefile()
 * applies to the listed entries that read like a doubtful path part. The type checks use stat(),
 * so a link is judged by its target. No result is kept, so an answer holds only for the moment of
 * the call.
 */
#include "medialist/folderitems.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace qs {

bool isfaithfulname(const QByteArray& native) {
    // The byte FF decodes to U+FFFD, which encodes as EF BF BD, so the comparison fails.
    return QFile::encodeName(QFile::decodeName(native)) == native;
}

bool namesonefile(const QString& path) {
    constexpr QChar kReplacement(0xFFFD);
    if (!path.contains(kReplacement))
        return true;
    const QStringList parts = path.split(u'/');
    QString folder = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.contains(kReplacement)) {
            int reading = 0;
            bool faithful = false;
            // "/x" splits into "" and "x", so an empty folder text means the root. A folder that
            // cannot be opened yields no readings and its part passes.
            std::unique_ptr<DIR, int (*)(DIR*)> dir(
                ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder)),
                &::closedir);
            while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
                const QByteArray name(entry->d_name);
                if (QFile::decodeName(name) != part)
                    continue;
                ++reading;
                faithful = isfaithfulname(name);
            }
            // One faithful match is a name that really contains U+FFFD. The flag describes the
            // last match, which is enough because it counts only when there is exactly one.
            if (reading > 1 || (reading == 1 && !faithful))
                return false;
        }
        folder += u'/' + part;
    }
    return true;
}

std::vector<QByteArray> nativenames(const QString& folder) {
    std::vector<QByteArray> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                            &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        // Compared to the terminating null, so names such as ".a" and "..." are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.emplace_back(name);
    }
    return names;
}

QByteArray resolvednative(const QByteArray& native) {
    // With a null buffer realpath() allocates the result by malloc, hence the release through
    // free.
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(native.constData(), nullptr),
                                                    &std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

QByteArray nativelocalpath(const QUrl& url) {
    // The encoded form is plain ASCII, so toLatin1() loses nothing, and "%FF" becomes the byte FF
    // without passing through text.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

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

bool isapplication(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("app"), Qt::CaseInsensitive) == 0 &&
           isfolder(path);
}

bool isbundle(const QString& path) {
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
    // suffix() returns the part after the last dot, without the dot, as the entries are written.
    if (packages.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        return true;
    return QFileInfo(path + QStringLiteral("/Contents/Info.plist")).isFile();
}

} // namespace qs
