#pragma once

#include <QImage>
#include <QString>

// The thumbnail cache: one small JPEG per loaded media file in the folder temppic of the
// support folder, which the list paints in the file's row.
namespace qs {

// The cache folder, temppic in the support folder.
QString thumbnailcachefolder();
// The entry's file name: the media file's name without its extension, a dash, a short hash
// of its absolute path and ".jpg". Two files of one name in different folders, or a photo
// and a video of one base name, get two entries.
QString thumbnailcachename(const QString& mediaPath);
// The entry's full path; the builder writes it and the list painting reads it.
QString thumbnailcachepath(const QString& mediaPath);

// The blank picture of a file of which no picture could be made.
QImage blankpicture();

// Builds the cache entry of the media file at path: a frame of a video, half_mt's picture of
// an ORF or MRW photo, gpr_tool's of a GPR photo, else the decoder's thumbnail, fitted to 160
// wide or 120 high; the blank picture when none could be made (a video whose frame cannot
// be made gives a blank entry of 120 x 120). Nothing happens when the file does not exist.
// Never raises: a file that fails (an unwritable cache folder included) never stops a load.
void loadpicturefile(const QString& path);

// The picture of the cache entry at path, fitted again to 160 wide or 120 high; the blank
// picture when the entry does not exist. Raises Error when the entry cannot be decoded.
QImage loadpicturefast(const QString& path);

} // namespace qs
