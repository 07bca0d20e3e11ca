#pragma once

#include <QString>
#include <optional>

// Reading image files: the property dictionaries of image 0 (through exiv2), and later the
// lazily decoded first image and thumbnails.
namespace qs::imagesource {

// Prepares the metadata library for use from several threads. Runs its work once;
// every reader calls it, and start-up calls it early.
void initialize();

// The Exif DateTimeDigitized text of the file's first image, exactly as stored.
// None when the file cannot be opened as an image, has no properties, no Exif block or
// no such entry.
std::optional<QString> exifDateTimeDigitized(const QString& path);

} // namespace qs::imagesource
