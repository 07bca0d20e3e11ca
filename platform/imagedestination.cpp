#include "platform/imagedestination.h"

#include "platform/childprocess.h"
#include "platform/errors.h"
#include "platform/imagesource.h"
#include "platform/keptexiftool.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace qs::imagedestination {

namespace {
const QString kFolderPrefix = QStringLiteral(".qs-");

[[noreturn]] void failWith(const QString& what, int error) {
    throw PlatformError(what + QStringLiteral(": ") + systemMessage(error));
}

// Copies every extended attribute of the file at from (its ACL, security labels, the tags
// and comments of file managers) onto the open file to, which as a new file has none of them.
// The system's error number, with the step in step, when one cannot be copied; else 0.
int copyAttributes(const QByteArray& from, int to, QString& step) {
    QByteArray names;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::listxattr(from.constData(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return 0; // a file system without them
            step = QStringLiteral("cannot be given the file's extended attributes");
            return errno;
        }
        names.resize(size);
        const ssize_t got = ::listxattr(from.constData(), names.data(), size_t(names.size()));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE || attempt == 5) {
            step = QStringLiteral("cannot be given the file's extended attributes");
            return errno;
        }
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        step = QStringLiteral("cannot be given the file's extended attribute %1")
                   .arg(QString::fromUtf8(name));
        QByteArray value;
        const ssize_t size = ::getxattr(from.constData(), name.constData(), nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return errno;
        }
        value.resize(size);
        const ssize_t got =
            ::getxattr(from.constData(), name.constData(), value.data(), size_t(value.size()));
        if (got < 0)
            return errno;
        value.resize(got);
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0)
            continue;
        const int error = errno;
        // One that the system gave the new file already (a security label) may stand.
        QByteArray given(value.size(), '\0');
        if (::fgetxattr(to, name.constData(), given.data(), size_t(given.size())) == got &&
            given == value)
            continue;
        return error;
    }
    return 0;
}

// A name of the temporary folders' shape: ".qs-" + prefix + "." + six characters.
bool isTemporaryFolderName(const QString& name) {
    static const QRegularExpression ours(QStringLiteral("^\\.qs-[A-Za-z0-9]+\\.[A-Za-z0-9]{6}$"));
    return ours.match(name).hasMatch();
}

// The marker's text for a folder that may hold the files named names.
QByteArray markerText(const QStringList& names) {
    QByteArray text = QByteArray(kTemporaryFolderMarkerHeading) + '\n';
    for (const QString& name : names)
        text += QFile::encodeName(name) + '\n';
    return text;
}

// The names that the marker in the folder open at dir lists, none when the folder has no
// marker of ours (a user's folder that happens to have a name like ours).
std::optional<QStringList> markedNames(int dir) {
    const int fd =
        ::openat(dir, kTemporaryFolderMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < 4096) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text = QByteArray(buffer, got);
    }
    ::close(fd);
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.takeFirst() != kTemporaryFolderMarkerHeading ||
        !lines.takeLast().isEmpty())
        return std::nullopt;
    QStringList names;
    for (const QByteArray& line : lines) {
        const QString name = QFile::decodeName(line);
        if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") ||
            name == QStringLiteral(".."))
            return std::nullopt;
        names << name;
    }
    return names;
}

// Every name in the folder open at dir but "." and "..".
QStringList namesIn(int dir) {
    QStringList names;
    const int fd = ::dup(dir);
    if (fd < 0)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), &::closedir);
    if (!listing) {
        ::close(fd);
        return names;
    }
    ::rewinddir(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QStringLiteral(".") && name != QStringLiteral(".."))
            names << name;
    }
    return names;
}

// Removes the temporary folders of ours in folder that no write holds any more: each write
// holds a lock on its folder while it lives, which the system drops when the process dies.
// A folder is ours only when it holds our marker and nothing but the names the marker lists;
// any other folder, whatever its name, is left as it is.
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
        const QByteArray native = QFile::encodeName(leftover);
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const auto marked = markedNames(fd);
            const QStringList inside = namesIn(fd);
            const bool ours =
                marked && std::all_of(inside.begin(), inside.end(), [&](const QString& name) {
                    return name == QLatin1String(kTemporaryFolderMarker) || marked->contains(name);
                });
            if (ours) {
                for (const QString& name : inside)
                    if (name != QLatin1String(kTemporaryFolderMarker))
                        ::unlinkat(fd, QFile::encodeName(name).constData(), 0);
                ::unlinkat(fd, kTemporaryFolderMarker, 0);
                ::rmdir(native.constData());
            }
        }
        ::close(fd);
    }
}
// The folders swept in this round, as the file system tells folders apart. Never destroyed:
// a write may still end after the static objects are gone.
struct Sweeps {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> swept;
};

