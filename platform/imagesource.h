#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Exiv2 {
class Image;
}

// Reading image files: the property dictionaries of image 0 (through exiv2) and the test of
// the first image. Only regular files are opened (a link counts as its target): opening a
// named pipe would wait for a writer for ever.
namespace qs::imagesource {

// Whether path is a regular file, or a link to one.
bool isRegularFile(const QString& path);

// Prepares the metadata library for use from several threads. Runs its work once;
// every reader calls it, and start-up calls it early.
void initialize();

// exiv2's image of the file with its metadata read, or none when the file cannot be opened
// or read, or when its content, by exiv2's own detection, is none of the photo formats whose
// metadata is read here (JPEG, TIFF and the camera RAW formats built on it, PNG, WebP,
// JPEG 2000, HEIF/AVIF/CR3, CRW, MRW, RAF, ORF, RW2). exiv2's readers of sound and video
// containers (RIFF, QuickTime, Matroska, ASF) write past their buffers on damaged files and
// are never reached, whatever a file is named.
std::shared_ptr<Exiv2::Image> openMetadata(const QString& path);

// The Exif DateTimeOriginal and DateTimeDigitized texts of the file's first image, exactly as
// stored, from one read of the file. Each is none when the file cannot be opened as an image,
// has no properties, no Exif block or no such entry.
struct ExifDateTexts {
    std::optional<QString> original;
    std::optional<QString> digitized;
};
ExifDateTexts exifDateTexts(const QString& path);

// How far hasFirstImage goes to prove a file's first image.
enum class Decode {
    Header, // parse the header and the image's size; no pixel is decoded
    Full,   // decode the first image completely
};

// Whether the file's first image can be created, by OpenJPEG (JPEG 2000) and libjxl (JPEG XL)
// for files with their signatures, else by Qt's readers (JPEG, PNG, TIFF, GIF, BMP, WebP),
// libheif (HEIC, HEIF, AVIF) or LibRaw (camera RAW), tried in that order.
// Never raises: any failure of a decoder is a no.
bool hasFirstImage(const QString& path, Decode depth);

} // namespace qs::imagesource
