#pragma once

#include "platform/imagesource.h"

#include <QString>

namespace qs {

// The media check: whether the file is a photo or video that the system can work with.
// Videos of the listed kinds and GoPro GPR photos pass by their extension alone, without
// the file being opened; everything else passes when its first image can be created.
// Loaders check from the header (no pixel decoded); the EXIF date writer decodes the whole
// image after exiftool has rewritten a photo, since there the question is whether the file
// is still intact.
bool ispicgood(const QString& path, imagesource::Decode depth = imagesource::Decode::Header);

} // namespace qs
