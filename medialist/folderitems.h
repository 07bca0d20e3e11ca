#pragma once

#include <QString>

// How the loaders look at the items of a folder.
namespace qs {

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
