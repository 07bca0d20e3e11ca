/*
 * Builds thumbnails of generated media files with loadpicturefile, then reads the entries back
 * from the cache folder and compares size and middle colour. Each test starts without a cache
 * folder. The path of an entry is derived from the path of its media file, so building a file
 * again goes to the same entry. Two blank sizes tell failures apart: 120 x 120 for a video without
 * a frame, 10 x 10 for other files without a picture.
 */
#include "platform/places.h"
#include "platform/videoframes.h"
#include "preview/converters.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"
#include "tests/medialist/listfixture.h"
#include "tests/preview/mediafiles.h"
#include "tests/support/appfolder.h"
#include "tests/support/damaged.h"
#include "tests/support/shapes.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// The two colours differ by 180, 60 and 190 in the three channels, each more than the 40 that
// near() allows by default, so no entry can pass for both, even after lossy JPEG compression.
const QColor kBlue(40, 90, 220);
const QColor kRed(220, 30, 30);

class ThumbnailCache : public ::testing::Test {
protected:
    // A test here puts a plain file where the folder belongs, and removeRecursively clears only
    // folders, so both kinds are removed.
    void SetUp() override {
        QFile::remove(thumbnailcachefolder());
        QDir(thumbnailcachefolder()).removeRecursively();
        app.linkRealHalfMt();
    }

    struct App : AppFolder {
        // Puts a link to the real program into the application's folder. A test can delete the
        // link without touching the program itself.
        void linkRealHalfMt() {
            QFile::link(QStringLiteral(QS_TEST_APP_DIR "/Contents/MacOS/half_mt"),
                        executables() + QStringLiteral("/half_mt"));
        }
    } app;
    QTemporaryDir media;

    QString path(const QString& name) const { return media.filePath(name); }
    // The entry that the builder wrote for a media file.
    QImage entry(const QString& mediaPath) const {
        // With no readable entry the image is null and its size 0 x 0, so a check for a blank
        // entry's size fails too.
        QImageReader reader(thumbnailcachepath(mediaPath));
        return reader.read();
    }
    QStringList cache() const { return entries(thumbnailcachefolder()); }
};

} // namespace

TEST_F(ThumbnailCache, EntriesOfRealFiles) {
    // Has to come before the table: two of its cases name files that this call writes.
    makeMisnamedSongs(media.path());
    struct Case {
        QString file;
        QSize size;
    };
    // Pictures wider than high are fitted to a width of 160, others to a height of 120, and small
    // ones are enlarged: 64 x 48 becomes 160 x 119. The other side can fall below the exact value:
    // 300 x 400 would be 90 wide and gives 89, 96 x 64 would be 106.7 high and gives 106.
    const Case cases[] = {
        {makeJpeg(media.path(), QStringLiteral("plain.jpg"), QSize(800, 600), kBlue), {160, 119}},
        {makeImage(media.path(), QStringLiteral("shot.png"), QSize(300, 400)), {89, 120}},
        {makeImage(media.path(), QStringLiteral("scan.TIFF"), QSize(64, 48)), {160, 119}},
        {makeHeic(media.path(), QStringLiteral("phone.HEIC")), {160, 119}},
        {makeHeic(media.path(), QStringLiteral("thumbed.heic"), true), {160, 119}},
        {makeDng(media.path(), QStringLiteral("raw.dng"), QSize(96, 64)), {160, 106}},
        {makeStill(media.path(), QStringLiteral("still.jp2")), {160, 119}},
        {makeStill(media.path(), QStringLiteral("still.JXL"), QSize(120, 160)), {89, 120}},
        {makeVideo(media.path(), QStringLiteral("clip.mp4")), {160, 119}},
        {makeVideo(media.path(), QStringLiteral("Clip Two.MOV")), {160, 119}},
        // A song under a video's name shows its cover (190 x 142).
        {path(QStringLiteral("song ogg cover as.mp4")), {160, 119}},
        // No frame: a blank picture fitted to 120 x 120.
        {makeJunk(media.path(), QStringLiteral("broken.mp4")), {120, 120}},
        {path(QStringLiteral("song ogg as.mp4")), {120, 120}},
        // No picture: the blank 10 x 10 entry.
        {makeJunk(media.path(), QStringLiteral("letter.jpg")), {10, 10}},
    };
    for (const Case& c : cases) {
        loadpicturefile(c.file);
        const QImage image = entry(c.file);
        EXPECT_EQ(image.size(), c.size) << c.file.toStdString();
    }
    // One entry for each file and nothing else: no two names collide, not even those of still.jp2
    // and still.JXL, and no temporary file stays in the folder.
    EXPECT_EQ(cache().size(), std::size(cases));
    // The video's entry shows a frame, not the blank picture.
    EXPECT_FALSE(near(middle(entry(path(QStringLiteral("clip.mp4")))), Qt::white, 10));
    // Names with spaces keep their base name.
    EXPECT_TRUE(thumbnailcachename(path(QStringLiteral("Clip Two.MOV")))
                    .startsWith(QStringLiteral("Clip Two-")));
}