Sweeps& sweeps() {
    static Sweeps* const instance = new Sweeps;
    return *instance;
}

// Sweeps the folder when no write has done so in this round. The sweep itself runs outside the
// lock: a write in the same folder that comes meanwhile makes its own folder, which the sweep
// leaves alone (see TemporaryFolder::make).
void sweepOnce(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return;
    {
        const std::lock_guard lock(sweeps().mutex);
        if (!sweeps().swept.insert({info.st_dev, info.st_ino}).second)
            return;
    }
    removeLeftovers(folder);
}

thread_local DeferredRemoval* installedRemoval = nullptr;

// Asks the disk to write out what exiftool has written of a copy so far, while it still writes:
// the copy is opened once it is there.
class EarlyWriteback {
public:
    explicit EarlyWriteback(QByteArray path) : path_(std::move(path)) {}
    ~EarlyWriteback() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;

    void push() {
        if (fd_ < 0)
            fd_ = ::open(path_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0)
            ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

private:
    QByteArray path_;
    int fd_ = -1;
};
} // namespace

void startSweepRound() {
    const std::lock_guard lock(sweeps().mutex);
    sweeps().swept.clear();
}

DeferredRemoval::DeferredRemoval() : thread_([this] { loop(); }) {}

DeferredRemoval::~DeferredRemoval() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

DeferredRemoval::Use::Use(DeferredRemoval& removal) : before_(installedRemoval) {
    installedRemoval = &removal;
}

DeferredRemoval::Use::~Use() {
    installedRemoval = before_;
}

DeferredRemoval* DeferredRemoval::current() {
    return installedRemoval;
}

void DeferredRemoval::take(std::unique_ptr<TemporaryFolder> folder) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(folder));
    }
    changed_.notify_all();
}

void DeferredRemoval::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
}

void DeferredRemoval::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        std::unique_ptr<TemporaryFolder> folder = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        folder.reset(); // the old file, the marker and the folder
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

QString toolAssignment(const Change& change) {
    return u'-' + change.tag + (change.numeric ? QStringLiteral("#=") : QStringLiteral("=")) +
           change.value;
}

