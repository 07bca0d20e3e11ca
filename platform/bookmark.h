#pragma once

#include <QByteArray>
#include <QString>

// The remembered backup folder. Linux has no security-scoped bookmarks: the bookmark data
// of a folder is its path, and the bookmark file in the support folder holds exactly those
// bytes, with no header and no line end.
namespace qs::bookmark {

inline constexpr const char* kBookmarkFileName = "scopedfolder.sf";

// The bookmark data of a folder: its path in the file-name encoding.
QByteArray createBookmarkData(const QString& folder);

// scopedfolder.sf in the support folder (the folder is created when missing).
QString bookmarkFilePath();

// Replaces the bookmark file whole with data: a new file beside it, then one rename, so a
// reader never sees half of it. Raises PlatformError when it cannot be written.
void writeBookmarkFile(const QByteArray& data);

} // namespace qs::bookmark