// A HEIF photo shows its picture in the list and in the preview, whatever brands its file-type
// box names.
TEST_F(ThumbnailCache, HeifPhotosOfEveryBrandShowTheirPicture) {
    for (const HeifBrands& shape : heifBrands()) {
        SCOPED_TRACE(shape.name);
        const QString photo = makeHeif(media.path(), shape);
        loadpicturefile(photo);
        const QImage thumbnail = entry(photo);
        const QImage preview = loadpicture(photo);
        if (shape.picture) {
            // The decoder's thumbnail of 160 x 119, fitted.
            EXPECT_EQ(thumbnail.size(), QSize(160, 118));
            EXPECT_TRUE(showsBothHalves(thumbnail));
            EXPECT_EQ(preview.size(), kHeifBrandsSize);
            EXPECT_TRUE(showsBothHalves(preview));
        } else {
            EXPECT_EQ(thumbnail.size(), QSize(10, 10));
            EXPECT_TRUE(preview.isNull());
        }
    }
}

TEST_F(ThumbnailCache, VideoFrameIsBoundedInTime) {
    const QString video = makeVideo(media.path(), QStringLiteral("bounded.mp4"));
    const auto at = [](double duration) { return frametime(duration); };
    // The same file gives a frame when it has a minute, so the null image below comes from the
    // limit of zero. The size is the frame's own, not a fitted one.
    EXPECT_EQ(videoframes::frameAt(video, at, std::chrono::milliseconds(60000)).size(),
              QSize(160, 120));
    EXPECT_TRUE(videoframes::frameAt(video, at, std::chrono::milliseconds(0)).isNull())
        << "a decode past its limit is interrupted and gives nothing";
}

TEST_F(ThumbnailCache, VideoEntryShowsTheFrameAtHalfTheDuration) {
    // Red for 2.5 s, then blue for 3.5 s, every frame a key frame: at 3 s the picture is blue.
    const QString video = path(QStringLiteral("halves.mov"));
    int status = 0;
    // The clip lasts 2.5 + 3.5 = 6 s, so its half is at 3 s, half a second past the change to
    // blue. With a group size of 1, a seek to that time need not fall back on an earlier key
    // frame, which could be red.
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=red:s=160x120:d=2.5:r=10"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=blue:s=160x120:d=3.5:r=10"), QStringLiteral("-filter_complex"),
         QStringLiteral("[0][1]concat=n=2"), QStringLiteral("-g"), QStringLiteral("1"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video},
        &status);
    ASSERT_EQ(status, 0);
    loadpicturefile(video);
    EXPECT_TRUE(near(middle(entry(video)), QColor(0, 0, 255), 60));
}

TEST_F(ThumbnailCache, TakesTheEmbeddedThumbnailWhenThereIsOne) {
    const QString with =
        makeJpeg(media.path(), QStringLiteral("with.jpg"), QSize(1600, 1200), kBlue, kRed);
    const QString without =
        makeJpeg(media.path(), QStringLiteral("without.jpg"), QSize(1600, 1200), kBlue);
    loadpicturefile(with);
    loadpicturefile(without);
    EXPECT_TRUE(near(middle(entry(with)), kRed)) << "the EXIF thumbnail is used";
    EXPECT_TRUE(near(middle(entry(without)), kBlue)) << "decoded at reduced size";
    EXPECT_EQ(entry(with).size(), QSize(160, 119));
}

