#include "preview/previewpicture.h"

#include "platform/imagedecode.h"
#include "preview/converters.h"
#include "preview/fitrules.h"

#include <functional>

namespace qs {

namespace {
using FinalSize = std::function<QSize(QSize picture)>;

// Decodes the first image of file at the size that finalSize gives for the picture's size
// after the quarter reduction (or, with reduce false, its stored size).
QImage decodeat(const QString& file, bool reduce, const FinalSize& finalSize) {
    const QSize stored = imagedecode::storedSize(file);
    if (!stored.isValid() || stored.isEmpty())
        return {};
    const QSize picture = reduce ? quarterreduction(stored) : stored;
    const QSize target = finalSize(picture);
    if (target.isEmpty())
        return {};
    return imagedecode::firstImage(file, target == stored ? QSize() : target);
}

QImage load(const QString& path, const FinalSize& finalSize) {
    const auto reduced = [&](const QString& file) { return decodeat(file, true, finalSize); };
    if (isgpr(path))
        return gprconversion(path, reduced);
    QImage picture = reduced(path);
    if (!picture.isNull())
        return picture;
    // The RAW fallback; its picture is taken as it comes, without the quarter reduction.
    return halfmtconversion(path, HalfMtOutput::Tiff,
                            [&](const QString& tiff) { return decodeat(tiff, false, finalSize); });
}
} // namespace

QImage loadpicture(const QString& path) {
    return load(path, [](QSize picture) { return picture; });
}

QImage loadpicture(const QString& path, QSize viewer) {
    return load(path, [viewer](QSize picture) { return fitpreview(picture, viewer); });
}

} // namespace qs