bool isDate(const Change& change) {
    return change.tag != QLatin1String(kXmpToolkit) && change.tag != QLatin1String(kIptcDigest);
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

ToolReport runTool(const QStringList& arguments, const std::function<void()>& meanwhile) {
    ToolReport report;
    const QString tool = places::exiftoolPath();
    const keptexiftool::Reply reply = keptexiftool::execute(tool, arguments, -1, meanwhile);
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

namespace {
// The values of exiftool's JSON output for one file, by key.
QMap<QString, QString> jsonValues(const QStringList& arguments) {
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
} // namespace

QMap<QString, QString> shownValues(const QString& path, const QStringList& tags) {
    QStringList arguments{QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1")};
    arguments << kQuickTimeUtc;
    for (const QString& tag : tags)
        arguments << u'-' + tag;
    arguments << places::pathArgument(path);
    return jsonValues(arguments);
}

namespace {
// exiftool's value of an XMP date, from the text that the packet holds (exiftool's
// ConvertXMPDate): 2021-05-04T13:00:07.12+02:00 becomes 2021:05:04 13:00:07.12+02:00, a date
// alone 2021-05-04 becomes 2021:05:04.
QString exiftoolXmpDate(const QString& text) {
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}:\\d{2})(:\\d{2})?\\s*(\\S*)$"));
    static const QRegularExpression date(QStringLiteral("^(\\d{4})(-\\d{2}){0,2}"));
    if (const auto match = dateTime.match(text); match.hasMatch())
        return match.captured(1) + u':' + match.captured(2) + u':' + match.captured(3) + u' ' +
               match.captured(4) + match.captured(5) + match.captured(6);
    if (date.match(text).hasMatch())
        return QString(text).replace(u'-', u':');
    return text;
}

// Where exiv2 keeps the tag that exiftool names group:name, and how its text becomes exiftool's.
struct InProcessTag {
    enum Kind { None, Exif, Iptc, Xmp } kind = None;
    std::string key;
};

InProcessTag inProcessTag(const QString& tag) {
    static const QMap<QString, QString> exifGroups{
        {QStringLiteral("IFD0"), QStringLiteral("Image")},
        {QStringLiteral("IFD1"), QStringLiteral("Thumbnail")},
        {QStringLiteral("ExifIFD"), QStringLiteral("Photo")}};
    static const QMap<QString, QString> exifNames{
        {QStringLiteral("ModifyDate"), QStringLiteral("DateTime")},
        {QStringLiteral("DateTimeOriginal"), QStringLiteral("DateTimeOriginal")},
        {QStringLiteral("CreateDate"), QStringLiteral("DateTimeDigitized")},
        {QStringLiteral("OffsetTime"), QStringLiteral("OffsetTime")},
        {QStringLiteral("OffsetTimeOriginal"), QStringLiteral("OffsetTimeOriginal")},
        {QStringLiteral("OffsetTimeDigitized"), QStringLiteral("OffsetTimeDigitized")}};
    static const QMap<QString, QString> iptcNames{
        {QStringLiteral("DateCreated"), QStringLiteral("DateCreated")},
        {QStringLiteral("TimeCreated"), QStringLiteral("TimeCreated")},
        {QStringLiteral("DigitalCreationDate"), QStringLiteral("DigitizationDate")},
        {QStringLiteral("DigitalCreationTime"), QStringLiteral("DigitizationTime")}};
    static const QStringList xmpNamespaces{QStringLiteral("exif"), QStringLiteral("tiff"),
                                           QStringLiteral("xmp"), QStringLiteral("photoshop")};
    static const QStringList xmpDates{
        QStringLiteral("DateTimeOriginal"), QStringLiteral("DateTimeDigitized"),
        QStringLiteral("DateTime"),         QStringLiteral("DateCreated"),
        QStringLiteral("CreateDate"),       QStringLiteral("ModifyDate")};
    const qsizetype colon = tag.indexOf(u':');
    if (colon < 0)
        return {};
    const QString group = tag.left(colon);
    const QString name = tag.mid(colon + 1);
    InProcessTag found;
    if (exifGroups.contains(group) && exifNames.contains(name)) {
        found = {InProcessTag::Exif,
                 ("Exif." + exifGroups.value(group) + u'.' + exifNames.value(name)).toStdString()};
        try {
            // A name that exiv2 does not know for that directory is left to exiftool.
            const Exiv2::ExifKey known(found.key);
        } catch (const std::exception&) {
            return {};
        }
        return found;
    }
    if (group == QStringLiteral("IPTC") && iptcNames.contains(name))
        return {InProcessTag::Iptc, ("Iptc.Application2." + iptcNames.value(name)).toStdString()};
    if (group.startsWith(QStringLiteral("XMP-")) && xmpNamespaces.contains(group.mid(4)) &&
        xmpDates.contains(name))
        return {InProcessTag::Xmp, ("Xmp." + group.mid(4) + u'.' + name).toStdString()};
    return {};
}

// A tag's text as exiv2 gives it, without the ends that the block pads it with.
QString valueText(const Exiv2::Metadatum& datum) {
    QString text = QString::fromStdString(datum.toString());
    while (text.endsWith(u'\0'))
        text.chop(1);
    return text.trimmed();
}
} // namespace

std::optional<QMap<QString, QString>> shownJpegDates(const QString& path, const QStringList& tags) {
    std::vector<InProcessTag> where;
    for (const QString& tag : tags) {
        where.push_back(inProcessTag(tag));
        if (where.back().kind == InProcessTag::None)
            return std::nullopt;
    }
    try {
        const auto image = imagesource::openMetadata(path);
        if (!image || image->imageType() != Exiv2::ImageType::jpeg)
            return std::nullopt;
        const Exiv2::XmpData& xmp = image->xmpData();
        for (const Exiv2::Xmpdatum& datum : xmp)
            if (datum.key() == "Xmp.xmpNote.HasExtendedXMP")
                return std::nullopt;
        QMap<QString, QString> values;
        for (size_t i = 0; i < where.size(); ++i) {
            std::optional<QString> value;
            const auto agree = [&](const QString& text) {
                if (value && *value != text)
                    return false;
                value = text;
                return true;
            };
            bool agreed = true;
            switch (where[i].kind) {
            case InProcessTag::Exif:
                for (const Exiv2::Exifdatum& datum : image->exifData())
                    if (datum.key() == where[i].key)
                        agreed &= agree(valueText(datum));
                break;
            case InProcessTag::Iptc:
                for (const Exiv2::Iptcdatum& datum : image->iptcData())
                    if (datum.key() == where[i].key)
                        agreed &= agree(datum.typeId() == Exiv2::date
                                            ? valueText(datum).replace(u'-', u':')
                                            : valueText(datum));
                break;
            case InProcessTag::Xmp:
                for (const Exiv2::Xmpdatum& datum : xmp)
                    if (datum.key() == where[i].key)
                        agreed &= agree(exiftoolXmpDate(valueText(datum)));
                break;
            case InProcessTag::None:
                break;
            }
            if (!agreed)
                return std::nullopt;
            if (value)
                values.insert(tags.at(qsizetype(i)), *value);
        }
        return values;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString hardLinksReason(nlink_t names) {
    return QStringLiteral("The file has %1 names (hard links), and a new copy under one of them "
                          "would part it from the others, so it was left as it was.")
        .arg(names);
}

QString writeTarget(const QString& path) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return path;
    return QFile::decodeName(resolved);
}

bool isTemporaryFolder(const QString& path) {
    if (!isTemporaryFolderName(QFileInfo(path).fileName()))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool marked = markedNames(fd).has_value();
    ::close(fd);
    return marked;
}

std::unique_ptr<TemporaryFolder> TemporaryFolder::make(const QString& in, const QString& prefix,
                                                       const QStringList& names, int& error) {
    error = 0;
    sweepOnce(in);
    // Between making the folder and locking it, another write in the same folder (another
    // worker or another process) may take it for a leftover and remove it. The lock is
    // therefore taken on the folder as opened, and the folder is kept only when its name
    // still leads to that same folder; otherwise a new one is made.
    for (int attempt = 0;; ++attempt) {
        QByteArray pattern =
            QFile::encodeName(in + u'/' + kFolderPrefix + prefix + QStringLiteral(".XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = errno;
            return nullptr;
        }
        const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
            struct stat held {
            }, named{};
            if (::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
                ::lstat(pattern.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                std::unique_ptr<TemporaryFolder> folder(new TemporaryFolder);
                folder->path_ = QFile::decodeName(pattern);
                folder->names_ = names;
                folder->fd_ = fd;
                // The marker is made before anything is put in, so a folder that a kill
                // leaves behind is known for ours.
                error = folder->writeMarker();
                if (error == 0)
                    return folder;
                return nullptr;
            }
        }
        error = fd >= 0 ? EAGAIN : errno;
        if (fd >= 0)
            ::close(fd);
        if (attempt == 9)
            return nullptr;
    }
}

int TemporaryFolder::writeMarker() {
    const int fd = ::openat(fd_, kTemporaryFolderMarker,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray text = markerText(names_);
    int error = 0;
    if (::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size()))
        error = errno != 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlinkat(fd_, kTemporaryFolderMarker, 0);
    return error;
}

TemporaryFolder::~TemporaryFolder() {
    if (!abandoned_) {
        for (const QString& name : names_)
            ::unlinkat(fd_, QFile::encodeName(name).constData(), 0);
        ::unlinkat(fd_, kTemporaryFolderMarker, 0);
        ::rmdir(QFile::encodeName(path_).constData());
    }
    ::close(fd_);
}

void TemporaryFolder::abandon() {
    abandoned_ = true;
    ::unlinkat(fd_, kTemporaryFolderMarker, 0);
}

TemporaryCopy::TemporaryCopy(const QString& mediaPath, const QString& prefix) : media_(mediaPath) {
    const QFileInfo media(mediaPath);
    const QString failure =
        QStringLiteral("No temporary copy can be made beside \"%1\"").arg(mediaPath);
    // The file as it is when the copy begins; the descriptor keeps its inode from being given
    // to another file until the copy has taken its place.
    original_ = ::open(QFile::encodeName(mediaPath).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (original_ < 0 || ::fstat(original_, &originalInfo_) != 0) {
        const int error = errno;
        if (original_ >= 0)
            ::close(original_);
        original_ = -1;
        failWith(failure, error);
    }
    const QString copy = prefix + u'.' + media.suffix();
    int error = 0;
    folder_ = TemporaryFolder::make(media.path(), prefix, {copy}, error);
    if (!folder_) {
        ::close(original_);
        original_ = -1;
        failWith(failure, error);
    }
    path_ = folder_->path() + u'/' + copy;
}

TemporaryCopy::~TemporaryCopy() {
    folder_.reset();
    if (original_ >= 0)
        ::close(original_);
}

bool TemporaryCopy::write(const QList<Change>& changes) {
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("-o"), places::pathArgument(path_)};
    for (const Change& change : changes)
        arguments << toolAssignment(change);
    arguments << places::pathArgument(media_);
    EarlyWriteback writeback(QFile::encodeName(path_));
    report_ = runTool(arguments, [&] { writeback.push(); });
    if (!report_.ran)
        throw PlatformError(QStringLiteral("exiftool could not be started."));
    const QFileInfo copy(path_);
    if (report_.count("created") == 1 && copy.isFile() && copy.size() > 0) {
        // What exiftool wrote last goes to the disk while the caller reads the copy back.
        writeback.push();
        return true;
    }
    ::unlink(QFile::encodeName(path_).constData());
    // exiftool does not name the system's reason when the disk is full: the result does.
    if (diskFull())
        report_.output += "Error: " + systemMessage(ENOSPC).toUtf8() + '\n';
    return false;
}

bool TemporaryCopy::diskFull() const {
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(folder_->path()).constData(), &disk) == 0 &&
           qint64(disk.f_bavail) * qint64(disk.f_frsize) < QFileInfo(media_).size();
}

bool TemporaryCopy::isOriginal(const struct stat& info) const {
    return info.st_dev == originalInfo_.st_dev && info.st_ino == originalInfo_.st_ino;
}

void TemporaryCopy::replaceMediaFile() {
    const QByteArray copy = QFile::encodeName(path_);
    const QByteArray media = QFile::encodeName(media_);
    struct stat info {};
    if (::stat(media.constData(), &info) != 0)
        failWith(QStringLiteral("\"%1\" cannot be replaced").arg(media_), errno);
    if (info.st_nlink > 1)
        throw PlatformError(hardLinksReason(info.st_nlink));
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
    } else if (const int error = copyAttributes(media, fd, step); error != 0) {
        failure = error;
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

    // Another program may have put a file of its own at the path while the copy was made (a
    // sync tool, an editor that saves by rename): the copy and whatever is at the path change
    // places in one step, and what came out must be the file that was read.
    if (::renameat2(AT_FDCWD, copy.constData(), AT_FDCWD, media.constData(), RENAME_EXCHANGE) ==
        0) {
        struct stat out {};
        if (::lstat(copy.constData(), &out) != 0 || !isOriginal(out))
            putBack();
        // The old file is now under the copy's name in our folder. Its blocks are freed when its
        // name goes and nothing holds it open any more.
        ::close(original_);
        original_ = -1;
        if (DeferredRemoval::current() == nullptr)
            ::unlink(copy.constData());
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the exchange: the check comes right before a plain rename.
        struct stat now {};
        if (::lstat(media.constData(), &now) != 0 || !isOriginal(now))
            throw FileReplaced();
        if (::rename(copy.constData(), media.constData()) != 0)
            failWith(QStringLiteral("The copy of \"%1\" could not take its place").arg(media_),
                     errno);
    } else {
        failWith(QStringLiteral("The copy of \"%1\" could not take its place").arg(media_), errno);
    }
    // The new name is on the disk only once the folder is: without this a power loss could
    // bring back the old file's entry. The file is replaced either way, so a folder that cannot
    // be flushed does not undo the write.
    const int folder = ::open(QFile::encodeName(QFileInfo(media_).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    if (DeferredRemoval* const removal = DeferredRemoval::current())
        removal->take(std::move(folder_));
}

void TemporaryCopy::putBack() {
    const QByteArray copy = QFile::encodeName(path_);
    const QByteArray media = QFile::encodeName(media_);
    // Exchanged again, the copy is back in our folder (and goes with it); should that fail,
    // the other program's file is moved back over the copy.
    if (::renameat2(AT_FDCWD, copy.constData(), AT_FDCWD, media.constData(), RENAME_EXCHANGE) ==
            0 ||
        ::rename(copy.constData(), media.constData()) == 0)
        throw FileReplaced();
    const int error = errno;
    // The other program's file stays where it is, and the folder is no longer ours, so that
    // nothing removes it.
    folder_->abandon();
    failWith(QStringLiteral("The file that another program put at \"%1\" while its date was "
                            "written could not be put back; it is at \"%2\"")
                 .arg(media_, path_),
             error);
}

} // namespace qs::imagedestination
