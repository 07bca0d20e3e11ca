#pragma once

#include "tests/support/printers.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

// Media of the shapes that real cameras and phones write: odd widths, portrait frames, every
// common chroma layout, 10-bit HEVC, rotation tags and sound as the first track. Each picture
// is split down the middle, the left half kLeft and the right half kRight, so that a
// decoder that loses its place in a row (a wrong stride or a lost column) shows it.
namespace qs::test {

inline const QColor kLeft(220, 30, 30);
inline const QColor kRight(40, 90, 220);

struct VideoShape {
    const char* name;        // the file name; its extension chooses the container
    QSize size;              // the stored frame size
    const char* codec;       // the ffmpeg encoder
    const char* pixelFormat; // as ffmpeg names it
    int rotation = 0;        // the display rotation tag, in degrees
    bool audioFirst = false; // a sound track ahead of the video track
};
const std::vector<VideoShape>& videoShapes();
// A one-second clip of the shape, made by ffmpeg.
QString makeVideo(const QString& folder, const VideoShape& shape);

// How the halves of a photo look once decoded for the screen.
enum class Look {
    Colour,           // kLeft and kRight
    Grey,             // their grey levels
    RightTransparent, // kLeft, and the transparent right half on white
};
struct PhotoShape {
    const char* name; // the file name
    QSize size;       // the stored picture size
    Look look;
    // Writes the split picture of that size to path (ffmpeg, ImageMagick, heif-enc or Qt).
    void (*make)(const QString& path, QSize size);
};
const std::vector<PhotoShape>& photoShapes();
QString makePhoto(const QString& folder, const PhotoShape& shape);
// The colours that a decoded picture of the look shows in its halves.
QColor leftOf(Look look);
QColor rightOf(Look look);

// HEIF files under the brands that cameras, phones and converters put in their file-type box:
// heif-enc's split picture, a HEIC or an AVIF, with the Exif date kHeifBrandsDate (its
// DateTimeDigitized), and then its main brand and its three compatible brands replaced. libheif's
// own file-type check answers by the main brand alone and is sure only of heic, heix and avif.
struct HeifBrands {
    const char* name;   // the file name; one ending in .avif is made as an AVIF
    const char* brands; // the main brand, then the three compatible ones: 16 letters
    bool picture;       // whether it holds a picture that libheif reads
};
const std::vector<HeifBrands>& heifBrands();
inline constexpr QSize kHeifBrandsSize(190, 142);
inline constexpr const char* kHeifBrandsDate = "2019:05:06 07:08:09";
QString makeHeif(const QString& folder, const HeifBrands& shape);

// The colours at a quarter and three quarters of the width in the given row (the last one
// when row is negative).
QColor leftSide(const QImage& image, int row = -1);
QColor rightSide(const QImage& image, int row = -1);
// Whether the picture shows the two halves, in its first and its last row.
bool showsBothHalves(const QImage& image, Look look = Look::Colour, int tolerance = 48);

// The mean of the absolute differences of two pictures of one size, over red, green and blue
// (0 to 255).
double meanDifference(const QImage& a, const QImage& b);

} // namespace qs::test
