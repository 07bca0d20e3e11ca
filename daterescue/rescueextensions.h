#pragma once

#include <QStringList>

// The endings of the file names that the Date Rescue loaders admit. The drop and the folder
// scan keep a list each, and the two differ on purpose: only a drop admits Sony RAW files
// (".SR2", ".ARW"), only the scan admits MPEG videos (".MPEG", ".MPE", ".MPG"). Each entry is
// compared with the end of a name over its own length, letter case ignored.
namespace qs {

const QStringList& rescuedropextensions(); // 36 endings
const QStringList& rescuescanextensions(); // 37 endings

} // namespace qs
