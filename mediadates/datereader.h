#pragma once

#include "mediadates/datevalue.h"

#include <QString>
#include <chrono>

namespace qs {

// The three dates of one media file as the date reader found them.
struct filedates {
    DateValue creationdate;
    DateValue modificationdate;
    DateValue exifdate;
    QString exiftest; // "good" when exifdate was read from the file's metadata, else "bad"
};

// How long a reader waits for exiftool before it kills it and counts the read as failed.
inline constexpr std::chrono::milliseconds kToolReadTimeout{60000};
// Tests shorten the wait; zero or less restores kToolReadTimeout.
void settoolreadtimeout(std::chrono::milliseconds timeout);

// The embedded dates that only exiftool finds are read by the calling thread's kept exiftool
// (platform/keptexiftool) with a one-shot run as its fallback; false reads with one-shot runs
// only (tests and benchmarks compare the two).
void setkepttoolreads(bool kept);

// Reads the creation, modification and embedded date of the file at path. kind is "pic"
// for a photo, "mov" for a video and "no" for a file whose embedded date is not read.
// Never changes the file; a missing file gives the current moment three times and "bad".
filedates getfiledate(const QString& path, const QString& kind);

} // namespace qs
