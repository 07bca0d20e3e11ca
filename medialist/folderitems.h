#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <vector>

// How the loaders look at the items of a folder.
namespace qs {

// Paths travel as text down to exiftool, and a name that is not valid UTF-8 has no text of its
// own: its bytes that are no UTF-8 come out as U+FFFD, the text of another name perhaps. The
// loaders leave such names out and say so.
//
// Whether a native name or path reads as text that gives the same bytes back.
bool isfaithfulname(const QByteArray& native);
// Whether the text of a path, as a dialog returns it, names one file: false when a part of it
// that holds U+FFFD is, in its folder, the text of a name that is not valid UTF-8 or of more
// than one name. True when no name there reads so (the path then names nothing).
bool namesonefile(const QString& path);
// The native names in a folder, in the order in which the folder lists them, without "." and
// "..". A folder that cannot be read lists nothing.
std::vector<QByteArray> nativenames(const QString& folder);
// The native path, links followed, of what a native path leads to; empty when it leads nowhere.
QByteArray resolvednative(const QByteArray& native);
// The native path of a local file's URL, byte for byte as the URL carries it.
QByteArray nativelocalpath(const QUrl& url);

// The item exists as a regular file, links followed. Pipes, sockets and devices count as
// missing, since opening one to test it as an image could wait for ever.
bool existsasfile(const QString& path);

// Folders that the desktop shows as a single item and that a folder scan neither enters
// nor adds: applications (a name ending in ".app") and bundles (a package extension such as
// ".bundle" or ".photoslibrary", or the bundle layout with Contents/Info.plist). A file is
// neither.
bool isapplication(const QString& path);
bool isbundle(const QString& path);

} // namespace qs
