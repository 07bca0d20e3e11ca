#include "platform/videoframes.h"
#include "tests/support/damaged.h"
#include "tests/support/fixtures.h"
#include "tests/support/shapes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {
constexpr std::chrono::milliseconds kLimit{60000};

// The middle of the clip, as the thumbnails take it.
double middleOf(double duration) {
    return duration / 2;
}
} // namespace

// swscale's vector code writes whole blocks of pixels, past the end of a row whose width is
// no multiple of its block; the frame must still come out whole, in its stored size and
// orientation, whatever the chroma layout and bit depth.
TEST(VideoFrames, FramesOfTheShapesThatCamerasWrite) {
    QTemporaryDir folder;
    for (const VideoShape& shape : videoShapes()) {
        SCOPED_TRACE(shape.name);
        const QString path = makeVideo(folder.path(), shape);
        const QImage frame = videoframes::frameAt(path, &middleOf, kLimit);
        EXPECT_EQ(frame.size(), shape.size);
        EXPECT_TRUE(showsBothHalves(frame));
    }
}

// A song's cover is a stream of its own, marked as an attached picture: there is nothing to
// seek in it (FFmpeg's Ogg reader aborts the process when asked to). A song under a video's
// name gives its cover as it is stored, and one without a cover gives no frame; a video with a
// cover gives a frame of its video.
TEST(VideoFrames, ACoverIsThePictureOnlyOfAFileWithoutVideo) {
    QTemporaryDir folder;
    const QImage cover(
        makeImage(folder.path(), QStringLiteral("cover.png"), QSize(kCoverWidth, kCoverHeight)));
    for (const QString& path : makeMisnamedSongs(folder.path())) {
        const QString name = QFileInfo(path).fileName();
        SCOPED_TRACE(name.toStdString());
        const bool hasCover = name.contains(QStringLiteral("cover"));
        EXPECT_EQ(videoframes::coversOnly(path, kLimit), hasCover);
        const QImage frame = videoframes::frameAt(path, &middleOf, kLimit);
        if (hasCover) {
            ASSERT_EQ(frame.size(), cover.size());
            EXPECT_LT(meanDifference(frame, cover), 6);
        } else {
            EXPECT_TRUE(frame.isNull());
        }
    }

    const QString clip = makeVideo(folder.path(), QStringLiteral("clip.mp4"));
    const QString withCover = folder.filePath(QStringLiteral("clip with cover.mp4"));
    runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), clip,
             QStringLiteral("-i"), folder.filePath(QStringLiteral("cover.png")),
             QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
             QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"),
             QStringLiteral("-disposition:v:1"), QStringLiteral("attached_pic"), withCover});
    EXPECT_FALSE(videoframes::coversOnly(withCover, kLimit));
    EXPECT_EQ(videoframes::frameAt(withCover, &middleOf, kLimit).size(), QSize(160, 120));
}
