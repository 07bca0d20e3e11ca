#pragma once

#include "mediadates/writeresult.h"

#include <QString>

namespace qs {

// How long a writer waits after exiftool has ended before it goes on.
inline constexpr double kAfterToolPauseSeconds = 1.5;

// The way a file's embedded date is written, chosen by the end of its name.
enum class ExifRoute {
    None,      // not written: no exiftool, no file, or a type the writer does not know
    Xmp,       // JPEG and DNG: the XMP toolkit finds the packet, exiftool writes the dates
    ImageCopy, // HEIC, HEIF, AVIF: a copy with the new dates replaces the file
    ToolPhoto, // exiftool with the photo argument list
    ToolVideo, // exiftool with the video argument list
};

struct ExifWriteResult : WriteResult {
    ExifRoute route = ExifRoute::None;
    // The XMP or image-copy route raised an error, and exiftool rewrote the file with the
    // photo argument list instead.
    bool fallbackRun = false;
};

// Writes the EXIF date text date (YYYY:MM:DD HH:MM:SS) into the metadata of the media file at
// path (a full path), in place. worker (1 to 4) keeps the temporary copies of workers that
// write files of one folder at the same time apart. Nothing happens when exiftool is missing,
// even on the routes that do not need it. The support folder is created when missing.
// The date names a wall clock of the local zone: a time in a gap of the clock is the first
// moment after it. One read of the file's date tags comes first; then the route's own tags and
// every capture, creation, digitization and modification date that the file already holds are
// set to that moment, each in its own group and form, and a tag that carries a zone gets the
// offset of that moment (see mediadates/datetags.h); no date tag is taken away, and the XMP
// toolkit's stamp and a current IPTC digest stay as they were.
// Every route writes a complete copy of the file (of a link's target) in a private folder
// beside it and puts it in the file's place with one rename(2), with the file's owner, group
// and permissions and its extended attributes, so that the file is old or new at every moment.
// Refused: a file that the user may not write, a file without any write bit (also for root),
// and a file with more than one name (hard links), which a new file would part. A result is
// Written only when exiftool reports the copy made, and on the XMP and image-copy routes only
// when the copy, read back, holds every date written. QuickTime-based files (the video list's
// types, 3GP, 3G2, CR3) get their dates in UTC, and a date that their 32-bit fields cannot hold
// (before 1970-01-01 or after 2040-02-06 06:28:15 UTC) is refused, the file untouched. A type
// that exiftool cannot write at all (AVI) is Skipped with exiftool's reason.
// Throws qs::Error when exiftool cannot be started for a one-shot run.
ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date, qint64 worker);

// Why the file at path may not be rewritten, empty when it may: the system's own answer for
// the effective user, which for root is yes for every file, so a file that has no write bit for
// anyone is refused as well; and a file with more than one name, which a new file would part.
QString unwritable(const QString& path);

// Starts exiftool once, without waiting, so that it is warm when the workers need it. The
// support folder is created when missing. Throws qs::Error when exiftool is there and cannot
// be started.
void startengine();

} // namespace qs
