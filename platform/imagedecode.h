#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decoding pictures for the screen: the first image of a photo at full or reduced size, and
// small thumbnails. Pixels are given as stored; nothing here rotates a picture by its
// orientation tag. Nothing here raises: a file that cannot be decoded gives a null image.
namespace qs::imagedecode {

// The stored size of the first image, read from the header without decoding pixels; an
// invalid size when no decoder here takes the file. OpenJPEG (JPEG 2000) and libjxl (JPEG XL)
// by the file's signature, Qt's readers (JPEG, PNG, TIFF, GIF, BMP, WebP, PPM) and libheif
// (HEIC, HEIF, AVIF) are asked; camera RAW is left to the converter programs. Only regular
// files are opened (a named pipe would wait for a writer for ever).
QSize storedSize(const QString& path);

// The first image, at its stored size or, when scaledTo is valid, resampled to exactly that
// size (a JPEG is then already reduced by libjpeg while it is decoded).
QImage firstImage(const QString& path, QSize scaledTo = QSize());

// A thumbnail no larger than maxPixels on its longer side: the preview stored in the file
// (the EXIF thumbnail, exiv2's previews of camera RAW, libheif's thumbnail images) when it has
// one, otherwise the first image decoded at reduced size. A picture smaller than maxPixels is
// not enlarged.
QImage thumbnail(const QString& path, int maxPixels);

// The size, in proportion, that fits within maxPixels on its longer side; a smaller size stays
// as it is.
QSize boundedSize(QSize size, int maxPixels);

} // namespace qs::imagedecode
