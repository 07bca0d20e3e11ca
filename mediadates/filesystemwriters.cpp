#include "mediadates/filesystemwriters.h"

#include "mediadates/datetexts.h"
#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "platform/imagedestination.h"
#include "platform/pause.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {
const QString kNoCreationDate = QStringLiteral("The creation date cannot be set on this system.");

// The point in time that a tool date text MM/DD/YYYY HH:MM:SS names, with or without a quote
// at each end, as datetack reads it; none for other text.
std::optional<std::time_t> toolTextTime(QString text) {
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2);
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d{4}) (\\d\\d):(\\d\\d):(\\d\\d)$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto value = DateValue::make(match.captured(3).toInt(), match.captured(1).toInt(),
                                       match.captured(2).toInt(), match.captured(4).toInt(),
                                       match.captured(5).toInt(), match.captured(6).toInt());
    if (!value)
        return std::nullopt;
    return value->toTime();
}

// A date that the file system did not store as asked (ext4 keeps years before 1902 as
// 1901-12-13 and years after 2446 as 2446, without an error): what it kept instead.
std::optional<QString> notKept(const QString& path, std::time_t wanted) {
    const auto kept = filetimes::modificationTime(path);
    if (kept && *kept == wanted)
        return std::nullopt;
    const QString keptText =
        kept ? DateValue::fromTime(*kept).sqlText() : QStringLiteral("no readable date");
    return QStringLiteral("The file system did not keep the modification date %1; it holds %2.")
        .arg(DateValue::fromTime(wanted).sqlText(), keptText);
}

