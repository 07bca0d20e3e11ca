#pragma once

#include "mediadates/writeresult.h"

#include <QString>

namespace qs {

// How long a writer waits after exiftool has ended before it goes on.
inline constexpr double kAfterToolPauseSeconds = 1.5;

// The way a file's embedded date is written, chosen by the end of its name.
enum class ExifRoute {
    None,      // not written: no exiftool, no file, or a type the writer does not know
    Xmp,       // JPEG and DNG: the XMP toolkit, in place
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
// Throws qs::Error for what the caller has to handle: exiftool that cannot be started, and a
// leftover exiftool copy ("<path>_original") that cannot be removed or put back.
ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date, qint64 worker);

// Starts exiftool once, without waiting, so that it is warm when the workers need it. The
// support folder is created when missing. Throws qs::Error when exiftool is there and cannot
// be started.
void startengine();

} // namespace qs
