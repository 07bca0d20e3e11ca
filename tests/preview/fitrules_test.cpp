/*
 * Checks the size, time and routing rules of the preview against tables of inputs and expected
 * results. No media file is read: sizes, durations and names go straight into the rule functions.
 * The expected sizes include the pixels lost by cutting off fractions, so they must not be rounded
 * to tidier values.
 */
#include "preview/fitrules.h"
#include "tests/preview/mediafiles.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {
struct Fit {
    QSize picture;
    QSize expected;
};
} // namespace

// The tighter side sets the scale and fractions are cut off: for 2000 x 200 the width decides,
// 488/2000 = 0.244, and 200 x 0.244 = 48.8 becomes 48. For 534 x 300 the 32-bit value of 250/300
// lies just under the exact one, so the width is 444 and not 445.
TEST(FitRules, PreviewFitsTheViewerWith32BitRatios) {
    const QSize viewer(488, 250);
    const Fit table[] = {
        {{534, 300}, {444, 250}},   {{1000, 700}, {357, 250}},  {{3000, 4000}, {187, 250}},
        {{4000, 3000}, {333, 250}}, {{1500, 1000}, {375, 250}}, {{400, 200}, {400, 200}},
        {{1008, 756}, {333, 250}},  {{2000, 200}, {488, 48}},   {{1, 1}, {1, 1}},
    };
    for (const Fit& fit : table)
        EXPECT_EQ(fitpreview(fit.picture, viewer), fit.expected) << fit.picture;
}

// One side above 4000 is enough to divide both by four: 4001 x 10 becomes 1000 x 2, while 4000 x
// 4000 stays as it is.
TEST(FitRules, QuarterReductionAboveFourThousandPixels) {
    const Fit table[] = {
        {{6000, 4000}, {1500, 1000}}, {{4032, 3024}, {1008, 756}}, {{4000, 4000}, {4000, 4000}},
        {{3000, 4001}, {750, 1000}},  {{4001, 10}, {1000, 2}},     {{640, 480}, {640, 480}},
    };
    for (const Fit& fit : table)
        EXPECT_EQ(quarterreduction(fit.picture), fit.expected) << fit.picture;
    EXPECT_EQ(fitpreview(quarterreduction(QSize(6000, 4000)), QSize(488, 250)), QSize(375, 250));
}

// Wider than high gives 160 wide; the rest, squares included, get 120 high. Small pictures are
// enlarged here, unlike in the preview.
TEST(FitRules, ThumbnailIs160WideOr120High) {
    const Fit table[] = {
        {{4000, 3000}, {160, 119}},
        {{1920, 1080}, {160, 89}},
        {{6000, 4000}, {160, 106}},
        {{3000, 4000}, {89, 120}},
        {{1080, 1920}, {67, 120}},
        {{500, 500}, {120, 120}},
        {{5000, 4000}, {160, 128}},
        {{161, 160}, {160, 159}},
        {{10, 10}, {120, 120}},
        // Reading an entry fits it again.
        {{160, 119}, {160, 118}},
        {{89, 120}, {88, 120}},
        {{120, 120}, {120, 120}},
    };
    for (const Fit& fit : table)
        EXPECT_EQ(fitthumbnail(fit.picture), fit.expected) << fit.picture;
}

// Half the duration, but at least 1: 1.5 would give 0.75 and is raised to 1.
TEST(FitRules, FrameTime) {
    const std::pair<double, double> table[] = {
        {200, 69.69}, {111, 69.69}, {110, 55}, {1.5, 1}, {0.4, 1}, {2, 1}, {0, 1}, {10, 5},
    };
    for (const auto& [duration, expected] : table)
        EXPECT_DOUBLE_EQ(frametime(duration), expected) << duration;
}

TEST(FitRules, RoutesByTheEndOfTheNameInAnyLetterCase) {
    const std::pair<const char*, PreviewKind> preview[] = {
        {"/a/IMG_1.JPG", PreviewKind::Photo}, {"/a/img_1.jpg", PreviewKind::Photo},
        {"/a/Img_1.Jpg", PreviewKind::Photo}, {"/a/clip.mov", PreviewKind::Video},
        {"/a/clip.MQV", PreviewKind::Video},  {"/a/a.3gpp", PreviewKind::Video},
        {"/a/b.qt", PreviewKind::Video},      {"/a/x.orf", PreviewKind::Photo},
        {"/a/g.GPR", PreviewKind::Photo},     {"/a/p.avif", PreviewKind::Other},
        {"/a/notes.txt", PreviewKind::Other}, {"/a/movie.mp4.jpg", PreviewKind::Photo},
    };
    for (const auto& [path, kind] : preview)
        EXPECT_EQ(previewkind(QString::fromUtf8(path)), kind) << path;

    // An ORF is a photo for the preview but has its own route here, so the two tables can't be
    // merged.
    const std::pair<const char*, ThumbnailRoute> routes[] = {
        {"/a/clip.MQV", ThumbnailRoute::VideoFrame},
        {"/a/clip.mov", ThumbnailRoute::VideoFrame},
        {"/a/clip.Mp4", ThumbnailRoute::VideoFrame},
        {"/a/x.orf", ThumbnailRoute::HalfMt},
        {"/a/x.MRW", ThumbnailRoute::HalfMt},
        {"/a/g.gpr", ThumbnailRoute::GprTool},
        {"/a/p.JPG", ThumbnailRoute::DecoderThumbnail},
        {"/a/c.CR3", ThumbnailRoute::DecoderThumbnail},
        {"/a/h.heic", ThumbnailRoute::DecoderThumbnail},
    };
    for (const auto& [path, route] : routes)
        EXPECT_EQ(thumbnailroute(QString::fromUtf8(path)), route) << path;
}