// The first bytes of text, at most bytes of them, cut where a UTF-8 character begins.
QByteArray utf8Prefix(const QByteArray& text, qsizetype bytes) {
    if (bytes >= text.size())
        return text;
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

// The name of the backup with that number: the file's own name first, then "stem (2).ext",
// "stem (3).ext", ... A name may hold NAME_MAX bytes, so the stem of a long name is shortened
// (by whole characters) until the number and the extension fit.
QByteArray numberedName(const QString& name, int number) {
    if (number == 1)
        return QFile::encodeName(name);
    const QFileInfo info(name);
    const QByteArray label = QFile::encodeName(QStringLiteral(" (%1)").arg(number));
    QByteArray suffix =
        info.suffix().isEmpty() ? QByteArray() : '.' + QFile::encodeName(info.suffix());
    // An extension too long to leave room for the number is shortened too.
    suffix = utf8Prefix(suffix, NAME_MAX - label.size());
    const QByteArray stem = utf8Prefix(QFile::encodeName(info.completeBaseName()),
                                       NAME_MAX - label.size() - suffix.size());
    return stem + label + suffix;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether everything written reached the file system.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Copies all of from into to; the system's error number when that fails, else 0.
int copyContents(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

// A backup copy being written in the backup folder, without a name (O_TMPFILE) where the file
// system allows, else in a temporary folder of ours in the backup folder, until giveName()
// links it to its final name. A copy that never got its name is gone when the object goes; one
// that a kill leaves in a temporary folder goes with the next backup made the same way there.
class PendingCopy {
public:
    PendingCopy(int folder, const QString& folderPath) : folder_(folder) {
        fd_ = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error_ = errno;
            return;
        }
        temporary_ = imagedestination::TemporaryFolder::make(
            folderPath, QStringLiteral("backup"), {QString::fromLatin1(kCopyName)}, error_);
        if (!temporary_)
            return;
        fd_ = ::openat(temporary_->fd(), kCopyName,
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            error_ = errno;
    }
    ~PendingCopy() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    int fd() const { return fd_; }
    // The system's error number when the copy could not be created, else 0.
    int error() const { return error_; }

    // Links the copy to name in the folder, never over a file that has it: 0 when done,
    // EEXIST when the name is taken, else the system's error number.
    int giveName(const QByteArray& name) {
        return temporary_ ? renameTemporary(name) : linkUnnamed(name);
    }

private:
    static constexpr const char* kCopyName = "copy";

    int linkUnnamed(const QByteArray& name) const {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        if (::linkat(AT_FDCWD, self.constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
            return error;
        // Without /proc, a privileged process can still link the file itself.
        return ::linkat(fd_, "", folder_, name.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    }

    int renameTemporary(const QByteArray& name) const {
        const int from = temporary_->fd();
        if (::renameat2(from, kCopyName, folder_, name.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the no-replace rename: a new link never replaces a name.
        if (::linkat(from, kCopyName, folder_, name.constData(), 0) != 0)
            return errno;
        ::unlinkat(from, kCopyName, 0);
        return 0;
    }

    int folder_;
    int fd_ = -1;
    int error_ = 0;
    // Where the copy is made on a file system without unnamed files; a copy still in it goes
    // with it.
    std::unique_ptr<imagedestination::TemporaryFolder> temporary_;
};
} // namespace

WriteResult updatefiledate(const QString& path, const DateValue& creation,
                           const DateValue& modification) {
    if (!QFileInfo::exists(path))
        return WriteResult::skipped(QStringLiteral("The file is not there."));
    // The system decides who may set the dates (the owner of a read-only file may), as it
    // does for datetack.
    const std::time_t wanted = modification.toTime();
    try {
        filetimes::setModificationTime(path, wanted);
    } catch (const PlatformError& error) {
        return WriteResult::failed(error.message());
    }
    pauseSeconds(kFileDatePauseSeconds);
    const auto set = filetimes::setCreationTime(path, creation.toTime());
    pauseSeconds(kFileDatePauseSeconds);
    if (const auto why = notKept(path, wanted))
        return WriteResult::failed(*why);
    return set == filetimes::SetResult::Done ? WriteResult::wrote()
                                             : WriteResult::wrote(kNoCreationDate);
}

WriteResult updatefiledatenew(const QString& path, const QString& creation,
                              const QString& modification, qint64 unused) {
    (void)unused;
    const QString tool = places::datetackPath();
    if (!QFileInfo(tool).isFile())
        return WriteResult::skipped(QStringLiteral("datetack is missing."));
    const auto run = childprocess::runWriter(
        tool, {QStringLiteral("-cDate"), creation, QStringLiteral("-mDate"), modification,
               QStringLiteral("-file"), places::pathArgument(path)});
    if (!run.started)
        throw Error(QStringLiteral("datetack could not be started."));
    // Decided from the file's date as read back, where the text names one, and from
    // datetack's exit status. datetack sets the modification date first; on a system that
    // cannot set a creation date it then reports the creation date as refused.
    const auto wanted = toolTextTime(modification);
    if (!wanted)
        return run.exitCode == 0
                   ? WriteResult::wrote()
                   : WriteResult::failed(
                         QStringLiteral("datetack refused the dates (exit status %1).")
                             .arg(run.exitCode));
    if (const auto why = notKept(path, *wanted))
        return WriteResult::failed(
            run.exitCode == 0
                ? *why
                : *why + QStringLiteral(" datetack ended with exit status %1.").arg(run.exitCode));
    if (run.exitCode == 0)
        return WriteResult::wrote();
    return WriteResult::wrote(
        QStringLiteral("datetack set the modification date but not the creation date (exit "
                       "status %1).")
            .arg(run.exitCode));
}

BackupCopy makeBackupCopy(const QString& path, const QString& ibackuppath) {
    BackupCopy result;
    if (ibackuppath.trimmed().isEmpty()) {
        result.detail = QStringLiteral("No backup folder is set.");
        return result;
    }
    // The creation date of the file as it is before anything is copied or written; its
    // modification date comes with the file's status below, also before the copy.
    result.created = filetimes::creationTime(path);

    const QString folder = QDir::cleanPath(ibackuppath);
    if (!QDir().mkpath(folder))
        throw PlatformError(
            QStringLiteral("The backup folder \"%1\" could not be created.").arg(ibackuppath));

    result.outcome = WriteResult::Outcome::Failed;
    // Opened without waiting: a named pipe put where the file was would hold a blocking open
    // for ever. Only a regular file is copied.
    Descriptor source(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (source.get() >= 0 && ::fstat(source.get(), &info) == 0 && !S_ISREG(info.st_mode)) {
        result.detail = QStringLiteral("There is no file at this path.");
        return result;
    }
    if (source.get() < 0 || !S_ISREG(info.st_mode)) {
        result.detail = QStringLiteral("The file could not be read for its backup copy.");
        return result;
    }

    const QByteArray folderPath = QFile::encodeName(folder);
    Descriptor folderFd(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        result.detail = QStringLiteral("The backup folder \"%1\" could not be opened: %2")
                            .arg(folder, systemMessage(errno));
        return result;
    }
    // The copy is written whole, with the file's permissions and modification date, and flushed
    // to the disk before it gets a name: a kill or a power loss leaves a whole backup or none.
    PendingCopy copy(folderFd.get(), folder);
    int error = copy.error();
    if (error == 0)
        error = copyContents(source.get(), copy.fd());
    const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (error == 0 && (::fchmod(copy.fd(), info.st_mode & 07777) != 0 ||
                       ::futimens(copy.fd(), times) != 0 || ::fsync(copy.fd()) != 0))
        error = errno;
    if (error != 0) {
        result.detail =
            QStringLiteral("The backup copy of \"%1\" in \"%2\" could not be written: %3")
                .arg(QFileInfo(path).fileName(), folder, systemMessage(error));
        return result;
    }
    // The first free name: an earlier backup is never replaced, and two workers never take
    // one name.
    const QString name = QFileInfo(path).fileName();
    QString destination;
    for (int number = 1;; ++number) {
        const QByteArray candidate = numberedName(name, number);
        error = copy.giveName(candidate);
        if (error == 0) {
            destination = folder + u'/' + QFile::decodeName(candidate);
            break;
        }
        if (error != EEXIST) {
            result.detail =
                QStringLiteral("The backup copy \"%1\" could not be created: %2")
                    .arg(folder + u'/' + QFile::decodeName(candidate), systemMessage(error));
            return result;
        }
    }
    // So that a power loss cannot take the new name away again.
    ::fsync(folderFd.get());
    result.copy = destination;
    struct stat made {};
    if (::fstat(copy.fd(), &made) == 0) {
        result.device = made.st_dev;
        result.inode = made.st_ino;
    }
    result.outcome = WriteResult::Outcome::Written;
    return result;
}

BackupResult dateBackupCopy(const BackupCopy& copy) {
    BackupResult result = copy;
    pauseSeconds(kBackupDatePauseSeconds);
    bool creationSet = false;
    if (copy.created)
        creationSet =
            filetimes::setCreationTime(copy.copy, *copy.created) == filetimes::SetResult::Done;
    pauseSeconds(kBackupDatePauseSeconds);
    result.detail = creationSet ? QString() : kNoCreationDate;
    return result;
}

void dropBackupCopy(const BackupCopy& copy) {
    const QByteArray name = QFile::encodeName(copy.copy);
    struct stat now {};
    if (copy.written() && !copy.copy.isEmpty() && ::lstat(name.constData(), &now) == 0 &&
        now.st_dev == copy.device && now.st_ino == copy.inode)
        ::unlink(name.constData());
}

BackupResult makebackup(const QString& path, const QString& ibackuppath) {
    const BackupCopy copy = makeBackupCopy(path, ibackuppath);
    return copy.written() ? dateBackupCopy(copy) : BackupResult(copy);
}

} // namespace qs
