#include "mediadates/mediacheck.h"
#include "platform/imagedecode.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"
#include "tests/support/appfolder.h"
#include "tests/support/shapes.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

const QSize kViewer(488, 250);

class Shapes : public ::testing::Test {
protected:
    void SetUp() override { QDir(thumbnailcachefolder()).removeRecursively(); }
    AppFolder app;
    QTemporaryDir media;

    static QImage entry(const QString& path) {
        return QImageReader(thumbnailcachepath(path)).read();
    }
};

// Whether an entry has the thumbnail's shape for a picture of the stored size: 160 wide or
// 120 high, the other side in proportion. A photo's thumbnail is decoded at reduced size
// before it is fitted, so that side can be a pixel shorter than the stored size would give.
::testing::AssertionResult fitsThumbnailOf(QSize entry, QSize stored) {
    const bool landscape = stored.height() < stored.width();
    const double exact = landscape ? 160.0 * stored.height() / stored.width()
                                   : 120.0 * stored.width() / stored.height();
    const int fixed = landscape ? entry.width() : entry.height();
    const int other = landscape ? entry.height() : entry.width();
    if (fixed == (landscape ? 160 : 120) && std::abs(other - exact) < 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << entry << " is not the thumbnail of " << stored;
}

} // namespace

// Where the decoders branch: odd sizes, grey, CMYK, progressive, 16 bits, 10 bits, alpha.
TEST_F(Shapes, PhotosPassTheCheckAndKeepTheirPictureInThumbnailAndPreview) {
    for (const PhotoShape& shape : photoShapes()) {
        SCOPED_TRACE(shape.name);
        const QString path = makePhoto(media.path(), shape);
        EXPECT_TRUE(ispicgood(path));
        EXPECT_TRUE(ispicgood(path, imagesource::Decode::Full));
        EXPECT_EQ(imagedecode::storedSize(path), shape.size);

        loadpicturefile(path);
        const QImage thumbnail = entry(path);
        EXPECT_TRUE(fitsThumbnailOf(thumbnail.size(), shape.size));
        EXPECT_TRUE(showsBothHalves(thumbnail, shape.look));

        const QImage preview = loadpicture(path, kViewer);
        EXPECT_EQ(preview.size(), fitpreview(shape.size, kViewer));
        EXPECT_TRUE(showsBothHalves(preview, shape.look));
        const QImage full = loadpicture(path);
        EXPECT_EQ(full.size(), shape.size);
        EXPECT_TRUE(showsBothHalves(full, shape.look));
    }
}

// The entry shows the frame as stored: the rotation tag is not applied, as the platform's
// frame generator does not apply it by default.
TEST_F(Shapes, VideosGiveAFrameOfTheirStoredShape) {
    for (const VideoShape& shape : videoShapes()) {
        SCOPED_TRACE(shape.name);
        const QString path = makeVideo(media.path(), shape);
        EXPECT_TRUE(ispicgood(path));
        loadpicturefile(path);
        const QImage thumbnail = entry(path);
        EXPECT_EQ(thumbnail.size(), fitthumbnail(shape.size));
        EXPECT_TRUE(showsBothHalves(thumbnail));
    }
}
