#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// HEIC files in the layouts that phones and cameras write and heif-enc cannot: the picture
// turned and mirrored by the file (irot and imir, as EXIF orientations 1 to 8 name them), a
// colour matrix and range of the file's own (nclx), 10 bits, 4:2:2, a crop (clap), and a grid
// of tiles as phones store a photo, itself turned and mirrored. Written through libheif's
// encoder; a grid is put together here from tiles that the encoder wrote one by one.
namespace qs::test {

struct HeicLayout {
    int orientation = 1; // as EXIF numbers it: 1 as stored, 6 turned a quarter clockwise, ...
    int matrix = 6;      // H.273 matrix coefficients: 6 BT.601, 1 BT.709, 9 BT.2020
    bool fullRange = true;
    int bits = 8; // 8 or 10
    const char* chroma = "420";
    // A picture whose size the codec cannot hold (odd) is padded and cropped back by a clap box;
    // libheif's own default wraps it in a grid of one tile instead.
    bool cropBox = false;
    QSize tile = QSize(); // the tiles of a grid; empty for a picture of one piece
};

// Writes picture to path as a HEIC of the layout. The stored picture is the picture as given;
// a decoder that applies the layout's turn and mirror shows it turned and mirrored.
void writeHeic(const QString& path, const QImage& picture, const HeicLayout& layout);

} // namespace qs::test
