#include "platform/videoframes.h"
#include "tests/support/shapes.h"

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
