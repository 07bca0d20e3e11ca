#pragma once

#include <QString>
#include <QStringList>

// The extension lists of the loaders. Each loader keeps its own lists, and they differ on
// purpose: a list decides the media kind under which a file's dates are read, and the
// drop's accepted list decides which dropped files are added at all. Every entry is a dot
// and upper-case letters or digits, compared with the end of a file name over the entry's
// own length, letter case ignored.
namespace qs {

struct LoaderLists {
    QStringList photos; // media kind "pic"
    QStringList videos; // media kind "mov"
};

const LoaderLists& fileloaderlists(); // Load Files: 29 photo, 11 video extensions
const LoaderLists& folderscanlists(); // the folder scan: 30 photo, 11 video extensions
const LoaderLists& droplists();       // drops: 29 photo, 10 video extensions
// The extensions of the files that a drop adds (39, the drop's photo and video lists).
const QStringList& dropaccepted();

// The media kind of a file by the end of its name: "pic" for the photo list, "mov" for
// the video list, "no" for ".MTS". A name that ends in none of them has passed the media
// check through the image decoder alone, so it is read as a photo.
QString mediakind(const QString& name, const LoaderLists& lists);

// The type filters of Load Folders.
// The 31 menu texts in menu order; the menu has a separator after the 3rd and the 22nd.
const QStringList& typefiltermenutexts();
inline constexpr int kTypeFilterSeparatorsAfter[] = {3, 22};
// The entry that stands when the menu is dismissed without a choice.
inline constexpr const char* kIncludeAllSupportedFileTypes = "Include All Supported File Types";
// The extensions of the filter whose menu text equals text, letter case ignored; any
// other text gives the default list.
QStringList typefilterextensions(const QString& text);

} // namespace qs
