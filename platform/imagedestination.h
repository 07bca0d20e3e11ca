#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

// A copy of an image file with new date properties, written beside the file and then put in
// its place. The copy is written by exiftool: losslessly, with every image and metadata block
// of the file kept and only the named properties changed. No library here can copy a HEIC,
// HEIF or AVIF file with new properties without re-encoding the picture and dropping its other
// images, and that is never done to a user's photo; the XMP toolkit's own writing reconciles
// the packet with the file's Exif and IPTC blocks and so changes tags it was never asked to.
namespace qs::imagedestination {

// One tag that a copy sets, by exiftool's "group:name" (e.g. "ExifIFD:DateTimeOriginal"), and
// its value in the form exiftool takes for it; an empty value takes the tag out. A numeric
// value is handed over as it stands, past exiftool's conversion ("#="): a year alone is a
// valid QuickTime date, which the conversion refuses.
struct Change {
    QString tag;
    QString value;
    bool numeric = false;

    bool operator==(const Change&) const = default;
};

// exiftool's names of the two tags that keep other programs in step with a write and that a
// copy is not checked for: the XMP toolkit's stamp (a text; empty: none) and the Photoshop
// digest of the IPTC block ("new": the digest of the block as written).
inline constexpr const char* kXmpToolkit = "XMP-x:XMPToolkit";
inline constexpr const char* kIptcDigest = "Photoshop:IPTCDigest";
// QuickTime stores its dates in UTC; exiftool converts from and to local time only when told,
// with the option and its value as two arguments.
inline const QStringList kQuickTimeUtc{QStringLiteral("-api"), QStringLiteral("QuickTimeUTC")};

// Whether the change sets a date, which a copy can be checked for.
bool isDate(const Change& change);

// exiftool's assignment for one change, e.g. "-ExifIFD:DateTimeOriginal=2021:05:04 13:00:00".
QString toolAssignment(const Change& change);

// What exiftool printed for one command, and whether it ran at all.
struct ToolReport {
    bool ran = false;
    QByteArray output; // standard output and error
    // The lines of its errors and warnings, joined by blanks (empty when there were none).
    QString messages() const;
    // The count of its summary line "N image files <what>" (created, updated, unchanged).
    int count(const char* what) const;
};

// Runs exiftool with the arguments in the calling thread's kept process, or as a one-shot run
// when that process cannot answer. meanwhile, when given, is called now and then while the kept
// process works (keptexiftool::execute).
ToolReport runTool(const QStringList& arguments, const std::function<void()>& meanwhile = {});

// The values of the tags that the whole file holds, every copy of a tag included, by
// exiftool's "group:name", as exiftool shows them: dates as YYYY:MM:DD HH:MM:SS with the
// fraction and the offset that they carry, QuickTime dates read as UTC and shown on the local
// clock with its offset (the options "-api" and "QuickTimeUTC").
QMap<QString, QString> shownValues(const QString& path, const QStringList& tags);

// The values that shownValues gives for the tags of the file at path, read by exiv2 in this
// process instead of by exiftool, every copy of a tag compared: for a JPEG whose tags are all
// Exif dates and offsets of its first image or of its thumbnail (IFD0, ExifIFD, IFD1), IPTC
// dates and times, or dates of the XMP exif, tiff, xmp and photoshop namespaces, which exiv2
// reads from the same blocks as exiftool and which come out in exiftool's form. None when a tag
// is of another kind, the file is no JPEG that exiv2 reads, its XMP goes on in an extended
// packet that exiv2 does not read, or a tag's copies disagree: exiftool is to be asked then.
std::optional<QMap<QString, QString>> shownJpegDates(const QString& path, const QStringList& tags);

// Why a file with names (hard links) more than one is not replaced: a new file would take
// only one of them.
QString hardLinksReason(nlink_t names);

// The path that a write must replace: the target of a symbolic link (followed to its end),
// so that the link stays a link; the path itself otherwise or when it cannot be resolved.
QString writeTarget(const QString& path);

// The file that marks a temporary folder as ours, and the first line of its text; the names
// that the write may leave in the folder follow, one a line.
inline constexpr const char* kTemporaryFolderMarker = ".qs-temporary";
inline constexpr const char* kTemporaryFolderMarkerHeading = "Quillstamp temporary folder";

// True for a temporary folder of ours (see TemporaryFolder): a folder named ".qs-" + prefix +
// "." + six characters that holds our marker. Loaders pass over it; a user's folder that merely has
// such a name is not.
bool isTemporaryFolder(const QString& path);

// A private folder of ours, created exclusively in a folder as ".qs-" + prefix + "." + six
// random characters, holding our marker, which lists the names that may be put into it. It is
// locked while the object lives, so folders that killed processes left behind (no lock holds
// them) are swept from a folder when the first one of a round is made in it (see
// startSweepRound): only those that hold our marker and nothing but the names it lists. A
// folder with anything else in it is never removed. Whatever of the names is left in it, the
// marker and the folder go with the object.
class TemporaryFolder {
public:
    // Makes one in folder in; none, with the system's error number in error, when that fails.
    static std::unique_ptr<TemporaryFolder> make(const QString& in, const QString& prefix,
                                                 const QStringList& names, int& error);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    QString path() const { return path_; }
    // The folder, open (and locked) while the object lives.
    int fd() const { return fd_; }
    // Leaves the folder and what is in it where they are, no longer marked as ours.
    void abandon();

private:
    TemporaryFolder() = default;
    // Makes the marker; the system's error number, or 0.
    int writeMarker();

