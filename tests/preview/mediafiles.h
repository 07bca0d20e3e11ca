#pragma once

#include "tests/support/fixtures.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <ostream>

// Media files of the preview tests, made by the real tools.
namespace qs::test {

// A JPEG written by Qt in one colour, with an EXIF thumbnail in another colour when
// thumbnail is valid (exiftool puts it in).
QString makeJpeg(const QString& folder, const QString& name, QSize size, QColor colour,
                 QColor thumbnail = QColor());
// A file of bytes that no decoder takes for a picture or a video.
QString makeJunk(const QString& folder, const QString& name);

// The colour in the middle of a picture.
QColor middle(const QImage& image);
// True when two colours differ by at most tolerance in each channel.
bool near(QColor a, QColor b, int tolerance = 40);

} // namespace qs::test
