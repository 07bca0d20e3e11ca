/*
 * Feeds cut, empty, junk and falsely labelled files to the thumbnail builder and the preview
 * loader, and then has several threads build and read thumbnails of good files together.
 * loadpicturefile writes an entry to the cache, thumbnailcachepath tells where it lies, and
 * loadpicturefast reads it back; loadpicture makes the larger preview from the file itself. The
 * tests also count directory entries, to show that nothing stray stays beside the media or in the
 * cache, so each starts with the cache folder removed.
 */
#include "platform/imagedecode.h"
#include "platform/places.h"
#include "platform/videoframes.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"
#include "tests/preview/mediafiles.h"
#include "tests/support/appfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace qs;
using namespace qs::test;

namespace {

class DamagedInput : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries from an earlier test would satisfy the checks for a thumbnail without one being
        // built, and would upset the count of cache files.
        QDir(thumbnailcachefolder()).removeRecursively();
        // The RAW fallback runs on every photo that the decoders here refuse.
        QFile::link(QStringLiteral(QS_TEST_APP_DIR "/Contents/MacOS/half_mt"),
                    app.executables() + QStringLiteral("/half_mt"));
    }
    AppFolder app;
    QTemporaryDir media;

    // A copy of a good file cut to the given share of its bytes.
    QString truncated(const QString& good, const QString& name, double share) const {
        const QByteArray bytes = readAll(good);
        const QString cut = media.filePath(name);
        // The product is rounded down: 1001 bytes at a share of 0.5 leave 500.
        writeAll(cut, bytes.left(int(bytes.size() * share)));
        return cut;
    }
};

// A JPEG whose frame header claims a far larger picture than its data holds.
QByteArray hugeJpegHeader(const QByteArray& jpeg) {
    // 0xFD 0xE8 is 65000 with the high byte first, as JPEG stores it. Written over both height and
    // width, it turns 800 x 600 into 65000 x 65000, over four thousand million pixels, while the
    // compressed data stays as it was. A decoder that reserves memory by the header alone would
    // ask for gigabytes.
    QByteArray patched = jpeg;
    // FF C0 marks a baseline frame. A JPEG coded in another way, such as a progressive one, has a
    // different marker, and the result is then an empty array.
    const int sof = int(patched.indexOf(QByteArray("\xFF\xC0", 2)));
    if (sof < 0)
        return {};
    // Height and width follow the length and the sample precision.
    patched[sof + 5] = char(0xFD);
    patched[sof + 6] = char(0xE8);
    patched[sof + 7] = char(0xFD);
    patched[sof + 8] = char(0xE8);
    return patched;
}

