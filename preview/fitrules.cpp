/*
 * Works out picture sizes in whole pixels, picks the moment of a video's thumbnail frame and sorts
 * paths by their ending. The functions share no changing state, so the order of calls does not
 * matter. The two fitting functions form a ratio from the original sides, round it to float and
 * truncate the result, so the rounding can cost a pixel. quarterreduction uses the exact factor
 * 0.25 instead.
 */
#include "preview/fitrules.h"

#include "platform/names.h"

#include <QStringList>
#include <cmath>

namespace qs {

namespace {
// A product of an integer side and a 32-bit ratio, formed in double precision and truncated
// toward zero.
int times(int side, float ratio) {
    return int(std::trunc(double(side) * double(ratio)));
}
int over(int side, float ratio) {
    return int(std::trunc(double(side) / double(ratio)));
}
} // namespace

QSize fitpreview(QSize picture, QSize viewer) {
    int w = picture.width();
    int h = picture.height();
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    // A negative viewer side counts as zero, which makes the result 0 x 0.
    const int W = std::max(viewer.width(), 0);
    const int H = std::max(viewer.height(), 0);
    const float rh = float(double(h) / double(w));
    const float rw = float(double(w) / double(h));
    // Width is limited first, then height, and the pass repeats if a side is still too long. For
    // 534 x 300 in 488 x 250 the width step gives 488 x 274; 274 is over 250, so the height step
    // takes 250 times 1.78, which as a float falls just under 445, hence 444 x 250.
    do {
        if (W < w) {
            w = W;
            h = times(w, rh);
        }
        if (H < h) {
            h = H;
            w = times(h, rw);
        }
    } while (w > W || h > H);
    return QSize(w, h);
}

QSize quarterreduction(QSize picture) {
    // 6000 x 4000 becomes 1500 x 1000, while 4000 x 3000 stays; 4001 x 3 becomes 1000 x 0.
    if (picture.width() > kQuarterReductionLimit || picture.height() > kQuarterReductionLimit)
        return QSize(int(std::trunc(picture.width() * 0.25)),
                     int(std::trunc(picture.height() * 0.25)));
    return picture;
}

QSize fitthumbnail(QSize picture) {
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    // A square takes the second branch and becomes 120 x 120. 4000 x 3000 gives 160 x 119, because
    // 4/3 as a float is slightly too large and 160 divided by it falls just short of 120.
    if (h < w)
        return QSize(160, over(160, float(double(w) / double(h))));
    return QSize(over(120, float(double(h) / double(w))), 120);
}

double frametime(double duration) {
    if (duration > 110)
        return 69.69;
    // Half the duration, but at least one second: 60 gives 30, and 0 gives 1.
    return std::max(duration * 0.5, 1.0);
}

PreviewKind previewkind(const QString& path) {
    static const QStringList videos{
        QStringLiteral(".MOV"),  QStringLiteral(".MTS"), QStringLiteral(".AVI"),
        QStringLiteral(".M4V"),  QStringLiteral(".MP4"), QStringLiteral(".3GP"),
        QStringLiteral(".3GPP"), QStringLiteral(".3G2"), QStringLiteral(".3GP2"),
        QStringLiteral(".MOOV"), QStringLiteral(".QT"),  QStringLiteral(".MQV"),
        QStringLiteral(".MPEG"), QStringLiteral(".MPE"), QStringLiteral(".MPG")};
    static const QStringList photos{
        QStringLiteral(".PNG"),  QStringLiteral(".JPG"),  QStringLiteral(".JPEG"),
        QStringLiteral(".JFIF"), QStringLiteral(".JPE"),  QStringLiteral(".CR2"),
        QStringLiteral(".TIF"),  QStringLiteral(".TIFF"), QStringLiteral(".HIF"),
        QStringLiteral(".HEIF"), QStringLiteral(".HEIC"), QStringLiteral(".CR3"),
        QStringLiteral(".PEF"),  QStringLiteral(".JXL"),  QStringLiteral(".JP2"),
        QStringLiteral(".JPX"),  QStringLiteral(".MEF"),  QStringLiteral(".RAF"),
        QStringLiteral(".RW2"),  QStringLiteral(".SRW"),  QStringLiteral(".DNG"),
        QStringLiteral(".GPR"),  QStringLiteral(".MRW"),  QStringLiteral(".NRW"),
        QStringLiteral(".SR2"),  QStringLiteral(".ARW"),  QStringLiteral(".NEF"),
        QStringLiteral(".ORF")};
    if (endsWithAny(path, videos))
        return PreviewKind::Video;
    if (endsWithAny(path, photos))
        return PreviewKind::Photo;
    return PreviewKind::Other;
}

ThumbnailRoute thumbnailroute(const QString& path) {
    // The same endings as the videos in previewkind, in another order.
    static const QStringList videos{
        QStringLiteral(".MOV"), QStringLiteral(".MTS"),  QStringLiteral(".M4V"),
        QStringLiteral(".MP4"), QStringLiteral(".MOOV"), QStringLiteral(".QT"),
        QStringLiteral(".MQV"), QStringLiteral(".3GP"),  QStringLiteral(".3GPP"),
        QStringLiteral(".3G2"), QStringLiteral(".3GP2"), QStringLiteral(".MPEG"),
        QStringLiteral(".MPE"), QStringLiteral(".AVI"),  QStringLiteral(".MPG")};
    static const QStringList halfmt{QStringLiteral(".ORF"), QStringLiteral(".MRW")};
    if (endsWithAny(path, videos))
        return ThumbnailRoute::VideoFrame;
    if (endsWithAny(path, halfmt))
        return ThumbnailRoute::HalfMt;
    if (isgpr(path))
        return ThumbnailRoute::GprTool;
    // Every other ending lands here, also those that previewkind calls Other.
    return ThumbnailRoute::DecoderThumbnail;
}

bool isgpr(const QString& path) {
    return path.endsWith(QStringLiteral(".GPR"), Qt::CaseInsensitive);
}

} // namespace qs