    QString path_;
    QStringList names_;
    int fd_ = -1;
    bool abandoned_ = false;
};

// Leftovers are swept from a folder once a round, when the first temporary folder of the round
// is made in it, instead of at every write: a sweep lists the whole folder, which in a folder of
// thousands of photos costs milliseconds a write. The first round lasts from the start of the
// process to the first call of this; a run ends its round when its writes are over, so the next
// run sweeps every folder it writes again.
void startSweepRound();

// Removes the files that writes replaced on a thread of its own, off the writers' path: freeing
// the blocks of a large photo takes milliseconds on a file system that discards them. Each such
// file waits in the temporary folder of its write, under the marker and its lock, so that a
// crash meanwhile leaves a folder that the next sweep removes. A write on a thread for which
// one is installed (Use) hands its replaced file over; without one, the write removes it
// itself. Going away, it removes what it holds first and ends its thread.
class DeferredRemoval {
public:
    DeferredRemoval();
    ~DeferredRemoval();
    DeferredRemoval(const DeferredRemoval&) = delete;
    DeferredRemoval& operator=(const DeferredRemoval&) = delete;

    // The calling thread's writes hand their replaced files to removal while this lives.
    class Use {
    public:
        explicit Use(DeferredRemoval& removal);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        DeferredRemoval* before_;
    };

    // The one installed for the calling thread, if any.
    static DeferredRemoval* current();

    void take(std::unique_ptr<TemporaryFolder> folder);
    // Waits until everything taken so far is removed.
    void finish();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TemporaryFolder>> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything above is ready
};

// Raised when the file was no longer the one read by the time its copy was to take its place:
// another program put a file of its own at the path meanwhile, which is left there, and the copy
// is dropped. Not a std::exception on purpose: every step of a write that handles errors by
// going on (another route, the file dates) would then write the other program's file, so it
// passes them all, and only the caller that runs the whole write of a file catches it.
class FileReplaced {
public:
    QString message() const {
        return QStringLiteral("The file was replaced while its date was written; it is left as "
                              "the other program put it.");
    }
};

// The temporary copy of one media file. It lives in a temporary folder of ours (prefix) beside
// the media file and is named prefix + "." + the media file's extension, so exiftool writes a
// new file that nobody else can have created, and the copy is on the media file's file system,
// where one rename can put it in the media file's place.
class TemporaryCopy {
public:
    // mediaPath is the file itself, not a link to it; the file is opened here, so the copy can
    // later tell whether it is still the file at the path. Throws PlatformError when it cannot be
    // opened or the folder cannot be created.
    TemporaryCopy(const QString& mediaPath, const QString& prefix);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    QString path() const { return path_; }

    // Writes the copy: the media file with the changes, in their order (a later change of a tag
    // takes the place of an earlier one), and every other tag as it was. exiftool names itself
    // in the XMP packet that it writes, so the changes carry the toolkit's stamp as the file had
    // it. The copy goes to the disk while exiftool writes it, and what it wrote last once it is
    // done. True when exiftool produced a complete copy; a partial copy of a failed run is
    // removed and report() says why. Throws PlatformError when exiftool cannot be started.
    // exiftool ignores its minor errors here (-m), as on its own route: without -m a minor
    // problem of the file stops the write, or makes exiftool skip a block of it.
    bool write(const QList<Change>& changes);
    const ToolReport& report() const { return report_; }
    // Whether the folder lacks the room for a copy of the media file.
    bool diskFull() const;

    // Puts the copy in the media file's place, after giving it the media file's owner, group,
    // extended attributes (ACL included) and permission bits and flushing it to the disk, and
    // flushes the folder after. The copy and the file at the path change places in one step
    // (renameat2 with RENAME_EXCHANGE); the old file is then removed, by the calling thread's
    // DeferredRemoval when it has one, else at once. Where the file system has
    // no exchange, a plain rename follows a check of the file at the path. A media file with
    // more than one name (hard links) is not replaced. Throws FileReplaced when what is at the
    // path is not the file that the copy began with (it is left there, or put back there), and
    // PlatformError when a step fails; the media file is then untouched.
    void replaceMediaFile();

private:
    bool isOriginal(const struct stat& info) const;
    // After an exchange that took out another file than the one read: that file goes back.
    [[noreturn]] void putBack();

    QString media_;
    std::unique_ptr<TemporaryFolder> folder_;
    QString path_;
    int original_ = -1; // the media file as the copy began (O_PATH)
    struct stat originalInfo_ {};
    ToolReport report_;
};

} // namespace qs::imagedestination
