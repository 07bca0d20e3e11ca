#include "mediadates/filesystemwriters.h"

#include "mediadates/datetexts.h"
#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "platform/pause.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {
const QString kNoCreationDate = QStringLiteral("The creation date cannot be set on this system.");

// The point in time that a tool date text 'MM/DD/YYYY HH:MM:SS' names; none for other text.
std::optional<std::time_t> toolTextTime(const QString& text) {
    if (text.size() < 21)
        return std::nullopt;
    const QString sql =
        text.mid(7, 4) + u'-' + text.mid(1, 2) + u'-' + text.mid(4, 2) + u' ' + text.mid(12, 8);
    try {
        return sqldatetodate(sql).toTime();
    } catch (const DateTextError&) {
        return std::nullopt;
    }
}

QString numberedName(const QString& name, int number) {
    if (number == 1)
        return name;
    const QFileInfo info(name);
    const QString numbered = info.completeBaseName() + QStringLiteral(" (%1)").arg(number);
    return info.suffix().isEmpty() ? numbered : numbered + u'.' + info.suffix();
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
} // namespace

WriteResult updatefiledate(const QString& path, const DateValue& creation,
                           const DateValue& modification) {
    const QByteArray native = QFile::encodeName(path);
    if (!QFileInfo::exists(path))
        return WriteResult::skipped(QStringLiteral("The file is not there."));
    if (::access(native.constData(), W_OK) != 0)
        return WriteResult::skipped(QStringLiteral("The file is not writable."));
    filetimes::setModificationTime(path, modification.toTime());
    pauseSeconds(kFileDatePauseSeconds);
    const auto set = filetimes::setCreationTime(path, creation.toTime());
    pauseSeconds(kFileDatePauseSeconds);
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
    if (run.exitCode == 0)
        return WriteResult::wrote();
    // datetack sets the modification date first; on a system that cannot set a creation date
    // it then reports the creation date as refused.
    const auto wanted = toolTextTime(modification);
    const auto now = filetimes::modificationTime(path);
    if (wanted && now && *wanted == *now)
        return WriteResult::wrote(
            QStringLiteral("datetack set the modification date but not the creation date (exit "
                           "status %1).")
                .arg(run.exitCode));
    return WriteResult::failed(
        QStringLiteral("datetack left the dates as they were (exit status %1).").arg(run.exitCode));
}

BackupResult makebackup(const QString& path, const QString& ibackuppath) {
    BackupResult result;
    if (ibackuppath.trimmed().isEmpty()) {
        result.detail = QStringLiteral("No backup folder is set.");
        return result;
    }
    // The dates of the file as it is before anything is copied or written.
    const auto created = filetimes::creationTime(path);
    const auto modified = filetimes::modificationTime(path);

    const QString folder = QDir::cleanPath(ibackuppath);
    if (!QDir().mkpath(folder))
        throw PlatformError(
            QStringLiteral("The backup folder \"%1\" could not be created.").arg(ibackuppath));

    result.outcome = WriteResult::Outcome::Failed;
    Descriptor source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.detail = QStringLiteral("The file could not be read for its backup copy.");
        return result;
    }

    // Claim a free name with an exclusive create, so that no earlier backup is overwritten and
    // two workers never write the same copy.
    const QString name = QFileInfo(path).fileName();
    QString destination;
    int fd = -1;
    for (int number = 1; fd < 0; ++number) {
        destination = folder + u'/' + numberedName(name, number);
        fd = ::open(QFile::encodeName(destination).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            result.detail = QStringLiteral("The backup copy \"%1\" could not be created: %2")
                                .arg(destination, systemMessage(error));
            return result;
        }
    }
    Descriptor copy(fd);
    const int error = copyContents(source.get(), copy.get());
    const bool modeSet = ::fchmod(copy.get(), info.st_mode & 07777) == 0;
    if (error != 0 || !modeSet || !copy.close()) {
        ::unlink(QFile::encodeName(destination).constData());
        result.detail = QStringLiteral("The backup copy \"%1\" could not be written: %2")
                            .arg(destination, systemMessage(error != 0 ? error : errno));
        return result;
    }
    result.copy = destination;

    if (modified)
        filetimes::setModificationTime(destination, *modified);
    pauseSeconds(kBackupDatePauseSeconds);
    bool creationSet = false;
    if (created)
        creationSet =
            filetimes::setCreationTime(destination, *created) == filetimes::SetResult::Done;
    pauseSeconds(kBackupDatePauseSeconds);

    result.outcome = WriteResult::Outcome::Written;
    if (!creationSet)
        result.detail = kNoCreationDate;
    return result;
}

} // namespace qs