TEST_F(DamagedInput, NoDecoderHangsOrCrashesAndEveryFileGetsAnEntry) {
    const QString folder = media.path();
    const QString jpeg = makeJpeg(folder, QStringLiteral("good.jpg"), QSize(800, 600), Qt::blue);
    const QString png = makeImage(folder, QStringLiteral("good.png"), QSize(800, 600));
    const QString heic = makeHeic(folder, QStringLiteral("good.heic"));
    const QString mp4 = makeVideo(folder, QStringLiteral("good.mp4"));
    const QString mov = makeVideo(folder, QStringLiteral("good.mov"));
    const QString jp2 = makeStill(folder, QStringLiteral("good.jp2"), QSize(800, 600));
    const QString jxl = makeStill(folder, QStringLiteral("good.jxl"), QSize(800, 600));
    const QString dng = makeDng(folder, QStringLiteral("good.dng"), QSize(800, 600));

    // Every name in this list has to be different, as the final count relies on it: 16 cut files,
    // 6 empty, 5 junk and 1 huge make 28, and with the 8 good ones the folder must hold 36.
    QStringList damaged;
    for (const double share : {0.5, 0.05}) {
        // Gives 50 and 5, so the two rounds write cut50.jpg and cut5.jpg and do not overwrite each
        // other.
        const QString tag = QString::number(int(share * 100));
        damaged << truncated(jpeg, QStringLiteral("cut%1.jpg").arg(tag), share)
                << truncated(png, QStringLiteral("cut%1.png").arg(tag), share)
                << truncated(heic, QStringLiteral("cut%1.heic").arg(tag), share)
                << truncated(mp4, QStringLiteral("cut%1.mp4").arg(tag), share)
                << truncated(mov, QStringLiteral("cut%1.mov").arg(tag), share)
                << truncated(jp2, QStringLiteral("cut%1.jp2").arg(tag), share)
                << truncated(jxl, QStringLiteral("cut%1.jxl").arg(tag), share)
                << truncated(dng, QStringLiteral("cut%1.dng").arg(tag), share);
    }
    for (const QString& name :
         {QStringLiteral("empty.jpg"), QStringLiteral("empty.png"), QStringLiteral("empty.heic"),
          QStringLiteral("empty.mp4"), QStringLiteral("empty.tif"), QStringLiteral("empty.dng")}) {
        writeAll(media.filePath(name), QByteArray());
        damaged << media.filePath(name);
    }
    for (const QString& name :
         {QStringLiteral("letter.orf"), QStringLiteral("letter.heic"), QStringLiteral("letter.png"),
          QStringLiteral("letter.mp4"), QStringLiteral("letter.cr2")}) {
        damaged << makeJunk(folder, name);
    }
    const QString huge = media.filePath(QStringLiteral("huge.jpg"));
    writeAll(huge, hugeJpegHeader(readAll(jpeg)));
    damaged << huge;

    for (const QString& file : damaged) {
        SCOPED_TRACE(file.toStdString());
        loadpicturefile(file);
        // Read with Qt directly, so the check of the entry does not lean on loadpicturefast, which
        // is tried separately below.
        const QImage entry = QImageReader(thumbnailcachepath(file)).read();
        EXPECT_FALSE(entry.isNull()) << "every file that exists gets an entry";
        EXPECT_NO_THROW(loadpicturefast(thumbnailcachepath(file)));
        const QImage preview = loadpicture(file, QSize(488, 250));
        // A damaged file may have no preview at all; one that is given has to fit the box of 488 x
        // 250 in both directions.
        if (!preview.isNull()) {
            EXPECT_LE(preview.width(), 488);
            EXPECT_LE(preview.height(), 250);
        }
    }
    // Nothing was left beside the files.
    EXPECT_EQ(entries(folder).size(), 8 + damaged.size());
}

} // namespace

namespace {

TEST_F(DamagedInput, BuildersAndReadersOnSeveralThreadsAtOnce) {
    const QString folder = media.path();
    const QStringList files{
        makeJpeg(folder, QStringLiteral("one.jpg"), QSize(800, 600), Qt::blue, Qt::red),
        makeImage(folder, QStringLiteral("two.png"), QSize(640, 480)),
        makeHeic(folder, QStringLiteral("three.heic"), true),
        makeVideo(folder, QStringLiteral("four.mp4")), makeDng(folder, QStringLiteral("five.orf"))};
    // Every entry has to exist before the threads start, or a reader that came ahead of the first
    // builder would be counted as a failure.
    for (const QString& file : files)
        loadpicturefile(file);
    std::atomic<int> unreadable{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const QString& file : files) {
                    // Threads 0 and 2 rebuild entries while 1 and 3 read them. With 3 rounds over
                    // 5 files that makes 30 reads set against 30 calls of the builder on the same
                    // paths.
                    if (t % 2 == 0) {
                        loadpicturefile(file);
                    } else {
                        // An entry is replaced in one step: a reader never sees half of one.
                        try {
                            loadpicturefast(thumbnailcachepath(file));
                        } catch (...) {
                            // Counted instead of passed on, because an exception that leaves a
                            // std::thread's function ends the whole program.
                            ++unreadable;
                        }
                    }
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Looked at only after the joins, when no thread can still add to it.
    EXPECT_EQ(unreadable.load(), 0);
    for (const QString& file : files)
        EXPECT_FALSE(loadpicturefast(thumbnailcachepath(file)).isNull()) << file.toStdString();
    // One entry for each of the five files, though two threads were building the same ones at the
    // same time.
    EXPECT_EQ(entries(thumbnailcachefolder()).size(), files.size()) << "no temporary file left";
}

} // namespace
