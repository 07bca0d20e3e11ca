#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qs {

// The photo at path decoded for the preview: the first image as stored (a GPR photo through
// gpr_tool), a quarter of each side when a side is greater than 4000; when that fails, the
// picture that half_mt makes of it (a camera RAW). A null image when nothing gives one.
QImage loadpicture(const QString& path);

// The same picture already fitted into a viewer of the given size (fitpreview). Decoding goes
// straight to that size where the decoder can, so a large JPEG is never decoded in full.
QImage loadpicture(const QString& path, QSize viewer);

} // namespace qs
