/*
 * Hands a picture to the heiclayout program as a PNG beside the target, with the layout's fields
 * as text, and checks that a file came out.
 */
#include "tests/support/heiclayouts.h"

#include "tests/support/fixtures.h"

#include <QFileInfo>
#include <QStringList>

namespace qs::test {

void writeHeic(const QString& path, const QImage& picture, const HeicLayout& layout) {
    // 16 bits a channel carry a 10-bit picture to the encoder.
    const QString png = path + QStringLiteral(".png");
    ASSERT_TRUE(
        picture.convertToFormat(layout.bits > 8 ? QImage::Format_RGBX64 : QImage::Format_RGB32)
            .save(png));
    // The order must match how the program reads its arguments. An unset tile goes over as -1 and
    // -1, which asks for one piece.
    runTool(QStringLiteral(QS_HEICLAYOUT_PROGRAM),
            {path, png, QString::number(layout.orientation), QString::number(layout.matrix),
             QString::number(layout.fullRange ? 1 : 0), QString::number(layout.bits),
             QString::fromLatin1(layout.chroma), QString::number(layout.cropBox ? 1 : 0),
             QString::number(layout.tile.width()), QString::number(layout.tile.height())});
    ASSERT_TRUE(QFileInfo(path).isFile());
}

} // namespace qs::test
