#include "platform/imagedestination.h"

#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qs::imagedestination {

namespace {
const char* toolTag(Property property) {
    switch (property) {
    case Property::TiffDateTime:
        return "IFD0:ModifyDate";
    case Property::IptcDateCreated:
        return "XMP-photoshop:DateCreated";
    case Property::IptcDigitalCreationDate:
        return "XMP-xmp:CreateDate";
    case Property::ExifDateTimeDigitized:
        return "ExifIFD:CreateDate";
    case Property::ExifDateTimeOriginal:
        return "ExifIFD:DateTimeOriginal";
    case Property::XmpExifDateTimeOriginal:
        return "XMP-exif:DateTimeOriginal";
    case Property::XmpExifDateTimeDigitized:
        return "XMP-exif:DateTimeDigitized";
    case Property::XmpTiffDateTime:
        return "XMP-tiff:DateTime";
    case Property::XmpPhotoshopDateCreated:
        return "XMP-photoshop:DateCreated";
    case Property::XmpCreateDate:
        return "XMP-xmp:CreateDate";
    case Property::XmpModifyDate:
        return "XMP-xmp:ModifyDate";
    case Property::IimDateCreated:
        return "IPTC:DateCreated";
    case Property::IimTimeCreated:
        return "IPTC:TimeCreated";
    case Property::XmpToolkit:
        return "XMP-x:XMPToolkit";
    case Property::IptcDigest:
        return "Photoshop:IPTCDigest";
    }
    return "";
}

const QString kFolderPrefix = QStringLiteral(".qs-");

[[noreturn]] void failWith(const QString& what, int error) {
    throw PlatformError(what + QStringLiteral(": ") + systemMessage(error));
}

// Removes the temporary folders of ours in folder that no write holds any more: each write
// holds a lock on its folder while it lives, which the system drops when the process dies.
void removeLeftovers(const QString& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                            &::closedir);
    if (!dir)
        return;
    QStringList found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (isTemporaryFolderName(name))
            found.append(folder + u'/' + name);
    }
    for (const QString& leftover : found) {
        const int fd = ::open(QFile::encodeName(leftover).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const QDir inside(leftover);
            for (const QString& name :
                 inside.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                ::unlink(QFile::encodeName(inside.filePath(name)).constData());
            ::rmdir(QFile::encodeName(leftover).constData());
        }
        ::close(fd);
    }
}
} // namespace

QString tagName(Property property) {
    return QString::fromLatin1(toolTag(property));
}

QString assignedValue(const Change& change) {
    if (change.property == Property::IimDateCreated)
        return change.value.left(10);
    if (change.property == Property::IimTimeCreated)
        return change.value.mid(11);
    return change.value;
}

QString toolAssignment(const Change& change) {
    return u'-' + tagName(change.property) + u'=' + assignedValue(change);
}

bool isDate(Property property) {
    return property != Property::XmpToolkit && property != Property::IptcDigest;
}

QString ToolReport::messages() const {
    QStringList found;
    for (const QString& line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("Error")) ||
            trimmed.startsWith(QStringLiteral("Warning")))
            found.append(trimmed);
    }
    return found.join(u' ');
}

int ToolReport::count(const char* what) const {
    const QRegularExpression line(QStringLiteral("(\\d+) image files %1")
                                      .arg(QRegularExpression::escape(QString::fromLatin1(what))));
    const auto match = line.match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

ToolReport runTool(const QStringList& arguments) {
    ToolReport report;
    const QString tool = places::exiftoolPath();
    const keptexiftool::Reply reply = keptexiftool::execute(tool, arguments);
    if (reply.answered) {
        report.ran = true;
        report.output = reply.output + reply.errors;
        return report;
    }
    const auto run = childprocess::runWriterReporting(tool, arguments);
    report.ran = run.started;
    report.output = run.output;
    return report;
}

QMap<QString, QString> tagValues(const QString& path, const QStringList& tags, Scan scan) {
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-n")};
    if (scan == Scan::Fast)
        arguments << QStringLiteral("-fast2");
    for (const QString& tag : tags)
        arguments << u'-' + tag;
    arguments << places::pathArgument(path);
    const ToolReport report = runTool(arguments);
    const QByteArray& output = report.output;
    const QJsonDocument document = QJsonDocument::fromJson(output.mid(output.indexOf('[')));
    QMap<QString, QString> values;
    const QJsonObject found = document.array().at(0).toObject();
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.key() != QStringLiteral("SourceFile"))
            values.insert(it.key(), it.value().toVariant().toString());
    return values;
}

QString writeTarget(const QString& path) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return path;
    return QFile::decodeName(resolved);
}

