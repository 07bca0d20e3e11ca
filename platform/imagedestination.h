#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <sys/types.h>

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
// when that process cannot answer.
ToolReport runTool(const QStringList& arguments);

// How much of a file tagValues reads: Fast stops where the metadata usually ends (it misses
// the blocks that exiftool itself puts behind a HEIF file's picture data), Whole reads all.
enum class Scan { Fast, Whole };

// The values of the tags that the file holds, by exiftool's "group:name", in exiftool's
// numeric form; a tag such as "IPTC:all" stands for every tag of the group.
QMap<QString, QString> tagValues(const QString& path, const QStringList& tags,
                                 Scan scan = Scan::Fast);

// The values of the tags that the whole file holds, every copy of a tag included, by
// exiftool's "group:name", as exiftool shows them: dates as YYYY:MM:DD HH:MM:SS with the
// fraction and the offset that they carry, QuickTime dates read as UTC and shown on the local
// clock with its offset (the options "-api" and "QuickTimeUTC").
QMap<QString, QString> shownValues(const QString& path, const QStringList& tags);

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

// True for a temporary folder of ours (see TemporaryCopy): a folder named ".qs-" + prefix +
// "." + six characters that holds our marker. Loaders pass over it; a user's folder that merely has
// such a name is not.
bool isTemporaryFolder(const QString& path);

// The temporary copy of one media file. It lives in a private folder that is created
// exclusively beside the media file (".qs-" + prefix + "." + six random characters) and holds
// our marker and the copy under prefix + "." + the media file's extension, so exiftool writes
// a new file that nobody else can have created, and the copy is on the media file's file
// system, where one rename(2) can put it in the media file's place. Whatever is left of the
// copy, the marker and the folder is removed when the object goes. A write holds a lock on its
// folder while it lives, so folders that killed writes left beside the file (no lock holds
// them) are removed when the next copy is made there: only those that hold our marker and
// nothing but the names it lists. A folder with anything else in it is never removed.
class TemporaryCopy {
public:
    // mediaPath is the file itself, not a link to it. Throws PlatformError when the folder
    // cannot be created.
    TemporaryCopy(const QString& mediaPath, const QString& prefix);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    QString path() const { return path_; }

    // Writes the copy: the media file with the changes, in their order (a later change of a tag
    // takes the place of an earlier one), and every other tag as it was. exiftool names itself
    // in the XMP packet that it writes unless the toolkit's stamp is among the changes; without it,
    // the tag is copied from the file, which costs a second read. True when exiftool produced a
    // complete copy; a partial copy of a failed run is removed and report() says why. Throws
    // PlatformError when exiftool cannot be started. exiftool ignores its minor errors here (-m),
    // as on its own route: without -m a minor problem of the file stops the write, or makes
    // exiftool skip a block of it.
    bool write(const QList<Change>& changes);
    const ToolReport& report() const { return report_; }
    // Whether the folder lacks the room for a copy of the media file.
    bool diskFull() const;

    // Starts writing the copy to the disk without waiting for it, so that the flush before the
    // rename finds most of it written already.
    void startWriteback();

    // Puts the copy in the media file's place with one rename(2), after giving it the media
    // file's owner, group, extended attributes (ACL included) and permission bits and flushing
    // it to the disk, and flushes the folder after. A media file with more than one name (hard
    // links) is not replaced. Throws PlatformError when that fails; the media file is then
    // untouched.
    void replaceMediaFile();

private:
    // Makes the marker in the locked folder; the system's error number, or 0.
    int writeMarker(const QString& copy);

    QString media_;
    QString folder_;
    QString path_;
    int lock_ = -1; // the folder, locked while this write lives
    ToolReport report_;
};

} // namespace qs::imagedestination
