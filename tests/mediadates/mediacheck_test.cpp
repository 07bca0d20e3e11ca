/*
 * Checks ispicgood, which accepts listed video names and .gpr without opening the file and judges
 * other files by whether a picture can be decoded from them. The tests pair names with contents
 * that don't match, so that each result shows which of the two decided, and most cases run with
 * both the default and the full decode.
 */
#include "mediadates/mediacheck.h"
#include "tests/support/damaged.h"
#include "tests/support/fixtures.h"
#include "tests/support/shapes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;
using imagesource::Decode;

// None of these files exists, so a pass can come from the name alone. The three spellings of mov
// show that case doesn't matter.
TEST(MediaCheck, ListedVideosAndGprPassWithoutBeingOpened) {
    QTemporaryDir dir;
    for (const char* name :
         {"clip.mov", "clip.MOV", "clip.Mov", "x.avi", "x.3gp", "x.3GPP", "x.mp4", "x.m4v",
          "x.moov", "x.qt", "x.mqv", "x.3g2", "x.3gp2", "photo.gpr"}) {
        const QString missing = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ispicgood(missing)) << name;
        EXPECT_TRUE(ispicgood(missing, Decode::Full)) << name;
    }
}

TEST(MediaCheck, OtherFilesPassOnlyWithADecodableFirstImage) {
    QTemporaryDir dir;
    const QString jpeg = makeImage(dir.path(), QStringLiteral("photo.jpg"));
    const QString png = makeImage(dir.path(), QStringLiteral("shot.PNG"));
    const QString tiff = makeImage(dir.path(), QStringLiteral("scan.tif"));
    const QString heic = makeHeic(dir.path(), QStringLiteral("photo.heic"));
    const QString noDot = dir.filePath(QStringLiteral("nodot"));
    QFile::copy(jpeg, noDot);
    // Only the last suffix counts: .mov.bak is not a video name, so this file passes for its JPEG
    // content, and the text file of the same kind below fails.
    const QString bak = dir.filePath(QStringLiteral("archive.mov.bak"));
    QFile::copy(jpeg, bak);
    for (const QString& path : {jpeg, png, tiff, heic, noDot, bak}) {
        EXPECT_TRUE(ispicgood(path)) << path.toStdString();
        EXPECT_TRUE(ispicgood(path, Decode::Full)) << path.toStdString();
    }

    const QString text = dir.filePath(QStringLiteral("text.jpg"));
    writeAll(text, "just some text\n");
    const QString empty = dir.filePath(QStringLiteral("empty.png"));
    writeAll(empty, QByteArray());
    // The suffix .mts is not among those accepted by name, so the zero bytes are examined and
    // rejected.
    const QString fakeMovie = dir.filePath(QStringLiteral("movie.mts"));
    writeAll(fakeMovie, QByteArray(4096, '\0'));
    const QString fakeBak = dir.filePath(QStringLiteral("clip.mov.bak"));
    writeAll(fakeBak, "not a picture");
    const QString zeros = dir.filePath(QStringLiteral("zeros.heic"));
    writeAll(zeros, QByteArray(2048, '\0'));
    for (const QString& path :
         {text, empty, fakeMovie, fakeBak, zeros, dir.filePath(QStringLiteral("missing.jpg"))}) {
        EXPECT_FALSE(ispicgood(path)) << path.toStdString();
        EXPECT_FALSE(ispicgood(path, Decode::Full)) << path.toStdString();
    }
}

TEST(MediaCheck, TruncatedHeicFailsTheFullDecode) {
    QTemporaryDir dir;
    const QString heic = makeHeic(dir.path(), QStringLiteral("photo.heic"));
    const QByteArray bytes = readAll(heic);
    const QString cut = dir.filePath(QStringLiteral("cut.heic"));
    // Keeps about the first two thirds: 3000 bytes would become 2000. The start of the file stays
    // intact, so the damage lies in what follows, and the test makes no claim about the default
    // decode.
    writeAll(cut, bytes.left(bytes.size() - bytes.size() / 3));
    EXPECT_FALSE(ispicgood(cut, Decode::Full));
}

// A HEIF file passes when libheif reads a picture out of it, whatever brands its file-type box
// names first: many cameras and converters write mif1 as the main brand, phones add brands of
// their own, and an image sequence's brand can stand over a still picture.
TEST(MediaCheck, HeifFilesPassUnderEveryBrandWithAPicture) {
    QTemporaryDir dir;
    for (const HeifBrands& shape : heifBrands()) {
        const QString path = makeHeif(dir.path(), shape);
        // The expected result comes with each shape, so the table also holds files that must fail.
        EXPECT_EQ(ispicgood(path), shape.picture) << shape.name;
        EXPECT_EQ(ispicgood(path, Decode::Full), shape.picture) << shape.name;
    }
}

// A song passes under a video's name, by the name alone, and under its own name it is no
// picture, cover or not.
TEST(MediaCheck, SongsPassOnlyUnderVideoNames) {
    QTemporaryDir dir;
    for (const QString& song : makeMisnamedSongs(dir.path())) {
        EXPECT_TRUE(ispicgood(song)) << song.toStdString();
        const QFileInfo info(song);
        for (const char* suffix : {".ogg", ".mp3", ".m4a"}) {
            // completeBaseName drops just the last suffix, and the bytes are copied unchanged, so
            // the new name is the sole reason for the different result.
            const QString renamed = dir.filePath(info.completeBaseName() + QLatin1String(suffix));
            writeAll(renamed, readAll(song));
            EXPECT_FALSE(ispicgood(renamed, Decode::Full)) << renamed.toStdString();
        }
    }
}
