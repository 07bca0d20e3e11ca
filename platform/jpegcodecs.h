#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// JPEG 2000 (through OpenJPEG) and JPEG XL (through libjxl), which Qt 6 cannot read here.
// The format is told by the file's signature, never by its name. Nothing here raises: a file
// that is not of the format, or that cannot be decoded, gives an invalid size or a null image.
namespace qs::jpegcodecs {

// A JP2 file (its signature box) or a bare JPEG 2000 codestream.
bool isJpeg2000(const QString& path);
// A JPEG XL file (its container or a bare codestream).
bool isJpegXl(const QString& path);

// The stored size of the picture, from the header alone (no pixel is decoded).
QSize jpeg2000Size(const QString& path);
QSize jpegXlSize(const QString& path);

// The picture, at its stored size or, when scaledTo is valid, resampled to exactly that size
// (JPEG 2000 is then decoded at the smallest of its resolution levels that is at least that
// large). The result is Format_RGB32, or Format_ARGB32 when the picture has transparency.
QImage decodeJpeg2000(const QString& path, QSize scaledTo = QSize());
QImage decodeJpegXl(const QString& path, QSize scaledTo = QSize());

} // namespace qs::jpegcodecs
