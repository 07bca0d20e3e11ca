#include "platform/videoframes.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"
#include "tests/support/appfolder.h"
#include "tests/support/damaged.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

// Every file that exists gets a thumbnail entry, a blank one when no picture can be made of
// it (120 x 120 for a video, 10 x 10 otherwise); the preview and the frame grab give a
// picture or none. Nothing is written beside the files.
TEST(DamagedPictures, EveryFileGetsAnEntryAndAPictureOrNone) {
    AppFolder app;
    QFile::link(QStringLiteral(QS_TEST_APP_DIR "/Contents/MacOS/half_mt"),
                app.executables() + QStringLiteral("/half_mt"));
    QDir(thumbnailcachefolder()).removeRecursively();
    const QStringList& corpus = damagedCorpus();
    const QString folder = QFileInfo(corpus.first()).absolutePath();
    const QStringList before = entries(folder);
    const QSize viewer(488, 250);
    const auto middle = [](double duration) { return frametime(duration); };
    HangWatch watch;
    for (const QString& path : corpus) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        watch.step(path);
        loadpicturefile(path);
        const QString entry = thumbnailcachepath(path);
        const QImage written = QImageReader(entry).read();
        ASSERT_FALSE(written.isNull());
        EXPECT_NO_THROW(loadpicturefast(entry));
        const bool video = thumbnailroute(path) == ThumbnailRoute::VideoFrame;
        const QImage frame = videoframes::frameAt(path, middle, std::chrono::seconds(60));
        if (video && frame.isNull()) {
            EXPECT_EQ(written.size(), QSize(120, 120));
        }
        if (QFileInfo(path).size() == 0) {
            EXPECT_EQ(written.size(), video ? QSize(120, 120) : QSize(10, 10));
        }
        const QImage preview = loadpicture(path, viewer);
        if (!preview.isNull()) {
            EXPECT_LE(preview.width(), viewer.width());
            EXPECT_LE(preview.height(), viewer.height());
        }
    }
    EXPECT_EQ(entries(folder), before);
}
