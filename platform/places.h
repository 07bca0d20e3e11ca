#pragma once

#include <QString>

namespace qs::places {

// The application folder Quillstamp.app. Taken from QUILLSTAMP_APP_DIR when that is set
// (tests point it at a folder of their own), else from the running executable, which
// sits in Quillstamp.app/Contents/MacOS.
QString applicationFolder();
void setApplicationFolder(const QString& folder); // empty: back to the default

QString executableFolder(); // Contents/MacOS: half_mt, gpr_tool
QString resourcesFolder();  // Contents/Resources: datetack, exiftool/, the manual

QString exiftoolPath(); // resources/exiftool/exiftool
QString datetackPath(); // resources/datetack

// The support folder in the user's application-data folder, created when missing.
QString supportFolder();
inline constexpr const char* kSupportFolderName = "org.quillstamp.Quillstamp";

QString picturesFolder();

// An argument for a child process that names a file: a path that begins with a dash
// would be read as an option, so it gets "./" in front.
QString pathArgument(const QString& path);

} // namespace qs::places
