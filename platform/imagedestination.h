#pragma once

#include <QList>
#include <QString>

// A copy of an image file with new date properties, written beside the file and then put in
// its place. The copy is written by exiftool: losslessly, with every image and metadata block
// of the file kept and only the named properties changed. No library here can copy a HEIC,
// HEIF or AVIF file with new properties without re-encoding the picture and dropping its other
// images, and that is never done to a user's photo.
namespace qs::imagedestination {

// The date properties that a copy can change.
enum class Property {
    TiffDateTime,
    IptcDateCreated,
    IptcDigitalCreationDate,
    ExifDateTimeDigitized,
    ExifDateTimeOriginal,
};

struct Change {
    Property property;
    QString value; // EXIF date text, YYYY:MM:DD HH:MM:SS
};

// exiftool's assignment for one change, e.g. "-ExifIFD:DateTimeOriginal=2021:05:04 13:00:00".
// exiftool writes no IPTC block into a HEIF-based file and skips IPTC tags there without a
// word, so the two IPTC dates go to their XMP counterparts: Date Created to the IPTC Core
// schema's photoshop:DateCreated, Digital Creation Date to xmp:CreateDate.
QString toolAssignment(const Change& change);

// The temporary copy of one media file. It lives in a private folder that is created
// exclusively beside the media file (named prefix + "." + six random characters) and holds
// the copy under prefix + "." + the media file's extension, so exiftool writes a new file that
// nobody else can have created, and the copy is on the media file's file system, where one
// rename(2) can put it in the media file's place. Whatever is left of the copy and its folder
// is removed when the object goes.
class TemporaryCopy {
public:
    // Throws PlatformError when the folder cannot be created.
    TemporaryCopy(const QString& mediaPath, const QString& prefix);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    QString path() const { return path_; }

    // Writes the copy: the media file with the changes. True when exiftool produced a complete
    // copy; a partial copy of a failed run is removed. Throws PlatformError when exiftool
    // cannot be started.
    bool write(const QList<Change>& changes);

    // Puts the copy in the media file's place with one rename(2), with the media file's
    // permission bits. Throws PlatformError when that fails; the media file is then untouched.
    void replaceMediaFile();

private:
    QString media_;
    QString folder_;
    QString path_;
};

} // namespace qs::imagedestination