TEST_F(ThumbnailCache, SameNamesInTwoFoldersGetTwoEntries) {
    QDir(media.path()).mkpath(QStringLiteral("a"));
    QDir(media.path()).mkpath(QStringLiteral("b"));
    const QString first =
        makeJpeg(path(QStringLiteral("a")), QStringLiteral("IMG_1.jpg"), QSize(320, 240), kBlue);
    const QString second =
        makeJpeg(path(QStringLiteral("b")), QStringLiteral("IMG_1.jpg"), QSize(320, 240), kRed);
    const QString video = makeVideo(path(QStringLiteral("a")), QStringLiteral("IMG_1.mp4"));
    loadpicturefile(first);
    loadpicturefile(second);
    loadpicturefile(video);
    EXPECT_EQ(cache().size(), 3);
    EXPECT_TRUE(near(middle(entry(first)), kBlue));
    EXPECT_TRUE(near(middle(entry(second)), kRed));
    EXPECT_NE(thumbnailcachename(first), thumbnailcachename(video));
    // The dots in the path have to be resolved before the name is made, or one photo would get two
    // entries.
    EXPECT_EQ(thumbnailcachename(first),
              thumbnailcachename(path(QStringLiteral("a/../a/IMG_1.jpg"))))
        << "one naming for the builder and the painter";
}

TEST_F(ThumbnailCache, BuildingAgainReplacesTheEntryAndAMissingFileLeavesItAlone) {
    const QString photo =
        makeJpeg(media.path(), QStringLiteral("again.jpg"), QSize(320, 240), kBlue);
    loadpicturefile(photo);
    makeJpeg(media.path(), QStringLiteral("again.jpg"), QSize(240, 320), kRed);
    loadpicturefile(photo);
    EXPECT_EQ(entry(photo).size(), QSize(89, 120));
    QFile::remove(photo);
    // A missing file keeps its older entry, unlike a file that is there but gives no picture,
    // whose entry becomes the blank one.
    loadpicturefile(photo);
    EXPECT_EQ(entry(photo).size(), QSize(89, 120));
    EXPECT_EQ(cache().size(), 1);
}

TEST_F(ThumbnailCache, HalfMtRouteLeavesNothingBesideThePhoto) {
    const QString orf = makeDng(media.path(), QStringLiteral("X.orf"));
    // This file has the photo's name with .ppm added. A conversion that wrote its output there, or
    // cleaned up there, would destroy it.
    writeAll(orf + QStringLiteral(".ppm"), "the user's own file");
    const QStringList before = entries(media.path());
    loadpicturefile(orf);
    EXPECT_EQ(entry(orf).size(), QSize(160, 106)) << "half_mt's picture";
    EXPECT_EQ(entries(media.path()), before);
    EXPECT_EQ(readAll(orf + QStringLiteral(".ppm")), QByteArray("the user's own file"));

    // 251 letters and four characters of extension make 255, the usual limit for a file name.
    // Nothing can be added to it, so a conversion that named its output by adding to the photo's
    // name would fail.
    const QString longest = media.filePath(QString(251, u'L') + QStringLiteral(".MRW"));
    ASSERT_TRUE(QFile::rename(makeDng(media.path(), QStringLiteral("short.dng")), longest));
    loadpicturefile(longest);
    EXPECT_EQ(entry(longest).size(), QSize(160, 106)) << "a name as long as a name may be";

    QFile::remove(app.executables() + QStringLiteral("/half_mt"));
    loadpicturefile(orf);
    EXPECT_EQ(entry(orf).size(), QSize(10, 10)) << "no half_mt: the blank entry";
}

TEST_F(ThumbnailCache, GprWithoutAPictureGivesTheBlankEntry) {
    const QString gpr = makeJunk(media.path(), QStringLiteral("GOPR0042.GPR"));
    loadpicturefile(gpr);
    EXPECT_EQ(entry(gpr).size(), QSize(10, 10)) << "gpr_tool missing";

    writeScript(app.executables() + QStringLiteral("/gpr_tool"), QStringLiteral("exit 0"));
    loadpicturefile(gpr);
    EXPECT_EQ(entry(gpr).size(), QSize(10, 10)) << "gpr_tool wrote nothing";

    const QString jpeg =
        makeJpeg(media.path(), QStringLiteral("converted.jpg"), QSize(400, 300), kRed);
    // The script copies a ready JPEG to its fourth argument, so it relies on the converter being
    // called with the output path in that position.
    writeScript(app.executables() + QStringLiteral("/gpr_tool"),
                QStringLiteral("cp '%1' \"$4\"").arg(jpeg));
    loadpicturefile(gpr);
    EXPECT_EQ(entry(gpr).size(), QSize(160, 119));
    EXPECT_TRUE(near(middle(entry(gpr)), kRed));
}