bool isTemporaryFolderName(const QString& name) {
    static const QRegularExpression ours(QStringLiteral("^\\.qs-[A-Za-z0-9]+\\.[A-Za-z0-9]{6}$"));
    return ours.match(name).hasMatch();
}

TemporaryCopy::TemporaryCopy(const QString& mediaPath, const QString& prefix) : media_(mediaPath) {
    const QFileInfo media(mediaPath);
    removeLeftovers(media.path());
    // Between making the folder and locking it, another write in the same folder (another
    // worker or another process) may take it for a leftover and remove it. The lock is
    // therefore taken on the folder as opened, and the folder is kept only when its name
    // still leads to that same folder; otherwise a new one is made.
    for (int attempt = 0;; ++attempt) {
        QByteArray pattern = QFile::encodeName(media.path() + u'/' + kFolderPrefix + prefix +
                                               QStringLiteral(".XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr)
            failWith(QStringLiteral("No temporary copy can be made beside \"%1\"").arg(mediaPath),
                     errno);
        const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
                ::lstat(pattern.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                folder_ = QFile::decodeName(pattern);
                path_ = folder_ + u'/' + prefix + u'.' + media.suffix();
                lock_ = fd;
                return;
            }
        }
        const int error = fd >= 0 ? EAGAIN : errno;
        if (fd >= 0)
            ::close(fd);
        if (attempt == 9)
            failWith(QStringLiteral("No temporary copy can be made beside \"%1\"").arg(mediaPath),
                     error);
    }
}

TemporaryCopy::~TemporaryCopy() {
    ::unlink(QFile::encodeName(path_).constData());
    ::rmdir(QFile::encodeName(folder_).constData());
    if (lock_ >= 0)
        ::close(lock_);
}

bool TemporaryCopy::write(const QList<Change>& changes) {
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("-o"), places::pathArgument(path_)};
    bool toolkitGiven = false;
    for (const Change& change : changes) {
        arguments << toolAssignment(change);
        toolkitGiven |= change.property == Property::XmpToolkit;
    }
    // The tag is cleared and then copied from the file, so it stays as the file had it.
    if (!toolkitGiven)
        arguments << QStringLiteral("-XMP-x:XMPToolkit=") << QStringLiteral("-tagsFromFile")
                  << QStringLiteral("@") << QStringLiteral("-XMP-x:XMPToolkit<XMP-x:XMPToolkit");
    arguments << places::pathArgument(media_);
    report_ = runTool(arguments);
    if (!report_.ran)
        throw PlatformError(QStringLiteral("exiftool could not be started."));
    const QFileInfo copy(path_);
    if (report_.count("created") == 1 && copy.isFile() && copy.size() > 0)
        return true;
    ::unlink(QFile::encodeName(path_).constData());
    // exiftool does not name the system's reason when the disk is full: the result does.
    if (diskFull())
        report_.output += "Error: " + systemMessage(ENOSPC).toUtf8() + '\n';
    return false;
}

bool TemporaryCopy::diskFull() const {
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(folder_).constData(), &disk) == 0 &&
           qint64(disk.f_bavail) * qint64(disk.f_frsize) < QFileInfo(media_).size();
}

void TemporaryCopy::replaceMediaFile() {
    const QByteArray copy = QFile::encodeName(path_);
    const QByteArray media = QFile::encodeName(media_);
    struct stat info {};
    if (::stat(media.constData(), &info) != 0)
        failWith(QStringLiteral("\"%1\" cannot be replaced").arg(media_), errno);
    const int fd = ::open(copy.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failWith(QStringLiteral("The copy of \"%1\" cannot be opened").arg(media_), errno);
    struct stat own {};
    int failure = 0;
    QString step;
    if (::fstat(fd, &own) != 0) {
        failure = errno;
        step = QStringLiteral("cannot be read");
    } else if ((own.st_uid != info.st_uid || own.st_gid != info.st_gid) &&
               ::fchown(fd, info.st_uid, info.st_gid) != 0) {
        failure = errno;
        step = QStringLiteral("cannot be given the owner and group of the file");
    } else if (::fchmod(fd, info.st_mode & 07777) != 0) {
        failure = errno;
        step = QStringLiteral("cannot be given the permissions of the file");
    } else if (::fsync(fd) != 0) {
        failure = errno;
        step = QStringLiteral("cannot be written to the disk");
    }
    ::close(fd);
    if (failure != 0)
        failWith(QStringLiteral("The copy of \"%1\" %2").arg(media_, step), failure);
    if (::rename(copy.constData(), media.constData()) != 0)
        failWith(QStringLiteral("The copy of \"%1\" could not take its place").arg(media_), errno);
}

} // namespace qs::imagedestination