TEST_F(ThumbnailCache, AnUnwritableCacheFolderDoesNotStopALoad) {
    // A file where the folder should be: no entry can be made, whoever runs the test.
    QDir(thumbnailcachefolder()).removeRecursively();
    writeAll(thumbnailcachefolder(), "in the way");

    FileTypes1::Initialize();
    MediaListModel model;
    BusyState busy;
    MainState state{busy};
    RecordingHost host;
    MediaList list(model, state, host);
    list.setPause([](double) {});
    host.thumbnails = true;
    // The real builder runs inside the load, so an exception from it would pass through the
    // loader.
    host.onThumbnail = [](const QString& file) { loadpicturefile(file); };
    host.chosenFiles = {makeJpeg(media.path(), QStringLiteral("one.jpg"), QSize(64, 48), kBlue),
                        makeVideo(media.path(), QStringLiteral("two.mp4"))};
    list.loadfiles();
    EXPECT_EQ(model.rows(), 2);
    EXPECT_EQ(host.uncaught.size(), 0);
    EXPECT_EQ(readAll(thumbnailcachefolder()), QByteArray("in the way"));
    QFile::remove(thumbnailcachefolder());
}

TEST_F(ThumbnailCache, ReaderFitsAgainAndRaisesOnAnUndecodableEntry) {
    const QString photo =
        makeJpeg(media.path(), QStringLiteral("read.jpg"), QSize(4000, 3000), kBlue);
    loadpicturefile(photo);
    // The entry is 160 x 119 and is fitted once more on reading, which takes another pixel off its
    // height.
    EXPECT_EQ(loadpicturefast(thumbnailcachepath(photo)).size(), QSize(160, 118));
    // A missing entry gives a blank picture, while one that is there but cannot be decoded throws,
    // so a caller has to be ready for Error.
    EXPECT_EQ(loadpicturefast(path(QStringLiteral("missing.jpg"))).size(), QSize(10, 10));
    EXPECT_THROW(loadpicturefast(makeJunk(media.path(), QStringLiteral("junk.jpg"))), Error);
}

TEST_F(ThumbnailCache, LongNamesOfManyBytesStillGetTheirEntries) {
    // 83 letters of three bytes each: the photo's name fits the file system's 255 bytes, an
    // entry named after its whole base name would not. Then a name cut right between the two
    // halves of a letter beyond the basic plane.
    const QString wide = QString(83, QChar(0x5199)) + QStringLiteral(".jpg");
    // After 119 letters comes a character of two UTF-16 units, so a cut after 120 units would fall
    // between them.
    const QString astral =
        QString(119, u'a') + QString::fromUtf8("\xF0\x9F\x93\xB7") + QStringLiteral("b.jpg");
    for (const QString& name : {wide, astral}) {
        SCOPED_TRACE(name.toStdString());
        const QString photo = makeJpeg(media.path(), name, QSize(320, 240), kBlue);
        ASSERT_TRUE(QFileInfo::exists(photo));
        loadpicturefile(photo);
        EXPECT_EQ(entry(photo).size(), QSize(160, 119));
        // Measured in bytes, as the file system counts: the first photo's name alone takes 83 * 3
        // + 4 = 253, which leaves two for anything that the naming adds.
        EXPECT_LE(QFile::encodeName(thumbnailcachename(photo)).size(), 255);
        // Half of a surrogate pair has no valid UTF-8 form, so a name cut there would come back
        // changed.
        EXPECT_EQ(QString::fromUtf8(QFile::encodeName(thumbnailcachename(photo))),
                  thumbnailcachename(photo))
            << "no letter is cut in half";
    }
}

TEST_F(ThumbnailCache, APictureThatFitsToNothingGetsTheBlankEntry) {
    // A good entry has to exist first; only then does the last check show that the blank one
    // replaced it.
    const QString strip =
        makeJpeg(media.path(), QStringLiteral("strip.jpg"), QSize(320, 240), kRed);
    loadpicturefile(strip);
    ASSERT_EQ(entry(strip).size(), QSize(160, 119));
    // Replaced by a picture 170 times higher than wide: 120 high leaves no pixel of width.
    makeJpeg(media.path(), QStringLiteral("strip.jpg"), QSize(10, 1700), kBlue);
    loadpicturefile(strip);
    EXPECT_EQ(entry(strip).size(), QSize(10, 10)) << "not the older picture of the file";
}
